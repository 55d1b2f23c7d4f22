#pragma once
// The small layers of ours that stand where the platform's SDKs would be: the
// game-service client (sign-in, leaderboard) and the analytics SDK. Desktop
// builds have no game service: sign-in answers "not signed in" with a reason,
// and every call is logged so a run shows what the game asked for.

#include <functional>
#include <string>

struct GameServiceClient {
    struct Configuration {
        bool debugLog = false;
    };
    static Configuration DefaultConfiguration() { return {}; }
    static void Initialize(const Configuration& config);
    static void SetDebugLog(bool on);
    static void Activate();
    /// Calls `onDone(success, reason)` before returning.
    static void Authenticate(const std::function<void(bool, const std::string&)>& onDone);
    static bool IsAuthenticated();
    static void ReportScore(long long milliseconds, const std::string& leaderboard,
                            const std::function<void(bool)>& onDone);

    /// Tests: what the next sign-in answers.
    static inline bool signInSucceeds = false;
};

struct AnalyticsSdk {
    struct Settings {
        bool crashReporting = false;
        bool verboseLogging = false;
        bool messaging = false;
    };
    static void Start(const std::string& appKey, const Settings& settings);
    static bool Started();
};
