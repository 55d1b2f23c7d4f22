// The whole game, headless, from a fresh data folder: a recorded run
// (tests/fixtures/runs/main_game.txt, written by --record while playing)
// starts a new game in the main menu and plays the five levels of the main
// game into its credits; then a second one (bonus_game.txt) starts the
// bonus mode, which the first unlocked, and plays it into its own ending.
// Each run prints its final state.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ContentCopy.hpp"
#include "common/FixtureFile.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/GameApp.hpp"

namespace {

namespace fs = std::filesystem;

class WholeGame : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gv_whole_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    nlohmann::json Play(const char* run, int frames) {
        GameOptions opts;
        opts.headless = true;
        opts.dataDir = (dir / "data").string();
        opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
        opts.dumpState = true;
        opts.inputScript = gvtest::FixturePath(std::string("runs/") + run).string();
        opts.frames = frames;
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
        std::cout << run << " final state: " << out.str();
        return nlohmann::json::parse(out.str());
    }
    std::string Log() const { return gvtest::GameLog(dir); }
    static bool Loaded(const nlohmann::json& j, const std::string& scene) { return gvtest::SceneLoaded(j, scene); }
    fs::path dir;
};

TEST_F(WholeGame, ANewGameReachesTheCreditsAndThenTheBonusModeItsEnding) {
    const nlohmann::json main = Play("main_game.txt", 12000);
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

    const nlohmann::json bonus = Play("bonus_game.txt", 3000);
    EXPECT_TRUE(Loaded(bonus, "EndingCreditsMabelsDream")) << bonus.dump();
    EXPECT_FALSE(Loaded(bonus, "Level7"));
    EXPECT_NE(Log().find("Touch Gloomwarp:endimpossible. Game ended"), std::string::npos);
}

}  // namespace
