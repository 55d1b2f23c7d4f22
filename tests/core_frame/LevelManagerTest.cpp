/*
 * Runs level changes from the main menu, between levels, back to the menu and from a level opened
 * directly. A load does its first stage inside LoadLevel and finishes over later frames, so tests
 * start it, wait for isLoadingLevel to clear and then look at scenes, events and recorded calls.
 * The order of a load is checked through two lists, one of raised events and one of manager calls.
 * Refused loads are told by their log lines and by the running level staying as it was.
 */
#include "FrameFixture.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/tween/TweenManager.hpp"
#include "player/input/GeneralControlActions.hpp"

namespace {

class LevelManagerTest : public FrameFixture {
protected:
    // The level manager comes with the application object in the MainMenu scene, so that scene is
    // loaded first. Handlers are connected and records cleared only afterwards, which leaves just
    // the load under test in the lists.
    void SetUp() override {
        AddStandardScenes();
        ASSERT_TRUE(sm.LoadSceneNow("MainMenu", engine::LoadSceneMode::Single));
        rt.RunFrame();
        lm = LevelManager::instance();
        ASSERT_NE(lm, nullptr);
        events.clear();
        willChange = LevelManager::OnWillChangeLevel.Connect([this] { events.push_back("OnWillChangeLevel"); });
        loaded = LevelManager::OnLevelLoaded.Connect([this] { events.push_back("OnLevelLoaded"); });
        StandIns::Clear();
    }
    // Can be called right after LoadLevel, because the flag is already set when that call returns.
    // If no load is running it returns without a frame.
    void WaitLoaded() {
        RunUntil([this] { return !lm->isLoadingLevel; });
    }
    LevelManager* lm = nullptr;
    std::vector<std::string> events;
    engine::Connection willChange, loaded;
};

TEST_F(LevelManagerTest, NewGameRunsTheSequenceInOrder) {
    lm->LoadLevel("Level2", true, true, 1);
    EXPECT_TRUE(lm->isLoadingLevel) << "the first stage runs inside the call";
    EXPECT_EQ(events, (std::vector<std::string>{"OnWillChangeLevel"}));
    WaitLoaded();
    EXPECT_EQ(events, (std::vector<std::string>{"OnWillChangeLevel", "OnLevelLoaded"}));
    EXPECT_TRUE(lm->isCommonLoaded);
    EXPECT_EQ(lm->currLevelName, "Level2");
    EXPECT_EQ(sm.GetActiveScene()->name(), "Level2");
    EXPECT_EQ(sm.GetSceneByName("MainMenu"), nullptr);
    EXPECT_NE(engine::GameObject::Find("Layout/ThingLevel2"), nullptr) << "the layout was activated";
    // The list is compared whole. The pause for loading brings no PauseAll and no pause menu, the
    // intro is shown before the pseudo save is reset, and the player is placed before sound
    // resumes.
    EXPECT_EQ(StandIns::Calls(), (std::vector<std::string>{
                                     "Vibration.StopVibration",  // the load pauses the game (time running)
                                     "InteractionsManager.levelEntities",
                                     "UIManager.ShowIntroZerada",
                                     "InteractionsManager.ResetPseudoSave",
                                     "InteractionsManager.SetPlayerStartingPosition(1)",
                                     "SoundManager.UnpauseAll",
                                 }));
    GameManager* gm = GameManager::instance();
    ASSERT_NE(gm, nullptr);
    EXPECT_FALSE(gm->paused) << "the level's ready step unpaused the game";
    EXPECT_TRUE(LogHas("LevelManager - [DEBUG] - isLoadingLevel true"));
    EXPECT_TRUE(LogHas("LevelManager - [DEBUG] - isLoadingLevel false"));
}

// However the game came to a level (and whatever shook before), the level's
// camera shakes draw from the same seed: it plays the same from its entry.
TEST_F(LevelManagerTest, EveryLevelsShakesStartFromTheSameSeed) {
    engine::TweenManager* tweens = engine::TweenManager::Current();
    ASSERT_NE(tweens, nullptr);
    std::vector<uint32_t> seeds;
    for (const char* level : {"Level2", "Level3"}) {
        // Each round starts from a different state, 0x1234 and then 0x1235, so equal results can
        // only come from the load setting the seed.
        tweens->SetSeedState(0x1234u + static_cast<uint32_t>(seeds.size()));
        // seeds is empty only in the first round: Level2 is entered as a new game from the menu,
        // Level3 as a change from a running level.
        ASSERT_TRUE(lm->LoadLevel(level, seeds.empty(), seeds.empty(), 1));
        WaitLoaded();
        seeds.push_back(tweens->SeedState());
    }
    EXPECT_EQ(seeds[0], LevelManager::kLevelShakeSeed);
    EXPECT_EQ(seeds[1], LevelManager::kLevelShakeSeed);
}

TEST_F(LevelManagerTest, ContinueAppliesTheSaveAndBonusLevelAppliesNothing) {
    // With -1 as starting position the player is not placed; the save is applied instead. No
    // record was stored, hence "none" in the recorded call.
    lm->LoadLevel("Level3", true, false, -1);
    WaitLoaded();
    EXPECT_TRUE(StandIns::Called("InteractionsManager.ProcessLoadedSaveData(none)"));
    EXPECT_TRUE(StandIns::Called("InteractionsManager.PseudoLoad"));
    EXPECT_FALSE(StandIns::Called("InteractionsManager.SetPlayerStartingPosition(-1)"));
    // The first load recorded PseudoLoad, so the records are emptied before checking that the
    // second does not call it.
    StandIns::Clear();
    lm->LoadLevel("Level7", false, false, 2);
    WaitLoaded();
    EXPECT_FALSE(StandIns::Called("InteractionsManager.PseudoLoad"));
    EXPECT_FALSE(StandIns::Called("InteractionsManager.ResetPseudoSave"));
    EXPECT_TRUE(StandIns::Called("InteractionsManager.SetPlayerStartingPosition(2)"));
    EXPECT_EQ(sm.GetSceneByName("Level3"), nullptr) << "the old level was unloaded";
}

TEST_F(LevelManagerTest, UpAndDownHeldSkipsTheIntroButStillResets) {
    input.QueueKey(engine::Key::UpArrow, true);
    input.QueueKey(engine::Key::DownArrow, true);
    // The input system takes up the queued keys in this frame, so they count as held when the load
    // starts. No release is queued, so they stay held.
    rt.RunFrame();
    lm->LoadLevel("Level2", true, true, 1);
    WaitLoaded();
    EXPECT_FALSE(StandIns::Called("UIManager.ShowIntroZerada"));
    EXPECT_TRUE(StandIns::Called("InteractionsManager.ResetPseudoSave"));
}

TEST_F(LevelManagerTest, ByNumberLoadsTheLevelOfThatNumberOnly) {
    // "2" is in Level2, Level12 and Level22, in table order; the number is the
    // one the name ends in.
    struct Case {
        int number;
        const char* level;
    } cases[] = {{12, "Level12"}, {2, "Level2"}, {22, "Level22"}};
    // Loading 2 must not stop at Level12 or Level22, though both names end in that digit:
    // LevelNumber gives 12 and 22 for them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_TRUE(lm->LoadLevel(c.number, false, true, 1));
        WaitLoaded();
        EXPECT_EQ(lm->currLevelName, c.level);
        // If a number matched several names and each started a load, the second would be refused
        // and leave this line.
        EXPECT_EQ(LogCount("Something called LoadLevel, while already loading level"), 0);
    }
    EXPECT_EQ(LevelManager::LevelNumber("Level22"), 22);
    // A name without a number at its end gives -1.
    EXPECT_EQ(LevelManager::LevelNumber("MainMenu"), -1);
    capture.Clear();
    EXPECT_FALSE(lm->LoadLevel(99, false, false, 1));
    // Leaves time for a wrongly started load to change the level before the checks.
    rt.RunFrames(3);
    EXPECT_EQ(lm->currLevelName, "Level22") << "a number no level holds loads nothing";
    EXPECT_EQ(LogCount("[ERROR]"), 0);
}

