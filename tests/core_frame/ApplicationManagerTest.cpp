/*
 * Checks how the application object turns a stored record into the level to open, applies
 * first-run defaults, starts a new game and resets. Calls to the sound, save and language managers
 * land in StandIns as text, so the tests compare strings, and their order where it matters.
 * Settings go through the Prefs store that the fixture makes anew for each test. StandIns::Clear
 * comes just before the action under test wherever the setup itself records calls.
 */
#include "FrameFixture.hpp"
#include "engine/render/Display.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/store/SettingsStore.hpp"
#include "engine/tween/Tweens.hpp"

namespace {

// Builds a record with one level entry, stored under cur. The player position (1,1) differs from
// every respawn position the tests pass, and haltX is set only in the respawner's camera state, so
// a copied value can be told from one left alone.
SaveData RecordWithRespawner(const std::string& cur, const std::string& respawnLevel, SerializableV2 pos) {
    SaveData d;
    d.currLevel = cur;
    PerLevelSaveData lvl;
    lvl.playerPosition = {1, 1};
    lvl.lastQuickRespawner.currentRespawnPos = pos;
    lvl.lastQuickRespawner.cameraState.haltX = true;
    lvl.lastQuickRespawner.levelName = respawnLevel;
    d.perLevelSaveDataDictionary = PerLevelSaveDataDictionary{{cur, lvl}};
    return d;
}

class ApplicationManagerTest : public FrameFixture {};

TEST_F(ApplicationManagerTest, QuickRespawnerRuleTable) {
    // A position of (0,0) counts as no respawner: the entry keeps (1,1) and haltX stays false.
    // Otherwise position and camera state are copied into the entry, and a non-empty level name
    // replaces currLevel while an empty one keeps Level3.
    struct Case {
        const char* respawnLevel;
        SerializableV2 pos;
        const char* wantLevel;
        SerializableV2 wantPos;
        bool wantHalt;
    } cases[] = {
        {"Level3", {0, 0}, "Level3", {1, 1}, false},  // never touched: left as stored
        {"Level3", {5, 6}, "Level3", {5, 6}, true},
        {"Level4", {5, 6}, "Level4", {5, 6}, true},   // respawner of another level moves the game there
        {"", {5, 6}, "Level3", {5, 6}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.respawnLevel);
        SaveData d = RecordWithRespawner("Level3", c.respawnLevel, c.pos);
        ApplicationManager::ApplyQuickRespawner(d);
        EXPECT_EQ(*d.currLevel, c.wantLevel);
        // The entry is read under Level3 even in the row that moves the game to Level4: the
        // position goes into the entry of the level the record started with.
        const auto& lvl = d.perLevelSaveDataDictionary->at("Level3");
        EXPECT_EQ(lvl.playerPosition, c.wantPos);
        EXPECT_EQ(lvl.currCameraState.haltX, c.wantHalt);
    }
}

TEST_F(ApplicationManagerTest, TheSecondLookAtTheSaveKeepsTheFirstLooksLevel) {
    auto* app = engine::GameObject::Create("App")->AddComponent<ApplicationManager>();
    SaveData d = RecordWithRespawner("Level3", "Level5", {2, 2});
    app->OnSaveDataLoaded(&d);
    ASSERT_TRUE(app->SaveData);
    EXPECT_EQ(*app->SaveData->currLevel, "Level5");
    app->OnSaveDataLoaded(&d);  // the main menu looks again at the same stored record
    EXPECT_EQ(*app->SaveData->currLevel, "Level5");
    app->OnSaveDataLoaded(nullptr);
    ASSERT_TRUE(app->SaveData) << "a record delivered as none leaves the previous one";
}

TEST_F(ApplicationManagerTest, FirstRunDefaultsOnceAndInitOrder) {
    auto* app = engine::GameObject::Create("App")->AddComponent<ApplicationManager>();
    EXPECT_TRUE(Prefs::Store().Has("FirstRun"));
    // The sound manager gets a quarter of the stored volume: 1 gives 0.25 here, and 0.5 gives
    // 0.125 after the second Init.
    EXPECT_EQ(GameSettings::InternalMusicVolume(), 1.f);
    EXPECT_TRUE(StandIns::Called("SoundManager.SetMusicVolume(0.25,false)"));
    auto calls = StandIns::Calls();
    // Gives the index of the first call equal to s, or the number of calls if there is none.
    auto pos = [&](const std::string& s) { return std::find(calls.begin(), calls.end(), s) - calls.begin(); };
    EXPECT_LT(pos("SaveLoad.Load"), pos("LocalizationManager.ResetLanguage"));
    EXPECT_EQ(engine::Display::targetFrameRate(), 60);
    ASSERT_NE(app->Input(), nullptr);
    Prefs::Store().SetFloat("MusicVolume", 0.5f);
    StandIns::Clear();
    app->Init();
    EXPECT_EQ(GameSettings::InternalMusicVolume(), 0.5f) << "defaults are not applied twice";
    EXPECT_TRUE(StandIns::Called("SoundManager.SetMusicVolume(0.125,false)"));
}

TEST_F(ApplicationManagerTest, StartNewGameDeletesTheStoredGameThenLoadsLevel2) {
    AddStandardScenes();
    ASSERT_TRUE(sm.LoadSceneNow("MainMenu", engine::LoadSceneMode::Single));
    ApplicationManager* app = ApplicationManager::instance();
    ASSERT_NE(app, nullptr);
    // Loading the menu has already recorded calls; without this, front() would not be the first
    // call of StartNewGame.
    StandIns::Clear();
    app->StartNewGame();
    ASSERT_FALSE(StandIns::Calls().empty());
    EXPECT_EQ(StandIns::Calls().front(), "SaveLoad.Save(none)");
    RunUntil([] { return LevelManager::instance() && !LevelManager::instance()->isLoadingLevel &&
                         LevelManager::instance()->currLevelName == "Level2"; });
}

TEST_F(ApplicationManagerTest, ResetClearsHackForceFixedAndKillsRunningTweens) {
    auto* app = engine::GameObject::Create("App")->AddComponent<ApplicationManager>();
    ApplicationManager::SetHackForceFixed(true);
    float value = 0.f;
    engine::tween::FloatTo([&] { return value; }, [&](float v) { value = v; }, 10.f, 1.f);
    // Six frames at 60 a second are 0.1 s, enough for the value to leave 0 while the tween is
    // still running.
    rt.RunFrames(6);
    float before = value;
    EXPECT_GT(before, 0.f);
    app->Reset();
    rt.RunFrames(6);
    EXPECT_EQ(value, before) << "the tween was killed";
    EXPECT_FALSE(ApplicationManager::HackForceFixed());
    EXPECT_TRUE(StandIns::Called("SoundManager.StopAllRoutines"));
}

}  // namespace
