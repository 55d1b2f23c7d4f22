#include "platform/GameServiceClient.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <cstdlib>
#include <system_error>

#include <nlohmann/json.hpp>

#include "core/frame/GameSettings.hpp"
#include "core/frame/Prefs.hpp"
#include "core/log/HobLog.hpp"
#include "engine/store/AtomicFile.hpp"
#include "engine/store/SettingsStore.hpp"

namespace {
const Hob::LogSystem::HobLog<GameServiceClient> ClientLog{};
const Hob::LogSystem::HobLog<AnalyticsSdk> AnalyticsLog{};

struct ClientState {
    GameServiceClient::Configuration config;
    bool authenticated = false;
    std::vector<std::string> unlocked;
    std::vector<std::string> pending;
    std::map<std::string, std::vector<long long>> scores;
};

// Built on first use, so it does not depend on the order in which globals of other files are
// initialized.
ClientState& State() {
    static ClientState s;
    return s;
}

bool gAnalyticsStarted = false;
std::filesystem::path gAnalyticsFile;

// Field names and types must match what Parse accepts, or the next Initialize moves the file
// aside.
std::string Serialize(const ClientState& s) {
    nlohmann::json j;
    j["version"] = 1;
    j["achievements"] = s.unlocked;
    j["pending"] = s.pending;
    // Made an object up front, so a client without scores still writes {} here.
    j["leaderboards"] = nlohmann::json::object();
    for (const auto& [board, list] : s.scores) j["leaderboards"][board] = list;
    return j.dump(2);
}

// Missing fields are accepted and leave their lists empty; a field of the wrong type is an error
// that names its place, such as "pending[2]". Entries read before the error stay in `into`, so the
// caller must not use it after a failure.
engine::Result<void> Parse(const std::string& text, ClientState& into) {
    // The last argument turns exceptions off: broken text gives a discarded value, tested on the
    // next line.
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return engine::Error{"", "not a JSON object"};
    auto strings = [&](const char* field, std::vector<std::string>& out) -> engine::Result<void> {
        if (!j.contains(field)) return {};
        const auto& a = j[field];
        if (!a.is_array()) return engine::Error{field, "not a list"};
        for (size_t i = 0; i < a.size(); ++i) {
            if (!a[i].is_string())
                return engine::Error{std::string(field) + "[" + std::to_string(i) + "]", "not a string"};
            out.push_back(a[i].get<std::string>());
        }
        return {};
    };
    if (auto r = strings("achievements", into.unlocked); !r) return r;
    if (auto r = strings("pending", into.pending); !r) return r;
    if (j.contains("leaderboards")) {
        const auto& boards = j["leaderboards"];
        if (!boards.is_object()) return engine::Error{"leaderboards", "not an object"};
        for (const auto& [name, list] : boards.items()) {
            if (!list.is_array()) return engine::Error{"leaderboards." + name, "not a list"};
            auto& out = into.scores[name];
            for (size_t i = 0; i < list.size(); ++i) {
                if (!list[i].is_number_integer())
                    return engine::Error{"leaderboards." + name + "[" + std::to_string(i) + "]", "not a whole number"};
                out.push_back(list[i].get<long long>());
            }
        }
    }
    return {};
}

std::size_t gFileWrites = 0;

/// Writes the state; a failed write is logged (the memory keeps the change).
bool Persist() {
    const ClientState& s = State();
    // A client in memory only counts as success, so reports are not rolled back for want of a
    // file.
    if (s.config.file.empty()) return true;
    // Counts attempts: a write that then fails is included.
    ++gFileWrites;
    if (auto r = engine::WriteFileAtomically(s.config.file, Serialize(s)); !r) {
        ClientLog.Error("Could not write the game-service file: " + r.error().ToString());
        return false;
    }
    return true;
}

}  // namespace

GameServiceClient::Configuration GameServiceClient::DefaultConfiguration() {
    Configuration c;
    if (Prefs::HasStore()) c.file = Prefs::Store().FilePath().parent_path() / kFileName;
    if (const char* v = std::getenv(kFailEnvVar)) {
        const std::string s = v;
        // "all" sets both switches, "signin" or "reports" just its own; any other value leaves
        // both off.
        c.failSignIn = s == "signin" || s == "all";
        c.failReports = s == "reports" || s == "all";
    }
    return c;
}

