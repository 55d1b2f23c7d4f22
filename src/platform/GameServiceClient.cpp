#include "platform/GameServiceClient.hpp"

#include "core/log/HobLog.hpp"

namespace {
const Hob::LogSystem::HobLog<GameServiceClient> ClientLog{};
const Hob::LogSystem::HobLog<AnalyticsSdk> AnalyticsLog{};
bool gAuthenticated = false;
bool gDebug = false;
bool gAnalyticsStarted = false;
}  // namespace

void GameServiceClient::Initialize(const Configuration& config) {
    gDebug = config.debugLog;
    ClientLog.Debug("Initialized");
}

void GameServiceClient::SetDebugLog(bool on) { gDebug = on; }

void GameServiceClient::Activate() {
    if (gDebug) ClientLog.Debug("Activated as the game-service implementation");
}

void GameServiceClient::Authenticate(const std::function<void(bool, const std::string&)>& onDone) {
    gAuthenticated = signInSucceeds;
    if (onDone) onDone(gAuthenticated, gAuthenticated ? std::string() : std::string("no game service on this build"));
}

bool GameServiceClient::IsAuthenticated() { return gAuthenticated; }

void GameServiceClient::ReportScore(long long milliseconds, const std::string& leaderboard,
                                    const std::function<void(bool)>& onDone) {
    if (gDebug) ClientLog.Debug("ReportScore {0} to {1}", milliseconds, leaderboard);
    if (onDone) onDone(gAuthenticated);
}

void AnalyticsSdk::Start(const std::string& appKey, const Settings& settings) {
    gAnalyticsStarted = true;
    if (settings.verboseLogging)
        AnalyticsLog.Debug("Started (key {0}, crash reporting {1}, messaging {2})", appKey.size() == 20 ? "set" : "malformed",
                           settings.crashReporting ? "on" : "off", settings.messaging ? "on" : "off");
}

bool AnalyticsSdk::Started() { return gAnalyticsStarted; }
