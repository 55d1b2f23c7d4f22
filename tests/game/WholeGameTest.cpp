// The whole game, headless, from a fresh data folder: a recorded run
// (tests/fixtures/runs/main_game.txt) starts a new game in the main menu and
// plays the five levels of the main game into its credits; then a second one
// (bonus_game.txt) starts the bonus mode, which the first unlocked, and plays
// it into its own ending. Each run prints its final state. Both runs are
// what the route player (--play-routes, recording with --record) makes of
// the levels' routes (tests/fixtures/runs/routes): a route changed without
// the runs made again fails here, with the command that makes them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "ContentCopy.hpp"
#include "common/FixtureFile.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/GameApp.hpp"
#include "game/RoutePlayer.hpp"

namespace {

namespace fs = std::filesystem;

constexpr const char* kMakeRuns =
    "rm -rf /tmp/gv-runs && gloomvault --headless --play-routes tests/fixtures/runs/routes --data-dir /tmp/gv-runs "
    "--record tests/fixtures/runs/main_game.txt && gloomvault --headless --play-routes tests/fixtures/runs/routes "
    "--bonus --data-dir /tmp/gv-runs --record tests/fixtures/runs/bonus_game.txt";

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class WholeGame : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gv_whole_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    GameOptions Options() const {
        GameOptions opts;
        opts.headless = true;
        opts.dataDir = (dir / "data").string();
        opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
        return opts;
    }
    /// Plays a recorded run until an ending's scene has been up as long as
    /// the route player keeps it (where its recording stops).
    nlohmann::json Play(const char* run) {
        GameOptions opts = Options();
        opts.dumpState = true;
        opts.inputScript = gvtest::FixturePath(std::string("runs/") + run).string();
        opts.frames = 40000;  // far beyond either run: only a run that never ends stops here
        int endingSince = -1;
        opts.onFrame = [&endingSince](int frame) {
            engine::SceneManager& sm = engine::SceneManager::Get();
            if (endingSince < 0 && (sm.GetSceneByName("EndingCredits") || sm.GetSceneByName("EndingCreditsMabelsDream")))
                endingSince = frame;
            if (endingSince >= 0 && frame - endingSince >= RoutePlayer::kEndingFrames)
                engine::Runtime::Current()->RequestQuit();
        };
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
        std::cout << run << " final state: " << out.str();
        return nlohmann::json::parse(out.str());
    }
    /// The route player's run of the committed routes: its report.
    std::string MakeRun(bool bonus, const fs::path& record) {
        GameOptions opts = Options();
        opts.playRoutes = gvtest::FixturePath("runs/routes").string();
        opts.bonus = bonus;
        opts.record = record.string();
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(opts, out, err), 0) << out.str() << err.str();
        std::cout << (bonus ? "bonus" : "main") << " game by the routes:\n" << out.str();
        return out.str();
    }
    std::string Log() const { return gvtest::GameLog(dir); }
    static bool Loaded(const nlohmann::json& j, const std::string& scene) { return gvtest::SceneLoaded(j, scene); }
    fs::path dir;
};

TEST_F(WholeGame, ANewGameReachesTheCreditsAndThenTheBonusModeItsEnding) {
    const nlohmann::json main = Play("main_game.txt");
    EXPECT_TRUE(Loaded(main, "EndingCredits")) << main.dump();
    EXPECT_FALSE(Loaded(main, "Level6")) << "the ending unloads the last level";
    EXPECT_GE(main["counters"]["DvdsCollected"].get<int>(), 5) << "the bonus mode's DVD on the way";
    EXPECT_NE(Log().find("Touch Gloomwarp:earth. Game ended"), std::string::npos);
    {
        engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
        EXPECT_EQ(store.GetInt("GameBeaten"), 1);
        EXPECT_EQ(store.GetInt("BonusUnlocked"), 1);
        ASSERT_TRUE(store.Has("BestTime"));
        EXPECT_FLOAT_EQ(store.GetFloat("BestTime"), main["playTime"].get<float>());
    }

    const nlohmann::json bonus = Play("bonus_game.txt");
    EXPECT_TRUE(Loaded(bonus, "EndingCreditsMabelsDream")) << bonus.dump();
    EXPECT_FALSE(Loaded(bonus, "Level7"));
    EXPECT_NE(Log().find("Touch Gloomwarp:endimpossible. Game ended"), std::string::npos);
}

