#pragma once
// The leaderboard server: players submit a time with its run log; the server
// checks what it can at once (size, the log's own seal, version and content,
// that the time is the log's, the key's rate) and answers 202 with a
// submission id, or a 4xx status with the reason and stores nothing. The log
// is then played again off the request threads (VerifierPool); only a run the
// replay confirms enters the board.
//
//   POST /api/runs            body: the run log; headers X-Player-Key (32-64
//                             hex digits), X-Play-Time-Ms, X-Player-Name
//   GET  /api/runs/ID         the submission: pending, verified (with its
//                             run id) or refused (with the reason)
//   GET  /api/board?limit=N   each player's best run, fastest first
//   GET  /api/rank/KEY        a player's place and best run
//   GET  /runs/ID.gvrun       a verified run's log
//   GET  /                    the board as a web page

#include <atomic>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "BoardStore.hpp"
#include "VerifierPool.hpp"

namespace httplib {
class Server;
}

class LeaderboardServer {
public:
    struct Config {
        std::string host = "127.0.0.1";
        int port = 8787;  ///< 0: any free port (Port() says which)
        std::string dbFile = "leaderboard.db";
        VerifierPool::Config verifier;
        size_t maxBodyBytes = 4u * 1024u * 1024u;
        int maxPerKeyPerMinute = 6;
        int maxPendingPerKey = 2;
        size_t maxQueued = 256;
    };

    static engine::Result<std::unique_ptr<LeaderboardServer>> Create(Config config);
    ~LeaderboardServer();

    /// Listens on a thread of its own until Stop.
    engine::Result<void> Start();
    /// Listens on the calling thread (the executable).
    engine::Result<void> Run();
    void Stop();
    int Port() const { return _port; }

    BoardStore& Board() { return *_board; }
    /// Submissions still being verified.
    size_t Pending() const;

    struct Submission {
        enum class State { Pending, Verified, Refused } state = State::Pending;
        std::string key, name, reason;
        int64_t milliseconds = 0;
        int64_t runId = 0;
        int32_t deaths = 0, dvds = 0;
        bool assists = false;
        std::string splitsJson;
    };

private:
    explicit LeaderboardServer(Config config);
    void Routes();
    void Verified(const VerifyJob& job, const VerifyResult& r);
    engine::Result<void> Bind();

    Config _config;
    std::unique_ptr<BoardStore> _board;
    std::unique_ptr<httplib::Server> _http;
    std::unique_ptr<VerifierPool> _pool;
    std::thread _thread;
    int _port = 0;
    mutable std::mutex _mutex;
    std::map<int64_t, Submission> _submissions;
    std::map<std::string, std::deque<std::chrono::steady_clock::time_point>> _recent;
    int64_t _nextSubmission = 1;
    std::string _contentHash;
};