engine::Result<void> GameServiceClient::Initialize(const Configuration& config) {
    ClientState& s = State();
    // Drops the sign-in, lists and scores of an earlier run before anything can fail, so each
    // early return below leaves an empty client with the new configuration.
    s = ClientState{};
    s.config = config;
    if (config.file.empty()) return {};
    std::error_code ec;
    if (!std::filesystem::exists(config.file, ec)) return {};
    engine::Result<void> result;
    if (auto text = engine::ReadWholeFile(config.file); !text) {
        result = text.error();
    } else {
        // Parsed into a separate state and moved over only when the whole file is good, so a file
        // broken halfway leaves no partial lists. It needs the configuration too, because the move
        // replaces that as well.
        ClientState loaded;
        loaded.config = config;
        if (auto parsed = Parse(*text, loaded); !parsed)
            result = std::move(parsed).error().Within(config.file.string());
        else
            s = std::move(loaded);
    }
    if (!result) {
        // The file is renamed rather than left in place, since the next Persist would overwrite
        // its content. For "gameservice.json" the new name is "gameservice.json.corrupt".
        std::filesystem::path aside = config.file;
        aside += ".corrupt";
        std::filesystem::rename(config.file, aside, ec);
        ClientLog.Error(result.error().ToString() + " (moved aside as " + aside.string() + ", starting empty)");
    } else if (s.config.debugLog) {
        ClientLog.Debug("Initialized from " + config.file.string());
    }
    return result;
}

void GameServiceClient::SetDebugLog(bool on) { State().config.debugLog = on; }

// A refused sign-in applies at the next Authenticate and does not sign out a client already signed
// in; refused reports apply from the next report.
void GameServiceClient::SetFailures(bool failSignIn, bool failReports) {
    State().config.failSignIn = failSignIn;
    State().config.failReports = failReports;
}

void GameServiceClient::Activate() {
    if (State().config.debugLog) ClientLog.Debug("Activated as the game-service implementation");
}

// Signing in while the failure switch is on also ends an earlier sign-in. The reason is empty on
// success.
void GameServiceClient::Authenticate(const std::function<void(bool, const std::string&)>& onDone) {
    ClientState& s = State();
    s.authenticated = !s.config.failSignIn;
    if (onDone)
        onDone(s.authenticated, s.authenticated ? std::string() : std::string("sign-in refused (failure switch)"));
}

bool GameServiceClient::IsAuthenticated() { return State().authenticated; }

std::size_t GameServiceClient::FileWrites() { return gFileWrites; }

void GameServiceClient::SignOut() { State().authenticated = false; }

void GameServiceClient::ReportAchievementProgress(const std::string& id, double progress,
                                                  const std::function<void(bool)>& onDone) {
    ClientState& s = State();
    bool ok = s.authenticated && !s.config.failReports;
    // Progress below 100 succeeds without being stored, so 50 answers true and writes nothing. An
    // id already unlocked also succeeds without another write.
    if (ok && progress >= 100.0 && std::find(s.unlocked.begin(), s.unlocked.end(), id) == s.unlocked.end()) {
        s.unlocked.push_back(id);
        ok = Persist();
        // Taken back so that memory matches the failure reported; otherwise a retry would find the
        // id, skip the write and answer success.
        if (!ok) s.unlocked.pop_back();
    }
    if (s.config.debugLog)
        ClientLog.Debug("ReportAchievementProgress {0} {1}: {2}", id, progress, ok ? "ok" : "failed");
    if (onDone) onDone(ok);
}

void GameServiceClient::ReportScore(long long milliseconds, const std::string& leaderboard,
                                    const std::function<void(bool)>& onDone) {
    ClientState& s = State();
    bool ok = s.authenticated && !s.config.failReports;
    if (ok) {
        // Each score is added, even one equal to or worse than earlier ones; BestScores does the
        // ranking.
        s.scores[leaderboard].push_back(milliseconds);
        ok = Persist();
        if (!ok) s.scores[leaderboard].pop_back();
    }
    if (s.config.debugLog)
        ClientLog.Debug("ReportScore {0} to {1}: {2}", milliseconds, leaderboard, ok ? "ok" : "failed");
    if (onDone) onDone(ok);
}

std::vector<std::string> GameServiceClient::UnlockedAchievements() { return State().unlocked; }

