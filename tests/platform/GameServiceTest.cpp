// The local game-service client and what the game does with it: the score
// cut to whole milliseconds, the unsent best time and the kept achievements
// repeated after a failure and after a sign-in, achievements unlocked once,
// a broken client file, and the file surviving a kill during a write.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>

#include "../world/WorldFixture.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/object/GameObject.hpp"
#include "platform/AchievementController.hpp"
#include "platform/GameServiceClient.hpp"
#include "platform/MobileServiceAchievement.hpp"
#include "platform/PlatformManager.hpp"

using GA = AchievementController::GloomAchievement;

namespace {

// Runs the real platform handler against the local client, with its file in the fixture's
// directory. The client and the reporter are static, so the destructor has to put both back for
// the next test.
class GameService : public WorldFixture {
protected:
    GameService() {
        // Adding the component installs the service reporter and signs in, so the tests start
        // signed in and the next line can pick the reporter up.
        pm = engine::GameObject::Create("Platform")->AddComponent<PlatformManager>();
        // A borrowed pointer; the static PlatformAchievement keeps ownership.
        reporter = AchievementController::PlatformAchievement.get();
    }
    ~GameService() override {
        AchievementController::PlatformAchievement.reset();
        (void)GameServiceClient::Initialize({});
    }
    std::vector<long long> Scores() { return GameServiceClient::BestScores(PlatformManager::LeaderboardId, 100); }

    PlatformManager* pm = nullptr;
    IPlatformAchievement* reporter = nullptr;
};

TEST_F(GameService, ThePlatformHandlerSignsInAndKeepsTheClientFileInTheDataDirectory) {
    EXPECT_TRUE(pm->Authenticated());
    EXPECT_NE(dynamic_cast<MobileServiceAchievement*>(reporter), nullptr);
    EXPECT_EQ(GameServiceClient::FilePath(), dir / GameServiceClient::kFileName);
}

// Cutting keeps a time from reaching a full second it did not reach: 1799.9996 s is about
// 1799999.6 ms and becomes 1799999, where rounding would give 1800000.
TEST_F(GameService, TheScoreIsThePlayTimeInMillisecondsCutNotRounded) {
    const std::pair<float, long long> cases[] = {
        {1799.9996f, 1799999}, {100.0009f, 100000}, {0.0015f, 1}, {59.9999f, 59999}, {3600.f, 3600000}};
    for (auto [seconds, ms] : cases) {
        SCOPED_TRACE(seconds);
        EXPECT_EQ(PlatformManager::LeaderboardMilliseconds(seconds), ms);
    }
    pm->SaveLeaderboardScore(1799.9996f);
    EXPECT_EQ(Scores(), std::vector<long long>{1799999});
    EXPECT_EQ(Prefs::Store().GetInt("SentLeaderboard"), 1);
}

TEST_F(GameService, AnUnsentBestTimeIsRepeatedAfterAFailureAndAfterASignIn) {
    Prefs::Store().SetFloat("BestTime", 1234.5f);
    Prefs::Store().SetInt("SentLeaderboard", 0);

    // The first flag makes sign-ins fail and the second makes reports fail, so here the client is
    // signed in but the score is refused.
    GameServiceClient::SetFailures(false, true);
    pm->SaveLeaderboardScore(1234.5f);
    EXPECT_TRUE(Scores().empty());
    // SentLeaderboard must stay 0 after the failure, as it marks the best time for repeating. The
    // default of 7 shows that the key is really there.
    EXPECT_EQ(Prefs::Store().GetInt("SentLeaderboard", 7), 0);
    EXPECT_TRUE(capture.Contains("Error posting to leaderboard_playtime"));

    GameServiceClient::SetFailures(false, false);
    GameServiceClient::SignOut();
    pm->RepeatUnsentReports();  // the menu's start, signed out
    EXPECT_TRUE(Scores().empty());
    EXPECT_EQ(Prefs::Store().GetInt("SentLeaderboard", 7), 0);

    pm->AuthenticateGameCenter();  // the sign-in answers after the menu started
    // Signing in repeats the unsent time by itself: 1234.5 s arrives as 1234500 ms and the flag
    // turns to 1.
    EXPECT_EQ(Scores(), std::vector<long long>{1234500});
    EXPECT_EQ(Prefs::Store().GetInt("SentLeaderboard"), 1);

    pm->RepeatUnsentReports();
    EXPECT_EQ(Scores().size(), 1u) << "a sent best time is not sent again";
}

TEST_F(GameService, AStoredBestTimeThatIsNoPlayTimeIsNotRepeated) {
    Prefs::Store().SetInt("SentLeaderboard", 0);
    // The client is signed in with no failures set, so only the value itself can hold the report
    // back. 4e6 s lies above the limit of a thousand hours, which is 3600000 s.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), -1.f, 4e6f}) {
        SCOPED_TRACE(bad);
        Prefs::Store().SetFloat("BestTime", bad);
        pm->RepeatUnsentReports();
        EXPECT_TRUE(Scores().empty());
    }
    Prefs::Store().SetFloat("BestTime", 3599999.f);  // just under a thousand hours
    pm->RepeatUnsentReports();
    // An accepted value shows that the repeat works, so the empty results above are not due to a
    // dead path.
    EXPECT_EQ(Scores().size(), 1u);
}

