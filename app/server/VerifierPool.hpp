#pragma once
// Verifications off the request threads: a queue of submitted logs and a few
// workers, each of which plays one log at a time in a separate game process
// (`gloomvault --verify-run FILE`), the same engine and content the players
// have. A verification that runs past its time budget is killed and counts as
// refused; a game that crashes refuses nothing of its own and says so.

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct VerifyJob {
    int64_t submission = 0;
    std::string log;  ///< the log's bytes, as submitted
};

struct VerifyResult {
    bool verified = false;
    std::string reason;  ///< why not, in the game's words
    double seconds = 0;  ///< how long the replay took
};

class VerifierPool {
public:
    struct Config {
        std::string gamePath;    ///< the gloomvault executable
        std::string contentDir;  ///< its content (empty: its own)
        int workers = 2;
        double budgetSeconds = 120;
        std::filesystem::path spoolDir;  ///< where logs wait for their process
    };
    using Done = std::function<void(const VerifyJob&, const VerifyResult&)>;

    VerifierPool(Config config, Done done);
    /// Stops the workers; a replay under way is killed, queued jobs are dropped.
    ~VerifierPool();

    /// False when `maxQueued` jobs already wait.
    bool Enqueue(VerifyJob job, size_t maxQueued);
    size_t Waiting() const;

    /// Plays one log in a game process now, on the calling thread.
    static VerifyResult Run(const Config& config, const std::string& log, const std::filesystem::path& file,
                            const std::function<bool()>& stopping);

private:
    void Work();

    Config _config;
    Done _done;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<VerifyJob> _queue;
    std::vector<std::thread> _threads;
    bool _stop = false;
};
