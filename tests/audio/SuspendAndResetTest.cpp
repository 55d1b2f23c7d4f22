// Sound across the application's suspend and focus changes, and the zombies'
// shared tractor-ray hum across level changes and respawns.

#include <gtest/gtest.h>

#include <functional>

#include "AudioFixture.hpp"
#include "audio/EffectSoundSource.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/physics/Collider2D.hpp"
#include "objects/Zombies.hpp"
#include "player/PlayerController.hpp"

namespace {

using SuspendTest = AudioFixture;

struct Hold {
    const char* what;
    void (*hold)(engine::Runtime&);
    void (*release)(engine::Runtime&);
};
const Hold kHolds[] = {
    {"suspend", [](engine::Runtime& rt) { rt.SendApplicationPause(true); },
     [](engine::Runtime& rt) { rt.SendApplicationPause(false); }},
    {"focus lost", [](engine::Runtime& rt) { rt.SendApplicationFocus(false); },
     [](engine::Runtime& rt) { rt.SendApplicationFocus(true); }},
};

// The intro's hand-over to its loop is scheduled on the audio side, so a
// held mixer holds it too: nothing moves on while the game is away.
TEST_F(SuspendTest, SuspendOrALostFocusHoldsEverySoundAndComingBackGoesOnWhereItWas) {
    for (const Hold& h : kHolds) {
        SCOPED_TRACE(h.what);
        audio.ClearHistory();
        sm->PlayMusicTheme("Sounds/Level/aintro", "Sounds/Level/aloop");  // a 0.5 s intro
        EffectSoundSource* hum = sm->PlayAndLoop("Sounds/SFX/hum", 1.f);
        ASSERT_NE(hum, nullptr);
        Run(0.2);
        h.hold(rt);
        EXPECT_TRUE(sm->Suspended());
        EXPECT_TRUE(audio.pausedAll());
        Run(1.0);
        EXPECT_TRUE(Plays("aloop").empty()) << "the intro was held, its loop not reached";
        ASSERT_EQ(Plays("aintro").size(), 1u);
        EXPECT_LT(Plays("aintro")[0].stop, 0);
        h.release(rt);
        EXPECT_FALSE(sm->Suspended());
        EXPECT_FALSE(audio.pausedAll());
        EXPECT_TRUE(Channel().isPlaying()) << "not restarted, not left paused";
        EXPECT_TRUE(hum->IsPlaying());
        Run(0.5);
        ASSERT_EQ(Plays("aloop").size(), 1u) << "the intro's last 0.3 s played, then its loop";
        EXPECT_NEAR(Plays("aintro")[0].stop - Plays("aintro")[0].start, 1.5, 0.05)
            << "0.5 s of intro around 1 s held";
        EXPECT_EQ(Plays("hum").size(), 1u) << "the hum went on, it did not start again";
        sm->StopSound(hum);
        sm->StopMusicTheme();
    }
}

// Suspend and a lost focus hold together: coming back from one while the
// other still holds keeps the silence; what the game paused stays paused.
TEST_F(SuspendTest, BothHoldsMustEndAndTheGamesOwnPauseOutlastsThem) {
    sm->PlayMusicTheme("Sounds/Level/boss");
    Run(0.1);
    sm->PauseAll();  // the pause menu
    rt.SendApplicationPause(true);
    rt.SendApplicationFocus(false);
    rt.SendApplicationPause(false);
    EXPECT_TRUE(audio.pausedAll()) << "the window is still out of focus";
    rt.SendApplicationFocus(true);
    EXPECT_FALSE(audio.pausedAll());
    EXPECT_TRUE(Channel().isPaused()) << "the pause menu's hold is the game's own";
    sm->UnpauseAll();
    EXPECT_TRUE(Channel().isPlaying());
}

class TractorHumTest : public AudioFixture {
protected:
    TractorHumTest() {
        gm = engine::GameObject::Create("GameManager")->AddComponent<GameManager>();
        rt.RunFrame();
    }
    GameManager* gm = nullptr;
};

// Zombies that went away without leaving their ray (unloaded with their
// level, put back at their places) leave nothing humming behind.
TEST_F(TractorHumTest, ALevelChangeOrARespawnEndsTheCountAndTheSharedHum) {
    struct Event {
        const char* what;
        std::function<void()> raise;
    } events[] = {
        {"level change", [] { LevelManager::OnWillChangeLevel.Raise(); }},
        {"respawn", [] { PlayerController::OnPlayerRespawn.Raise(); }},
    };
    for (const Event& e : events) {
        SCOPED_TRACE(e.what);
        audio.ClearHistory();
        gm->ZombieInTractorCount = 2;
        gm->ZombieTractorRaySource = sm->PlayAndLoop("Sounds/SFX/hum", 1.f);
        EffectSoundSource* hum = gm->ZombieTractorRaySource.Get();
        ASSERT_NE(hum, nullptr);
        EffectSoundSource* jetpack = sm->PlayAndLoop("Sounds/SFX/ping", 1.f);  // someone else's loop
        ASSERT_NE(jetpack, nullptr);
        Run(0.1);
        e.raise();
        EXPECT_EQ(gm->ZombieInTractorCount, 0);
        EXPECT_FALSE(gm->ZombieTractorRaySource);
        EXPECT_FALSE(hum->gameObject()->activeSelf()) << "the hum's source went back to the pool";
        Run(0.1);
        ASSERT_EQ(Plays("hum").size(), 1u);
        EXPECT_GE(Plays("hum")[0].stop, 0) << "the hum stopped";
        EXPECT_TRUE(jetpack->IsPlaying()) << "other loops play on";
        sm->StopSound(jetpack);
    }
}

/// A zombie the test can put in a ray without a physics world.
class RayZombie : public ZombieBehaviour {
public:
    using ZombieBehaviour::EnterTractorRay;
};

// A respawn keeps what the zombies still standing in a ray hold (their
// count, the hum) and forgets the rest; a level change forgets everything.
TEST_F(TractorHumTest, ARespawnKeepsTheZombiesStillInARayAndALevelChangeKeepsNone) {
    engine::GameObject* ray = engine::GameObject::Create("Ray");
    ray->SetTag("TractorRay");
    engine::Collider2D* rayBox = ray->AddComponent<engine::BoxCollider2D>();
    auto* zombie = engine::GameObject::Create("Zombie")->AddComponent<RayZombie>();
    zombie->tractorRayClip = "Sounds/SFX/hum";
    rt.RunFrame();  // its first frame
    zombie->EnterTractorRay(*rayBox);
    ASSERT_TRUE(zombie->InTractorRay());
    ASSERT_EQ(gm->ZombieInTractorCount, 1);
    EffectSoundSource* hum = gm->ZombieTractorRaySource.Get();
    ASSERT_NE(hum, nullptr);
    gm->ZombieInTractorCount = 3;  // two more that went away without leaving
    PlayerController::OnPlayerRespawn.Raise();
    EXPECT_EQ(gm->ZombieInTractorCount, 1);
    EXPECT_EQ(gm->ZombieTractorRaySource.Get(), hum);
    EXPECT_TRUE(hum->IsPlaying());
    LevelManager::OnWillChangeLevel.Raise();
    EXPECT_EQ(gm->ZombieInTractorCount, 0);
    EXPECT_FALSE(gm->ZombieTractorRaySource);
    EXPECT_FALSE(hum->gameObject()->activeSelf());
}

}  // namespace