TEST_F(GameService, AnAchievementIsUnlockedOnceAndKeptWhenItCannotBeReported) {
    reporter->Unlock(GA::Dash);
    reporter->Unlock(GA::Dash);
    // The second unlock of the same achievement leaves no second entry.
    EXPECT_EQ(GameServiceClient::UnlockedAchievements(), std::vector<std::string>{"ach_dash"});

    GameServiceClient::SetFailures(false, true);
    reporter->Unlock(std::vector<GA>{GA::FinishGame, GA::FinishNeverDied});
    EXPECT_TRUE(capture.Contains("Failed to trigger achievement:ach_finish_game"));
    GameServiceClient::SetFailures(false, false);
    GameServiceClient::SignOut();
    reporter->Unlock(GA::FinishBonus);
    // Reports refused while signed in and reports made while signed out end up in the same list,
    // in the order they were made.
    EXPECT_EQ(GameServiceClient::PendingAchievements(),
              (std::vector<std::string>{"ach_finish_game", "ach_finish_never_died", "ach_finish_bonus"}));

    // The next run reads the kept reports from the file and sends them at sign-in.
    ASSERT_TRUE(GameServiceClient::Initialize({false, GameServiceClient::FilePath()}));
    EXPECT_EQ(GameServiceClient::PendingAchievements().size(), 3u);
    pm->RepeatUnsentReports();  // signed out: nothing goes
    EXPECT_EQ(GameServiceClient::PendingAchievements().size(), 3u);
    pm->AuthenticateGameCenter();
    EXPECT_TRUE(GameServiceClient::PendingAchievements().empty());
    // The unlocked achievement survived the restart too, and the kept ones follow it in their
    // original order.
    EXPECT_EQ(GameServiceClient::UnlockedAchievements(),
              (std::vector<std::string>{"ach_dash", "ach_finish_game", "ach_finish_never_died", "ach_finish_bonus"}));
}

TEST_F(GameService, AFailedSignInIsLoggedAndReportsNothing) {
    // The fixture has already signed in, so it must sign out before a failed attempt can show as
    // not authenticated.
    GameServiceClient::SignOut();
    GameServiceClient::SetFailures(true, false);
    pm->AuthenticateGameCenter();
    EXPECT_FALSE(pm->Authenticated());
    EXPECT_TRUE(capture.Contains("Failed to authenticate"));
    pm->SaveLeaderboardScore(10.f);
    EXPECT_TRUE(Scores().empty());
}

TEST_F(GameService, TheLeaderboardListsTheBestScoresFirst) {
    for (float t : {300.f, 120.5f, 900.f, 120.25f}) pm->SaveLeaderboardScore(t);
    // Best means shortest, so the list rises from 120250. The limit of 3 drops the 900 s run.
    EXPECT_EQ(GameServiceClient::BestScores(PlatformManager::LeaderboardId, 3),
              (std::vector<long long>{120250, 120500, 300000}));
}

TEST_F(GameService, ABrokenClientFileIsMovedAsideNamedAndTheClientStartsEmpty) {
    const std::filesystem::path file = dir / "broken.json";
    // Each text breaks a different rule: a missing closing brace, a number among the achievement
    // names at index 1, and a fraction where whole milliseconds belong. The error must name the
    // file and that spot.
    const std::pair<const char*, const char*> cases[] = {
        {"{\"achievements\": [1]", "not a JSON object"},
        {"{\"achievements\": [\"a\", 7]}", "achievements[1]"},
        {"{\"leaderboards\": {\"best_time\": [1.5]}}", "leaderboards.best_time[0]"},
    };
    for (auto [text, what] : cases) {
        SCOPED_TRACE(text);
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before Initialize reads it.
        std::ofstream(file) << text;
        std::filesystem::path aside = file;
        aside += ".corrupt";
        // A copy left by the previous row would make the exists check below pass without any move.
        std::filesystem::remove(aside);
        auto r = GameServiceClient::Initialize({false, file});
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().ToString().find(file.string()), std::string::npos) << r.error().ToString();
        EXPECT_NE(r.error().ToString().find(what), std::string::npos) << r.error().ToString();
        EXPECT_TRUE(std::filesystem::exists(aside));
        EXPECT_FALSE(std::filesystem::exists(file));
        // Even after the error the client can be queried and holds nothing from the broken file.
        EXPECT_TRUE(GameServiceClient::UnlockedAchievements().empty());
    }
}