TEST_F(LevelManagerTest, OverlappingLoadIsRefusedAndTheRunningOneFinishes) {
    lm->LoadLevel("Level2", true, true, 1);
    // No frame has run since the first call, yet it is refused: the first stage has already set
    // the flag. The request is dropped, not queued, so Level2 is still the level at the end.
    lm->LoadLevel("Level3", false, true, 1);
    EXPECT_EQ(LogCount("Something called LoadLevel, while already loading level"), 1);
    WaitLoaded();
    EXPECT_EQ(lm->currLevelName, "Level2");
}

TEST_F(LevelManagerTest, ANameThatIsNoLevelKeepsTheRunningLevel) {
    lm->LoadLevel("Level2", true, true, 1);
    WaitLoaded();
    // No scene at all, and scenes that exist but are not in the level table.
    for (const char* name : {"Level99", "MainMenu", "Common"}) {
        SCOPED_TRACE(name);
        // Log and events are emptied for each name; otherwise the "staying in" line of the
        // previous round would satisfy this one.
        capture.Clear();
        events.clear();
        lm->LoadLevel(name, false, false, 1);
        EXPECT_FALSE(lm->isLoadingLevel);
        EXPECT_TRUE(LogHas(std::string("There is no level named \"") + name + "\"")) << capture.Dump();
        EXPECT_TRUE(LogHas("staying in \"Level2\""));
        // A level change that had begun would raise its event or unload Level2 within these
        // frames.
        rt.RunFrames(5);
        EXPECT_TRUE(events.empty()) << "no level change began";
        EXPECT_NE(sm.GetSceneByName("Level2"), nullptr);
        EXPECT_EQ(sm.GetSceneByName("MainMenu"), nullptr);
        EXPECT_EQ(lm->currLevelName, "Level2");
        EXPECT_EQ(sm.GetActiveScene()->name(), "Level2");
    }
}

