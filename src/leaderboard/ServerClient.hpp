#pragma once
// The game's side of the leaderboard server. A finished run with a new best
// time is kept as a submission in the data directory ("submissions/"), then
// sent: the server answers at once whether it takes the run for
// verification, and later whether the replay confirmed it. A submission
// leaves the folder only on the server's verdict (verified, or refused with
// its reason, which is logged); while the server cannot be reached, is busy
// or still verifying, it stays and is tried again later, across restarts of
// the game. Without a configured server nothing is sent and the game
// service's local file is the only leaderboard.
//
// The player is known to the server by a key the game makes on first use
// (32 random bytes as hex) and keeps in "player.key" in the data directory.

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Result.hpp"
#include "leaderboard/RunLog.hpp"

namespace leaderboard {

/// The player's key, made and kept on first use.
engine::Result<std::string> PlayerKey(const std::filesystem::path& dataDir);

class ServerClient {
public:
    static constexpr const char* kPendingDir = "submissions";
    /// The settings-store option naming the server ("http://host:port"); empty or absent: none.
    static constexpr const char* kServerOption = "LeaderboardServer";
    /// The settings-store option with the name shown on the board (optional).
    static constexpr const char* kNameOption = "PlayerName";

    struct Config {
        std::string url;
        std::filesystem::path dataDir;
        std::string playerName;
        double retrySeconds = 30;    ///< between rounds of the background sender
        double verdictSeconds = 60;  ///< how long one round waits for a verdict
    };
    explicit ServerClient(Config config);
    /// Stops the background sender (within a request's timeout).
    ~ServerClient();
    ServerClient(const ServerClient&) = delete;
    ServerClient& operator=(const ServerClient&) = delete;

    /// Keeps the run as a submission and wakes the background sender.
    engine::Result<void> Submit(const RunLog& log);

    struct Sent {
        std::string file;
        enum class State { Kept, Verified, Refused } state = State::Kept;
        std::string reason;  ///< the server's, or why it is kept
    };
    /// Sends every kept submission now, on the calling thread.
    std::vector<Sent> SendPending();
    /// Sends kept submissions on a thread of its own: at once, after every
    /// Submit, and every `retrySeconds`.
    void StartBackground();
    std::vector<std::filesystem::path> Kept() const;

private:
    Sent SendOne(const std::filesystem::path& file, const std::string& key);
    bool Stopping();

    Config _config;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    bool _due = false;
    std::mutex _sending;  // one round at a time
};

}  // namespace leaderboard
