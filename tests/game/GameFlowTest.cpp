// The game binary's flow, headless: start-up, the main menu, a level and
// back, driven by an input script, with the state dump at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "core/frame/GameSettings.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/GameApp.hpp"

namespace {

class GameFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir =
            std::filesystem::temp_directory_path() / ("gv_flow_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        opts.headless = true;
        opts.dataDir = (dir / "data").string();
        opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
        opts.dumpState = true;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string Script(const std::string& text) {
        auto p = dir / "input.txt";
        std::ofstream(p) << text;
        return p.string();
    }
    nlohmann::json Run(int expectStatus = 0) {
        std::ostringstream out, err;
        int status = RunGame(opts, out, err);
        EXPECT_EQ(status, expectStatus) << err.str();
        errText = err.str();
        if (expectStatus != 0) return {};
        return nlohmann::json::parse(out.str());
    }
    std::filesystem::path dir;
    GameOptions opts;
    std::string errText;
};

TEST_F(GameFlowTest, MainMenuNewGameLevelAndBackToTheMenu) {
    opts.inputScript = Script(
        "5 key Return tap   # New game\n300 key Escape tap  # the pause menu\n"
        "330 key DownArrow down\n333 key DownArrow up\n345 key Return tap  # quit to the menu\n");
    opts.frames = 150;
    auto mid = Run();
    EXPECT_EQ(mid["scene"], "Level2");
    EXPECT_EQ(mid["currentLevel"], "Level2");
    EXPECT_EQ(mid["mode"], "Normal");
    EXPECT_EQ(mid["paused"], false);
    EXPECT_GT(mid["playTime"].get<double>(), 0.5);
    EXPECT_TRUE(mid["musicTheme"] == "level2intro" || mid["musicTheme"] == "level2loop") << mid["musicTheme"];
    opts.frames = 500;
    auto end = Run();
    EXPECT_EQ(end["scene"], "MainMenu");
    EXPECT_EQ(end["currentLevel"], "");
    EXPECT_TRUE(end["musicTheme"].is_null()) << "the level's theme stopped with the return";
    EXPECT_TRUE(end["paused"].is_null()) << "no game state in the menu";
}

TEST_F(GameFlowTest, TheQuitToTheMenuSavesAndContinueGoesBack) {
    // New game, move right a little, back to the menu (saving), then Continue.
    opts.inputScript = Script(
        "5 key Return tap\n60 key RightArrow down\n70 key RightArrow up\n"
        "120 key Escape tap\n150 key DownArrow down\n153 key DownArrow up\n165 key Return tap\n"
        "285 key Return tap\n");
    opts.frames = 450;
    auto j = Run();
    EXPECT_EQ(j["scene"], "Level2");
    EXPECT_EQ(j["currentLevel"], "Level2");
    // The saved game is in the store for the next run.
    opts.inputScript.clear();
    opts.frames = 30;
    auto menu = Run();
    EXPECT_EQ(menu["scene"], "MainMenu");
}

TEST_F(GameFlowTest, BonusModeIsOfferedOnlyOnceUnlocked) {
    // Down then Confirm: "Quit" when the bonus is locked (New game, Quit).
    opts.inputScript = Script("5 key DownArrow tap\n10 key Return tap\n");
    opts.frames = 100;
    std::ostringstream out, err;
    EXPECT_EQ(RunGame(opts, out, err), 0);
    auto j = nlohmann::json::parse(out.str());
    EXPECT_EQ(j["scene"], "MainMenu") << "quit ends the run in the menu";
}

TEST_F(GameFlowTest, StartingAtALevelDirectly) {
    opts.level = "Level4";
    opts.frames = 30;
    auto j = Run();
    EXPECT_EQ(j["currentLevel"], "Level4");
    EXPECT_EQ(j["paused"], false);
}

TEST_F(GameFlowTest, PowerUpBitsAreGivenToThePlayerOfTheLevel) {
    opts.level = "Level2";
    opts.frames = 30;
    EXPECT_EQ(Run()["player"]["pupLevel"], 0);
    opts.powerUp = 20;  // gauntlets and endless jetpack, as in the save's bits
    EXPECT_EQ(Run()["player"]["pupLevel"], 20);
}

TEST_F(GameFlowTest, BadInputIsReportedWithItsPlace) {
    opts.inputScript = Script("5 key Return tap\nbanana\n");
    opts.frames = 10;
    Run(2);
    EXPECT_NE(errText.find(":2:"), std::string::npos) << errText;
    opts.inputScript.clear();
    opts.level = "NoSuchLevel";
    Run(1);
    EXPECT_NE(errText.find("NoSuchLevel"), std::string::npos) << errText;
}

TEST_F(GameFlowTest, AMonkeyRunPassesItsChecksAndItsRecordReplaysToTheSameState) {
    for (int seed : {1, 2, 5}) {
        SCOPED_TRACE(seed);
        std::filesystem::remove_all(dir / "data");
        opts.monkey = seed;
        opts.frames = 6000;
        opts.inputScript.clear();
        opts.record = (dir / ("monkey" + std::to_string(seed) + ".txt")).string();
        auto played = Run();
        ASSERT_FALSE(played.is_null()) << errText;
        EXPECT_GT(played["playTime"].get<double>(), 5.0) << "the monkey got into a level and played";

        std::filesystem::remove_all(dir / "data");
        opts.monkey = -1;
        opts.inputScript = opts.record;
        opts.record.clear();
        auto replayed = Run();
        EXPECT_EQ(replayed, played) << "the recorded input replays the run";
    }
}

TEST_F(GameFlowTest, TheMonkeyReportsAStoredSaveThatCannotBeReadWithSeedAndFrame) {
    {
        engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
        store.SetString(GameSettings::Keys::GloomvaultSaveData, "AAEAAAD/////AQ*AAAAAAAAA");
        store.Flush();
    }
    opts.monkey = 11;
    opts.frames = 3000;
    Run(3);
    EXPECT_NE(errText.find("monkey: seed 11, frame "), std::string::npos) << errText;
}

TEST_F(GameFlowTest, OptionsAreCheckedByName) {
    struct Case {
        std::vector<const char*> args;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {{"gv", "--headless", "--frames", "10"}, nullptr},
        {{"gv", "--frames", "ten"}, "--frames"},
        {{"gv", "--spawner"}, "--spawner needs a value"},
        {{"gv", "--bogus"}, "unknown option --bogus"},
        {{"gv", "--screenshot", "a.png"}, "--screenshot needs --frames"},
        {{"gv", "--power-up", "31"}, nullptr},
        {{"gv", "--power-up", "32"}, "past the five power-ups"},
        {{"gv", "--power-up", "-1"}, "--power-up"},
        {{"gv", "--window-size", "800x600"}, nullptr},
        {{"gv", "--window-size", "800"}, "is not a window size"},
        {{"gv", "--window-size", "800x600x2"}, "is not a window size"},
        {{"gv", "--window-size", "10x10"}, "is not a window size"},
        {{"gv", "--headless", "--monkey", "7", "--frames", "100", "--record", "r.txt"}, nullptr},
        {{"gv", "--monkey", "7", "--frames", "100"}, "--monkey needs --headless"},
        {{"gv", "--headless", "--monkey", "7"}, "--monkey needs --headless and --frames"},
        {{"gv", "--headless", "--monkey", "-2", "--frames", "100"}, "--monkey"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        auto o = ParseGameOptions(static_cast<int>(c.args.size()), const_cast<char**>(c.args.data()));
        if (!c.error) {
            EXPECT_TRUE(o) << o.error().ToString();
        } else {
            ASSERT_FALSE(o) << c.error;
            EXPECT_NE(o.error().ToString().find(c.error), std::string::npos) << o.error().ToString();
        }
    }
}

TEST_F(GameFlowTest, HelpAsksForTheUsageAndStopsReadingTheLine) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        // What follows the flag is not read: a bad option after it is no error.
        std::vector<const char*> args = {"gv", "--frames", "5", flag, "--bogus"};
        auto o = ParseGameOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()));
        ASSERT_TRUE(o) << o.error().ToString();
        EXPECT_TRUE(o->help);
        EXPECT_EQ(o->frames, 5);
    }
    std::vector<const char*> plain = {"gv", "--headless"};
    auto o = ParseGameOptions(static_cast<int>(plain.size()), const_cast<char**>(plain.data()));
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->help);
}

}  // namespace
