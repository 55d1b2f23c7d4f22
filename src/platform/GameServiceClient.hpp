#pragma once
// The small layers of ours that stand where the platform's SDKs would be: the
// game-service client (sign-in, achievements, one best-time leaderboard) and
// the analytics SDK. Everything is local: nothing is sent anywhere.
//
// The client keeps what the service would hold in one file in the data
// directory ("gameservice.json"): the unlocked achievements, the achievement
// reports still to be made (kept while signed out or after a failed report)
// and the leaderboard scores. Every change replaces the file atomically (a
// crash leaves the old or the new content). A file that cannot be read is
// moved aside as "<file>.corrupt", the error names it, and the client starts
// empty. Answers arrive before the call returns, on the calling thread.
//
// The settings of Configuration (or the environment variable
// GLOOMVAULT_GAME_SERVICE_FAIL = "signin", "reports" or "all") make sign-in
// and reports fail, so the game's failure paths can be run.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Result.hpp"

struct GameServiceClient {
    static constexpr const char* kFileName = "gameservice.json";
    static constexpr const char* kFailEnvVar = "GLOOMVAULT_GAME_SERVICE_FAIL";

    struct Configuration {
        bool debugLog = false;
        /// The client's file; empty keeps everything in memory only.
        std::filesystem::path file;
        bool failSignIn = false;
        bool failReports = false;
    };
    /// The file in the settings store's folder (none without a store), the
    /// failure switches from the environment.
    static Configuration DefaultConfiguration();
    /// Signs out and loads the configured file. A broken file is moved aside
    /// and the client starts empty; the error says where and what.
    static engine::Result<void> Initialize(const Configuration& config);
    static void SetDebugLog(bool on);
    static void Activate();
    /// Changes the failure switches of the running client.
    static void SetFailures(bool failSignIn, bool failReports);

    /// Calls `onDone(success, reason)` before returning.
    static void Authenticate(const std::function<void(bool, const std::string&)>& onDone);
    static bool IsAuthenticated();
    /// How often the client has written its file (an unlock or a score, each
    /// written at once, on the caller's thread).
    static std::size_t FileWrites();
    static void SignOut();

    /// Reports an achievement's progress (100 unlocks it; unlocking twice
    /// keeps one entry). Fails while signed out.
    static void ReportAchievementProgress(const std::string& id, double progress,
                                          const std::function<void(bool)>& onDone);
    /// Reports a score (milliseconds) to a leaderboard. Fails while signed out.
    static void ReportScore(long long milliseconds, const std::string& leaderboard,
                            const std::function<void(bool)>& onDone);

    /// The unlocked achievements, in the order they were unlocked (the main
    /// menu's achievements list).
    static std::vector<std::string> UnlockedAchievements();
    /// The `count` best (lowest) scores of a leaderboard, best first (the
    /// main menu's leaderboard list).
    static std::vector<long long> BestScores(const std::string& leaderboard, size_t count = 10);

    /// Achievement reports still to be made, oldest first; kept in the file.
    static std::vector<std::string> PendingAchievements();
    static void KeepPendingAchievement(const std::string& id);
    /// Answers the pending reports and forgets them.
    static std::vector<std::string> TakePendingAchievements();

    /// The configured file (empty when in memory).
    static std::filesystem::path FilePath();
};

/// Analytics: off unless the player opted in (the setting "AnalyticsOptIn"
/// = 1, read at every event, so the options screen's switch applies at
/// once). When on, each event is appended as one JSON line to
/// "analytics.jsonl" in the data directory; nothing is ever sent anywhere.
struct AnalyticsSdk {
    static constexpr const char* kFileName = "analytics.jsonl";

    struct Settings {
        bool crashReporting = false;
        bool verboseLogging = false;
        bool messaging = false;
    };
    /// Starts the layer and records a "session_start" event.
    static void Start(const std::string& appKey, const Settings& settings);
    static bool Started();
    /// The player's choice (false without a settings store).
    static bool OptedIn();
    static void SetOptIn(bool on);
    /// Appends `name` with its string fields when started and opted in;
    /// answers whether a line was written.
    static bool LogEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields = {});
    /// The events file: "analytics.jsonl" beside the settings file unless set.
    static std::filesystem::path FilePath();
    static void SetFilePath(std::filesystem::path file);
    /// Tests: back to not started, the default file.
    static void Reset();
};