TEST_F(LevelManagerTest, ReturnToMainMenuKeepsOneApplicationAndResetsPoolNotRecreates) {
    lm->LoadLevel("Level2", true, true, 1);
    WaitLoaded();
    ApplicationManager* app = ApplicationManager::instance();
    StandIns::Clear();
    lm->LoadMainMenu();
    // The events of the Level2 load are still in the list, so the last entry is looked at only
    // once the MainMenu scene, which that load had removed, is present again.
    RunUntil([this] { return sm.GetSceneByName("MainMenu") != nullptr && !events.empty() && events.back() == "OnLevelLoaded"; });
    // The menu scene brings its own application object. This frame lets the surplus one finish
    // destroying itself before they are counted.
    rt.RunFrame();
    std::vector<ApplicationManager*> apps;
    rt.world().FindObjectsOfType<ApplicationManager>(apps);
    EXPECT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0], app);
    EXPECT_EQ(GameManager::instance(), nullptr) << "the common scene went with the level";
    EXPECT_TRUE(StandIns::Called("SoundManager.StopMusicTheme"));
    EXPECT_TRUE(StandIns::Called("SaveLoad.Load")) << "Init ran again";
    EXPECT_TRUE(StandIns::Called("PoolSystem.ResetPool(SoundPool)")) << "the pool is reset, not made again";
    std::vector<engine::GameObject*> pools;
    // Walks every object in the world, so a second pool would be found wherever it had been
    // created.
    for (engine::GameObject* g : rt.world().objects())
        if (g->name() == "SoundPool") pools.push_back(g);
    EXPECT_EQ(pools.size(), 1u);
    // Must be false again, or the next load would take the common scene as present and the game
    // would have no GameManager.
    EXPECT_FALSE(lm->isCommonLoaded);
    // The next game loads the common scene again.
    lm->LoadLevel("Level2", true, true, 1);
    WaitLoaded();
    EXPECT_NE(GameManager::instance(), nullptr);
}

class DirectLevelTest : public FrameFixture {};

TEST_F(DirectLevelTest, ALevelOpenedDirectlyStartsTheGameWithoutPlacingThePlayer) {
    AddStandardScenes();
    StandIns::Clear();
    ASSERT_TRUE(sm.LoadSceneNow("Level4", engine::LoadSceneMode::Single));
    // A level scene holds no application object of its own; its LevelScript names the prefab to
    // make one from.
    ASSERT_NE(ApplicationManager::Existing(), nullptr) << "the level made the application object";
    for (int i = 0; i < 20; ++i) rt.RunFrame();
    ASSERT_NE(sm.GetSceneByName("Common"), nullptr);
    EXPECT_NE(engine::GameObject::Find("Layout/ThingLevel4"), nullptr);
    EXPECT_TRUE(StandIns::Called("InteractionsManager.levelEntities"));
    // Neither a starting position nor a save is applied, so the player stays where the scenes put
    // it.
    EXPECT_EQ(StandIns::Count("InteractionsManager.SetPlayerStartingPosition(1)"), 0);
    EXPECT_FALSE(StandIns::Called("InteractionsManager.PseudoLoad"));
}

}  // namespace