// A child process reports numbered scores in a loop and is killed at random
// moments. After each kill the file must load, and hold at least as many
// scores as at the previous check; the next child goes on from it.
TEST(GameServiceCrash, AKillDuringAWriteLeavesALoadableFileWithNothingLost) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // directory.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("gv_gameservice_crash_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path file = dir / GameServiceClient::kFileName;
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // Between 0.2 and 20 ms, so a kill can land before, during or after a write.
    std::uniform_int_distribution<int> waitUs(200, 20000);
    size_t known = 0;
    for (int kill = 0; kill < 25; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // _exit ends the child without running the exit handlers and static destructors copied
            // from the test process.
            if (!GameServiceClient::Initialize({false, file})) ::_exit(3);
            GameServiceClient::Authenticate(nullptr);
            // The loop has no end; the child leaves it only by being killed.
            for (long long i = 0;; ++i) GameServiceClient::ReportScore(i, "best_time", nullptr);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(waitUs(rng)));
        ::kill(child, SIGKILL);
        // Waiting reaps the child, so it can no longer be writing when the parent opens the file.
        int status = 0;
        ::waitpid(child, &status, 0);
        // A child that ended by itself, such as with status 3 after a failed load, was not killed
        // at work and the round would prove nothing.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself (status " << status << ")";
        auto r = GameServiceClient::Initialize({false, file});
        ASSERT_TRUE(r) << r.error().ToString();
        // The huge limit asks for the whole list, so its size is the number of scores kept.
        const size_t now = GameServiceClient::BestScores("best_time", 1u << 30).size();
        // Equal is allowed, since a kill may come before the child finishes its first write.
        EXPECT_GE(now, known);
        known = now;
    }
    // If every kill came too early, all the checks above would hold with an empty file.
    EXPECT_GT(known, 0u) << "no write finished in any run";
    (void)GameServiceClient::Initialize({});
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty list, so the callers check the size before they
// index.
std::vector<std::string> Lines(const std::filesystem::path& file) {
    std::vector<std::string> out;
    std::ifstream in(file);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The analytics state is static, so it is reset on both sides of each test to keep a started
// session from leaking.
class Analytics : public WorldFixture {
protected:
    Analytics() { AnalyticsSdk::Reset(); }
    ~Analytics() override { AnalyticsSdk::Reset(); }
};

TEST_F(Analytics, NothingIsWrittenUnlessThePlayerOptedIn) {
    AnalyticsSdk::Start("GLOOMVAULT0ANALYTIC5", {});
    EXPECT_FALSE(AnalyticsSdk::LogEvent("achievement", {{"name", "Dash"}}));
    // Without consent even the start leaves no file behind, though its path is already known.
    EXPECT_FALSE(std::filesystem::exists(AnalyticsSdk::FilePath())) << AnalyticsSdk::FilePath();
    EXPECT_EQ(AnalyticsSdk::FilePath(), dir / AnalyticsSdk::kFileName);
}

TEST_F(Analytics, OptedInEventsAreAppendedAsLinesUntilThePlayerOptsOut) {
    // Consent comes before Start, because Start itself writes the session_start line expected
    // first.
    AnalyticsSdk::SetOptIn(true);
    AnalyticsSdk::Start("GLOOMVAULT0ANALYTIC5", {});
    EXPECT_TRUE(AnalyticsSdk::LogEvent("achievement", {{"name", "Dash"}}));
    AnalyticsSdk::SetOptIn(false);
    EXPECT_FALSE(AnalyticsSdk::LogEvent("achievement", {{"name", "Armor"}}));
    const std::vector<std::string> lines = Lines(AnalyticsSdk::FilePath());
    // session_start and Dash; the Armor event after the opt-out adds no line.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("\"event\":\"session_start\""), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("\"name\":\"Dash\""), std::string::npos) << lines[1];
    store->WaitForPendingWrites();
    EXPECT_EQ(engine::SettingsStore(store->FilePath()).GetInt("AnalyticsOptIn", 7), 0) << "the choice is stored";
}

TEST_F(Analytics, AnEarnedAchievementIsAnEventWhenOptedIn) {
    AnalyticsSdk::SetOptIn(true);
    AnalyticsSdk::Start("GLOOMVAULT0ANALYTIC5", {});
    AchievementController c;
    c.SetAchievements({GA::FinishGame, GA::FinishNeverDied});
    const std::vector<std::string> lines = Lines(AnalyticsSdk::FilePath());
    // One session_start line, then one line per achievement in the order given, so FinishNeverDied
    // is at index 2.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[2].find("FinishNeverDied"), std::string::npos) << lines[2];
}

}  // namespace
