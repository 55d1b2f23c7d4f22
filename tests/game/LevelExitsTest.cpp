// Leaving levels, headless, through the whole game: fixture levels placed by
// class from Tiled (portals, warps, the bonus mode's set-up) over a copy of
// the game's content, played by input scripts. The state dump and the
// settings store the run leaves behind are what is checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ContentCopy.hpp"
#include "ui/menu/CreditsScript.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/object/World.hpp"
#include "engine/scene/SceneManager.hpp"
#include "audio/SoundManager.hpp"
#include "common/FixtureFile.hpp"
#include "engine/store/SettingsStore.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/GameObject.hpp"
#include "game/GameApp.hpp"
#include "objects/DestinationTeleporter.hpp"

namespace {

namespace fs = std::filesystem;

class LevelExitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gv_exits_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The game's content with the fixture levels in place of its own.
        gvtest::CopyContentWithLevels(dir, {"levels/chain"});
        opts = gvtest::ContentCopyOptions(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    void Script(const std::string& text) {
        auto p = dir / "input.txt";
        std::ofstream(p) << text;
        opts.inputScript = p.string();
    }
    nlohmann::json Run() {
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
        errText = err.str();
        return nlohmann::json::parse(out.str());
    }
    std::string Log() const { return gvtest::GameLog(dir); }
    static bool Loaded(const nlohmann::json& j, const std::string& scene) { return gvtest::SceneLoaded(j, scene); }
    fs::path dir;
    GameOptions opts;
    std::string errText;
};

// Run right from Level5's spawner into its portal, on in Level6 into the
// "earth" warp: the main game ends, its best time is stored and, after the
// ending's fade and its six slides (each moving on by itself after 6 s), the
// credits come up over the game.
TEST_F(LevelExitsTest, APortalChainLeadsIntoTheMainEndingWithTheBestTimeStored) {
    opts.level = "Level5";
    Script("20 key RightArrow down\n");
    opts.frames = 4000;
    auto j = Run();
    EXPECT_TRUE(Loaded(j, "EndingCredits")) << j.dump();
    EXPECT_FALSE(Loaded(j, "Level6")) << "the ending unloads the last level";
    EXPECT_FALSE(Loaded(j, "Level5"));
    EXPECT_EQ(j["paused"], true) << "the ending pauses the game";
    engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
    EXPECT_EQ(store.GetInt("GameBeaten"), 1);
    EXPECT_EQ(store.GetInt("SentLeaderboard", -1), 1) << "the game service took the score";
    ASSERT_TRUE(store.Has("BestTime"));
    EXPECT_FLOAT_EQ(store.GetFloat("BestTime"), j["playTime"].get<float>()) << "the play time is the best time";
    EXPECT_GT(store.GetFloat("BestTime"), 1.f);
    EXPECT_NE(Log().find("Touch Gloomwarp:earth. Game ended"), std::string::npos);
}

// Once the main game's ending has started nothing is saved: a suspend
// during the end slides and the quit at the end of the run leave no saved
// game behind (the run saves as a normal one does).
TEST_F(LevelExitsTest, ASuspendDuringTheEndingSavesNothing) {
    opts.level = "Level5";
    opts.saveFromLevel = true;
    Script("20 key RightArrow down\n");
    opts.frames = 1500;
    bool suspended = false;
    opts.onFrame = [&](int frame) {
        if (frame != 1200) return;
        GameManager* gm = GameManager::Existing();
        ASSERT_NE(gm, nullptr);
        suspended = gm->paused;  // the ending holds the game
        gm->OnApplicationPause(true);
        gm->OnApplicationPause(false);
    };
    auto j = Run();
    EXPECT_TRUE(suspended);
    EXPECT_FALSE(Loaded(j, "Level6")) << "the ending was running";
    engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
    EXPECT_EQ(store.GetInt("GameBeaten"), 1);
    EXPECT_FALSE(store.Has("GloomvaultSaveData")) << "a finished game was saved";
    EXPECT_NE(Log().find("An ending has started: the game is not saved"), std::string::npos);
}

// A second, slower finish keeps the better time: the stored time is only
// replaced by a strictly smaller one.
TEST_F(LevelExitsTest, ASlowerFinishKeepsTheStoredBestTime) {
    {
        engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
        store.SetFloat("BestTime", 1.5f);
        store.Flush();
    }
    opts.level = "Level5";
    Script("20 key RightArrow down\n");
    opts.frames = 4000;
    auto j = Run();
    ASSERT_TRUE(Loaded(j, "EndingCredits")) << j.dump();
    engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
    EXPECT_FLOAT_EQ(store.GetFloat("BestTime"), 1.5f);
    EXPECT_EQ(store.GetInt("GameBeaten"), 1);
}

// After the main ending: the credits roll over the game with the credits
// theme (held buttons speed them up), and a press after their end goes back
// to the main menu, whose theme plays again.
TEST_F(LevelExitsTest, TheCreditsRollToTheirEndAndAPressGoesBackToTheMenuAndItsTheme) {
    opts.level = "Level5";
    // Right is held throughout (it is also "any button": the roll runs fast).
    Script("20 key RightArrow down\n");
    opts.frames = 6000;
    int creditsFrame = -1, overFrame = -1;
    std::string theme;
    opts.onFrame = [&](int frame) {
        if (creditsFrame < 0 && engine::SceneManager::Get().GetSceneByName("EndingCredits")) creditsFrame = frame;
        if (creditsFrame >= 0 && frame == creditsFrame + 30)
            if (SoundManager* sm = SoundManager::Existing()) theme = sm->CurrentMusicThemeClip().value_or("");
        if (overFrame < 0)
            if (auto* c = engine::World::Get().FindObjectOfType<CreditsScript>(); c && c->creditsOver) {
                overFrame = frame;
                engine::Runtime::Current()->RequestQuit();
            }
    };
    Run();
    ASSERT_GT(creditsFrame, 0) << "the credits came";
    EXPECT_TRUE(theme == "creditsintro" || theme == "creditsloop") << theme;
    ASSERT_GT(overFrame, creditsFrame) << "the credits rolled to their end";
    // Again, letting go of Right after the end and pressing Return.
    opts.onFrame = nullptr;
    Script("20 key RightArrow down\n" + std::to_string(overFrame + 10) + " key RightArrow up\n" +
           std::to_string(overFrame + 20) + " key Return tap\n");
    opts.frames = overFrame + 120;
    auto back = Run();
    EXPECT_EQ(back["scene"], "MainMenu") << back.dump();
    EXPECT_FALSE(Loaded(back, "EndingCredits"));
    EXPECT_TRUE(back["musicTheme"] == "menuintro" || back["musicTheme"] == "menuloop") << back["musicTheme"];
}

// The bonus mode, from the main menu once it is unlocked, into its warp and
// its own credits.
TEST_F(LevelExitsTest, TheBonusModeLeadsIntoItsEnding) {
    {
        engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
        store.SetInt("BonusUnlocked", 1);
        store.Flush();
    }
    // New game, Mabel's dream, Quit: down once to the bonus mode.
    Script("5 key DownArrow down\n8 key DownArrow up\n12 key Return tap\n200 key RightArrow down\n");
    opts.frames = 3000;
    auto j = Run();
    EXPECT_TRUE(Loaded(j, "EndingCreditsMabelsDream")) << j.dump();
    EXPECT_FALSE(Loaded(j, "Level7"));
    EXPECT_NE(Log().find("Touch Gloomwarp:endimpossible. Game ended"), std::string::npos);
    engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
    EXPECT_FALSE(store.Has("BestTime")) << "the bonus mode keeps no time";
}

// A warp of any other type sends the player back to the entrance level, at
// its first spawner, once the warp text (about 7 s) has come and gone.
TEST_F(LevelExitsTest, AWarpOfNoEndingTypeSendsThePlayerToTheEntrance) {
    opts.level = "Level4";
    Script("20 key RightArrow down\n");
    opts.frames = 900;
    auto j = Run();
    EXPECT_EQ(j["currentLevel"], "Level2") << j.dump();
    EXPECT_FALSE(Loaded(j, "Level4"));
    EXPECT_EQ(j["loadingLevel"], false);
}

// A portal whose destination is no level stays shut: the error names it, the
// player runs on through it and the game can still be paused.
TEST_F(LevelExitsTest, APortalToALevelThatDoesNotExistStaysShut) {
    opts.level = "Level3";
    Script("20 key RightArrow down\n200 key RightArrow up\n260 key Escape tap\n");
    opts.frames = 300;
    auto j = Run();
    EXPECT_EQ(j["currentLevel"], "Level3");
    EXPECT_EQ(j["loadingLevel"], false);
    EXPECT_GT(j["player"]["position"][0].get<float>(), 3.84f) << "through the portal";
    EXPECT_EQ(j["paused"], true) << "pausing is not blocked by a transition that never started";
    EXPECT_NE(Log().find("leads to level 9, which is not a level of the game"), std::string::npos) << Log();
}

// A teleporter (bound by content, here called from the probe) refuses the
// current level and otherwise loads its destination as a portal does, with
// the transition flag set once the load has started.
TEST_F(LevelExitsTest, ATeleporterRefusesTheCurrentLevelAndLoadsAnother) {
    opts.level = "Level3";
    opts.frames = 200;
    bool refused = false, started = false, transition = false, respawnSpawner = false;
    opts.onFrame = [&](int frame) {
        if (frame != 60) return;
        auto* t = engine::GameObject::Create("Teleporter")->AddComponent<DestinationTeleporter>();
        t->destinationLevel = 3;
        refused = !t->TeleportToLevel() && !LevelManager::InLevelTransition;
        t->destinationLevel = 4;
        t->destinationSpawner = 2;
        started = t->TeleportToLevel();
        transition = LevelManager::InLevelTransition;
        if (GameManager* gm = GameManager::Existing()) respawnSpawner = gm->currQuickRespawnerData.lastDestSpawner == 2;
    };
    auto j = Run();
    EXPECT_TRUE(refused);
    EXPECT_NE(Log().find("Cannot teleport to current level."), std::string::npos);
    EXPECT_TRUE(started);
    EXPECT_TRUE(transition);
    EXPECT_TRUE(respawnSpawner);
    EXPECT_EQ(j["currentLevel"], "Level4");
    EXPECT_EQ(j["loadingLevel"], false);
    EXPECT_FALSE(LevelManager::InLevelTransition) << "cleared by the loader";
}

}  // namespace

namespace {

// The map checker loads a level as the game would: with the game's
// components and art, so the prefabs the levels place (portals, warps,
// bubbles) are known. Every level of the game passes it.
TEST(LevelCheck, EveryLevelOfTheGameLoadsWithItsPlacedObjects) {
    for (const char* level : {"Level2", "Level3", "Level4", "Level5", "Level6", "Level7"}) {
        SCOPED_TRACE(level);
        GameOptions opts;
        opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
        opts.checkMap = opts.contentDir + "/levels/" + level + ".tmj";
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(opts, out, err), 0) << out.str() << err.str();
        EXPECT_NE(out.str().find("LevelScript 1"), std::string::npos) << out.str();
    }
}

}  // namespace
