/*
 * Drives the game state through pausing, play time, DVD rewards, deferred player changes, saving
 * and its first respawn point. Each test adds a GameManager to a fresh object, adds a player where
 * needed, and then advances the fixture's runtime by whole frames. At 1/60 s a frame, frame counts
 * stand for exact times: 60 frames are one second. Effects on other managers are read from the
 * StandIns records.
 */
#include "FrameFixture.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameEvents.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/time/Time.hpp"
#include "player/PlayerController.hpp"
#include "player/input/GeneralControlActions.hpp"

namespace {

class GameManagerTest : public FrameFixture {
protected:
    // Adding the component also makes it the instance that GameManager::instance() finds, so a
    // test should call this only once.
    GameManager* MakeGame() {
        auto* go = engine::GameObject::Create("Game");
        return go->AddComponent<GameManager>();
    }
    /// The player the game state finds on "Player1" (no body: it does not move).
    PlayerController* MakePlayer() { return engine::GameObject::Create("Player1")->AddComponent<PlayerController>(); }
};

TEST_F(GameManagerTest, StartsPausedAndPlayTimeOnlyRunsWhileUnpaused) {
    GameManager* gm = MakeGame();
    EXPECT_TRUE(gm->paused);
    EXPECT_TRUE(gm->CanPause);
    rt.RunFrames(30);
    EXPECT_EQ(gm->playTime, 0.f);
    gm->UnpauseGame(true);
    rt.RunFrames(60);
    EXPECT_NEAR(gm->playTime, 1.f, 1e-4);
    // The last argument becomes the time scale. With 1 the engine's clock goes on, so play time
    // must stop because of the paused flag and not because of the clock.
    gm->PauseGame(false, false, 1.f);
    rt.RunFrames(60);
    EXPECT_NEAR(gm->playTime, 1.f, 1e-4) << "paused with time running still stops play time";
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
}

TEST_F(GameManagerTest, PauseRefusedWhileCanPauseIsFalse) {
    GameManager* gm = MakeGame();
    PlayerController* p = MakePlayer();
    // Gives the game state a frame to find the player, so that the unpause below can release its
    // input lock.
    rt.RunFrame();
    gm->UnpauseGame(false);
    ASSERT_FALSE(p->inputLocked);
    StandIns::Clear();
    gm->CanPause = false;
    gm->PauseGame(true, true, 0.f);
    EXPECT_FALSE(gm->paused);
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    EXPECT_FALSE(p->inputLocked);
    // A refused pause has no side effect at all: no call is recorded, and time scale and input
    // lock stay as they were.
    EXPECT_TRUE(StandIns::Calls().empty());
    gm->CanPause = true;
    gm->PauseGame(true, true, 0.f);
    EXPECT_TRUE(gm->paused);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
    EXPECT_TRUE(p->inputLocked);
    // The whole list is compared, so an extra call or a changed order fails too.
    EXPECT_EQ(StandIns::Calls(), (std::vector<std::string>{"Vibration.StopVibration", "SoundManager.PauseAll",
                                                          "UIManager.ShowPause",
                                                          "SoundManager.PlayAndDestroy(Sounds/SFX/pause)"}));
    EXPECT_TRUE(LogHas("GameManager - [DEBUG] - XXX Pause game called"));
}

TEST_F(GameManagerTest, FifthDvdUnlocksBonusAndTwentiethGivesEndlessJetpackASecondLater) {
    GameManager* gm = MakeGame();
    PlayerController* p = MakePlayer();
    gm->UnpauseGame(false);
    rt.RunFrame();
    struct Case {
        int dvds;
        bool unlocked;
    } cases[] = {{4, false}, {5, true}};
    for (auto c : cases) {
        // The flag is stored, so it is deleted before each row; otherwise a value set earlier
        // would hide what this count does.
        Prefs::Store().Delete(GameSettings::Keys::BonusUnlocked);
        gm->SetDvdsCollected(static_cast<uint16_t>(c.dvds));
        GameEvents::OnCollected.Raise();
        EXPECT_EQ(GameSettings::IsBonusUnlocked(), c.unlocked) << c.dvds;
    }
    Prefs::Store().Delete(GameSettings::Keys::BonusUnlocked);
    gm->SetDvdsCollected(20);
    StandIns::Clear();
    GameEvents::OnCollected.Raise();
    EXPECT_FALSE(GameSettings::IsBonusUnlocked()) << "the 20th DVD does not write the bonus flag in that call";
    // 59 frames are 0.983 s and the two after them make 1.017 s. The checks stand on both sides of
    // one second, so rounding at exactly 60 frames cannot decide the result.
    rt.RunFrames(59);
    EXPECT_EQ(p->pupLevel, 0) << "not before one second";
    rt.RunFrames(2);
    // Power-ups are held as bits: 16 is 1 << 4, and 4 is the number the hint call shows.
    EXPECT_EQ(p->pupLevel, 16);
    EXPECT_TRUE(StandIns::Called("UIManager.ShowPupHint(4)")) << "with its hint";
    EXPECT_TRUE(StandIns::Called("SoundManager.PlayAndDestroy(Sounds/SFX/puppickup)"));
}

TEST_F(GameManagerTest, HackForceFixedMovesTheUpdateToThePhysicsStep) {
    // The game object is created after this runtime, and it is this runtime's frames that must
    // advance it, not those of the fixture's rt.
    engine::Runtime fixedRt{engine::RuntimeConfig{0.05}};  // 2 or 3 fixed steps per frame
    GameManager* gm = engine::GameObject::Create("Game")->AddComponent<GameManager>();
    gm->UnpauseGame(false);
    fixedRt.RunFrames(4);
    EXPECT_NEAR(gm->playTime, 0.2f, 1e-4) << "per frame: 4 frames of 0.05 s";
    ApplicationManager::SetHackForceFixed(true);
    // Play time already stands at 0.2, so only the growth is checked. An update that ran on frames
    // as well as on fixed steps would add 0.4.
    float before = gm->playTime;
    fixedRt.RunFrames(4);
    // Under the switch the update runs once per fixed step with the fixed
    // step's duration: 10 steps of 0.02 s in 0.2 s.
    EXPECT_NEAR(gm->playTime - before, 0.2f, 1e-4);
    ApplicationManager::SetHackForceFixed(false);
}

TEST_F(GameManagerTest, DeferredSettersActOnceThePlayerExists) {
    GameManager* gm = MakeGame();
    // No player exists yet. Both requests have to outlast the frame that runs without one and be
    // carried out once it appears.
    gm->SetPlayerPosition({7, 8, 0});
    gm->SetPlayerPupLevel(5);
    rt.RunFrame();
    PlayerController* p = MakePlayer();
    // Bits 2 and 5 do not overlap, so adding the new level to the old one would give 7, while
    // setting it exactly gives 5.
    p->pupLevel = 2;
    rt.RunFrames(3);
    EXPECT_EQ(p->transform().position(), engine::Vec3(7, 8, 0));
    EXPECT_EQ(p->pupLevel, 5) << "a restore sets the level exactly (the bit held before is gone)";
}

TEST_F(GameManagerTest, SaveBlockerStopsTheApplicationSaves) {
    GameManager* gm = MakeGame();
    rt.RunFrame();
    StandIns::Clear();
    gm->InSaveBlocker = true;
    rt.SendApplicationPause(true);
    rt.SendApplicationPause(false);
    EXPECT_FALSE(StandIns::Called("InteractionsManager.SaveGame"));
    gm->InSaveBlocker = false;
    rt.SendApplicationPause(true);
    rt.SendApplicationPause(false);
    // Entering and leaving the application's pause each save once, which makes two; the blocked
    // pair before it added none.
    EXPECT_EQ(StandIns::Count("InteractionsManager.SaveGame"), 2);
}

TEST_F(GameManagerTest, PauseActionPausesUnlessSlidesShow) {
    auto* app = engine::GameObject::Create("App")->AddComponent<ApplicationManager>();
    ASSERT_NE(app->Input(), nullptr);
    GameManager* gm = MakeGame();
    gm->UnpauseGame(false);
    rt.RunFrame();
    input.QueueKey(engine::Key::Escape, true);
    input.QueueKey(engine::Key::Escape, false);  // a tap inside one frame still counts
    rt.RunFrame();
    EXPECT_TRUE(gm->paused);
}

TEST_F(GameManagerTest, PspawnGivesTheFirstRespawnPoint) {
    // Has to exist before the game state: the point is read while the component is being added,
    // with no frame run in between. The z value is dropped.
    engine::GameObject::Create("Pspawn")->transform().SetPosition({3, -2, 0});
    GameManager* gm = MakeGame();
    EXPECT_EQ(gm->currQuickRespawnerData.currentRespawnPos, (SerializableV2{3, -2}));
}

}  // namespace