/// Where each level of a route player's report started, by how much its
/// route was shifted, and the frame it was left.
struct ReportedLevel {
    std::string level;
    int64_t start = 0, shift = 0, left = -1;
};
std::vector<ReportedLevel> ReportedLevels(const std::string& report) {
    std::vector<ReportedLevel> levels;
    static const std::regex started(R"(^(\w+): started at frame (\d+) \(a --level run starts at frame \d+; its route shifted by (-?\d+)\))");
    static const std::regex left(R"(^  left at frame (\d+))");
    std::istringstream lines(report);
    std::smatch m;
    for (std::string line; std::getline(lines, line);) {
        if (std::regex_search(line, m, started))
            levels.push_back({m[1], std::stoll(m[2]), std::stoll(m[3])});
        else if (std::regex_search(line, m, left) && !levels.empty())
            levels.back().left = std::stoll(m[1]);
    }
    return levels;
}

/// The key lines a route gives within a level played from `start` to
/// `left`, its frames shifted: the changes of the keys' state, as a
/// recording writes them.
std::string ShiftedRoute(const engine::InputScript& route, const ReportedLevel& l) {
    std::map<engine::Key, bool> held;
    std::string lines;
    for (const engine::InputScriptEvent& e : route.Events()) {
        const int64_t at = e.frame + l.shift;
        if (e.kind != engine::InputScriptEvent::Kind::Key || at > l.left) continue;
        const bool down = e.value > 0.5f;
        if (held[e.key] == down) continue;
        held[e.key] = down;
        lines += std::to_string(at) + " key " + engine::KeyName(e.key) + (down ? " down\n" : " up\n");
    }
    return lines;
}

/// The lines of a recording within the frames [from, to].
std::string LinesWithin(const std::string& recording, int64_t from, int64_t to) {
    std::istringstream in(recording);
    std::string lines;
    for (std::string line; std::getline(in, line);) {
        const int64_t frame = std::stoll(line);
        if (frame >= from && frame <= to) lines += line + "\n";
    }
    return lines;
}

TEST_F(WholeGame, TheRecordedRunsAreWhatTheRoutePlayerMakesOfTheRoutes) {
    for (const bool bonus : {false, true}) {
        const char* run = bonus ? "bonus_game.txt" : "main_game.txt";
        const fs::path made = dir / run;
        const std::string report = MakeRun(bonus, made);
        EXPECT_NE(report.find("result: the routes lead from the main menu into"), std::string::npos) << report;
        const std::string recording = ReadText(made);
        EXPECT_EQ(recording, ReadText(gvtest::FixturePath(std::string("runs/") + run)))
            << "tests/fixtures/runs/" << run << " is not what the levels' routes make: make both runs again with\n  "
            << kMakeRuns;

        // Within each level the recording is its route, shifted to the level's start.
        const std::vector<ReportedLevel> levels = ReportedLevels(report);
        EXPECT_EQ(levels.size(), bonus ? 1u : 5u) << report;
        for (const ReportedLevel& l : levels) {
            auto route = engine::InputScript::LoadFile(gvtest::FixturePath("runs/routes/" + l.level + ".txt").string());
            ASSERT_TRUE(route) << l.level;
            ASSERT_GE(l.left, l.start) << report;
            EXPECT_EQ(LinesWithin(recording, l.start + 1, l.left), ShiftedRoute(*route, l)) << l.level;
        }
    }
}