std::vector<long long> GameServiceClient::BestScores(const std::string& leaderboard, size_t count) {
    auto it = State().scores.find(leaderboard);
    if (it == State().scores.end()) return {};
    // Sorts a copy, so the stored list keeps the order of the reports. Scores 95000, 81000, 90000
    // with a count of 2 give 81000, 90000.
    std::vector<long long> list = it->second;
    std::sort(list.begin(), list.end());
    if (list.size() > count) list.resize(count);
    return list;
}

std::vector<std::string> GameServiceClient::PendingAchievements() { return State().pending; }

void GameServiceClient::KeepPendingAchievement(const std::string& id) {
    ClientState& s = State();
    // An id waits at most once however often its report fails, and a repeat causes no file write.
    if (std::find(s.pending.begin(), s.pending.end(), id) != s.pending.end()) return;
    s.pending.push_back(id);
    Persist();
}

// The file forgets the reports before the caller has made them, so one that fails again must be
// handed back through KeepPendingAchievement.
std::vector<std::string> GameServiceClient::TakePendingAchievements() {
    ClientState& s = State();
    std::vector<std::string> out = std::move(s.pending);
    // A moved-from vector has no promised content, so it is cleared explicitly before the state is
    // written.
    s.pending.clear();
    if (!out.empty()) Persist();
    return out;
}

std::filesystem::path GameServiceClient::FilePath() { return State().config.file; }

void AnalyticsSdk::Start(const std::string& appKey, const Settings& settings) {
    // Must come before the LogEvent below, which drops events until this is set.
    gAnalyticsStarted = true;
    if (settings.verboseLogging)
        AnalyticsLog.Debug("Started (key {0}, crash reporting {1}, messaging {2}, player {3})",
                           appKey.size() == 20 ? "set" : "malformed", settings.crashReporting ? "on" : "off",
                           settings.messaging ? "on" : "off", OptedIn() ? "opted in" : "not opted in");
    LogEvent("session_start");
}

bool AnalyticsSdk::Started() { return gAnalyticsStarted; }

bool AnalyticsSdk::OptedIn() {
    // A missing setting reads as 0, so a player who never chose is not opted in.
    return Prefs::HasStore() && Prefs::Store().GetInt(GameSettings::Keys::AnalyticsOptIn, 0) == 1;
}

void AnalyticsSdk::SetOptIn(bool on) {
    Prefs::Store().SetInt(GameSettings::Keys::AnalyticsOptIn, on ? 1 : 0);
    // Flushed at once rather than left for a later flush of the settings.
    Prefs::Store().Flush();
}

std::filesystem::path AnalyticsSdk::FilePath() {
    // A path set by SetFilePath wins over the settings folder. With neither, the empty path makes
    // LogEvent answer false.
    if (!gAnalyticsFile.empty()) return gAnalyticsFile;
    if (Prefs::HasStore()) return Prefs::Store().FilePath().parent_path() / kFileName;
    return {};
}

void AnalyticsSdk::SetFilePath(std::filesystem::path file) { gAnalyticsFile = std::move(file); }

void AnalyticsSdk::Reset() {
    gAnalyticsStarted = false;
    gAnalyticsFile.clear();
}

bool AnalyticsSdk::LogEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields) {
    if (!gAnalyticsStarted || !OptedIn()) return false;
    const std::filesystem::path file = FilePath();
    if (file.empty()) return false;
    nlohmann::json j;
    j["event"] = name;
    j["utc"] = static_cast<long long>(std::time(nullptr));
    // Fields are added last, so one named "event" or "utc" would replace the value set above.
    for (const auto& [k, v] : fields) j[k] = v;
    // dump without an indent puts the object on one line and escapes line breaks inside strings,
    // which keeps one event per line.
    const std::string line = j.dump() + "\n";
    // One write of the whole line to a file opened for appending: a crash
    // leaves at most the last line short, never an earlier one changed.
    std::error_code ec;
    // The result is not checked here: if the folder is still missing, the open below fails and is
    // logged.
    std::filesystem::create_directories(file.parent_path(), ec);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        AnalyticsLog.Error("Could not open " + file.string() + ": " + std::strerror(errno));
        return false;
    }
    const ssize_t n = ::write(fd, line.data(), line.size());
    // Saved before close, which may change errno.
    const int err = errno;
    ::close(fd);
    if (n != static_cast<ssize_t>(line.size())) {
        AnalyticsLog.Error("Could not append to " + file.string() + ": " + std::strerror(err));
        return false;
    }
    return true;
}