/// A State() text without the camera's fields and the dash's availability:
/// the character's and the respawn record's. Entering a level takes the
/// dash away until the character stands (the game's rule, which a level
/// opened directly does not apply: it comes back with the first update on
/// the ground), and the camera's start-up may take a frame more after a
/// level than after none; the route player reports both.
std::string CharacterAndRespawn(const std::string& state) {
    std::string kept;
    for (size_t at = 0; at <= state.size();) {
        size_t end = state.find("; ", at);
        if (end == std::string::npos) end = state.size();
        const std::string field = state.substr(at, end - at);
        if (field.rfind("camera", 0) != 0 && field.rfind("can dash", 0) != 0) kept += (kept.empty() ? "" : "; ") + field;
        at = end + 2;
    }
    return kept;
}

// Every level the whole game comes to starts as a --level run of it with the
// same power-ups starts: the character where the spawner puts it, at rest,
// facing right, with the same abilities, and the same respawn record;
// nothing of the way the last level was left comes along.
TEST_F(WholeGame, EveryLevelIsEnteredAsALevelRunStartsIt) {
    const std::string routes = gvtest::FixturePath("runs/routes").string();
    std::map<std::string, engine::InputScript> scripts;
    std::map<std::string, int> starts;
    std::ostringstream err;
    for (const char* level : {"Level2", "Level3", "Level4", "Level5", "Level6"}) {
        const std::string file = routes + "/" + level + ".txt";
        auto script = engine::InputScript::LoadFile(file);
        ASSERT_TRUE(script) << file;
        scripts.emplace(level, std::move(*script));
        auto run = RoutePlayer::PlayLevelRun(level, file, -1, false, Options().contentDir,
                                             (dir / ("start_" + std::string(level))).string(), err);
        ASSERT_TRUE(run) << err.str();
        starts.emplace(level, run->start);
    }
    RoutePlayer player(RoutePlayer::Mode::MainGame, std::move(scripts), starts);
    GameOptions opts = Options();
    opts.routePlayer = &player;
    std::ostringstream out;
    ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
    ASSERT_TRUE(player.Succeeded());
    ASSERT_EQ(player.Levels().size(), 5u);
    for (const RoutePlayer::LevelPlay& l : player.Levels()) {
        SCOPED_TRACE(l.level);
        auto run = RoutePlayer::PlayLevelRun(l.level, routes + "/" + l.level + ".txt", l.powerUps, false,
                                             Options().contentDir, (dir / ("again_" + l.level)).string(), err);
        ASSERT_TRUE(run) << err.str();
        ASSERT_FALSE(l.play.track.empty());
        EXPECT_EQ(CharacterAndRespawn(l.play.track.front()), CharacterAndRespawn(run->track.front()))
            << RoutePlayer::Differences(l.play.track.front(), run->track.front());
    }
}

// A routes folder without the first level's route: the run stops at that
// level's start, says so, answers a failure and leaves the recording's file
// alone (the failed run goes beside it).
TEST_F(WholeGame, TheRoutePlayerStopsAtALevelWithoutARoute) {
    const fs::path routes = dir / "routes";
    fs::create_directories(routes);
    fs::copy_file(gvtest::FixturePath("runs/routes/Level3.txt"), routes / "Level3.txt");
    GameOptions opts = Options();
    opts.playRoutes = routes.string();
    opts.record = (dir / "run.txt").string();
    std::ostringstream out, err;
    EXPECT_EQ(RunGame(opts, out, err), 1) << out.str() << err.str();
    EXPECT_NE(out.str().find("result: FAILED: Level2 has no route"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("NOT FINISHED BY ITS ROUTE: it has no route"), std::string::npos) << out.str();
    EXPECT_FALSE(fs::exists(dir / "run.txt"));
    EXPECT_TRUE(fs::exists(dir / "run.txt.failed"));

    // Nor does it start a main game over a folder that holds one.
    std::ostringstream out2, err2;
    EXPECT_EQ(RunGame(opts, out2, err2), 2);
    EXPECT_NE(err2.str().find("holds a game already"), std::string::npos) << err2.str();
}

}  // namespace
