/*
 * Checks the area sound triggers by calling OnTrigger directly with a player or zombie collider,
 * so no physics step is needed. The sound manager and pool of AudioFixture answer the calls.
 * Results are read from the play records of the silent backend, the trigger's fx handle and the
 * layer of its object. A level change is played out by raising LevelManager::OnWillChangeLevel by
 * hand.
 */
#include <gtest/gtest.h>

#include "AudioFixture.hpp"
#include "audio/AreaSoundTriggers.hpp"
#include "audio/EffectSoundSource.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Layers.hpp"
#include "engine/physics/Collider2D.hpp"

namespace {

class AreaSoundTriggerTest : public AudioFixture {
protected:
    // The base constructor has already built the runtime and run one frame, so these objects join
    // that world. The two colliders are of the same type and differ only in the name and tag of
    // their objects.
    AreaSoundTriggerTest() {
        auto* p = engine::GameObject::Create("Player1");
        p->SetTag("Player");
        player = p->AddComponent<engine::BoxCollider2D>();
        auto* z = engine::GameObject::Create("Zombie");
        z->SetTag("Zombie");
        zombie = z->AddComponent<engine::BoxCollider2D>();
    }
    template <class T>
    T* Trigger(const std::string& name) {
        return engine::GameObject::Create(name)->AddComponent<T>();
    }
    engine::BoxCollider2D* player = nullptr;
    engine::BoxCollider2D* zombie = nullptr;
};

TEST_F(AreaSoundTriggerTest, AnAmbienceStartsOnceForThePlayerOnly) {
    auto* t = Trigger<LoopAreaSoundTrigger>("Cave");
    t->loop = "Sounds/SFX/hum";
    t->volume = 0.5f;
    // The zombie enters first, while fx is still empty; after the player's entry a filled handle
    // would not tell who had started the hum.
    t->OnTrigger(*zombie);
    EXPECT_EQ(t->fx.Get(), nullptr) << "only the player sets it off";
    t->OnTrigger(*player);
    t->OnTrigger(*player);
    Run(0.1);
    ASSERT_EQ(Plays("hum").size(), 1u);
    EXPECT_FLOAT_EQ(Plays("hum")[0].volume, 0.5f * sm->sfxVolume);
    EXPECT_NE(t->fx.Get(), nullptr);
}

TEST_F(AreaSoundTriggerTest, AnAmbienceStopsOnALevelChangeEvenWhenItsTriggerIsGone) {
    auto* t = Trigger<LoopAreaSoundTrigger>("Cave");
    t->loop = "Sounds/SFX/hum";
    t->destroyOnTrigger = true;
    t->OnTrigger(*player);
    Run(0.1);
    EXPECT_EQ(engine::GameObject::Find("Cave"), nullptr) << "destroyed after firing";
    LevelManager::OnWillChangeLevel.Raise();
    Run(0.1);
    ASSERT_EQ(Plays("hum").size(), 1u);
    // The fixture's own frame and the five run above put the event at 0.12 s; the tolerance is
    // just over one 0.02 s frame.
    EXPECT_NEAR(Plays("hum")[0].stop, 0.12, 0.021);
}

// The stop on a level change never reaches a source the pool has handed
// to someone else since.
TEST_F(AreaSoundTriggerTest, TheLevelChangeStopsOnlyTheAmbienceStillPlaying) {
    auto* t = Trigger<LoopAreaSoundTrigger>("Cave");
    t->loop = "Sounds/SFX/hum";
    t->OnTrigger(*player);
    EffectSoundSource* fx = t->fx.Get();
    sm->StopSound(fx);
    EffectSoundSource* jetpack = nullptr;
    // The count is read once because a request may lengthen the list. The loop asks until the pool
    // hands the freed source out again, and the assert below ends the test if that did not happen.
    for (std::size_t i = 0, n = pool->GetList().size(); i < n && jetpack != fx; ++i)
        jetpack = sm->PlayAndLoop("Sounds/SFX/hum", 1.f);
    ASSERT_EQ(jetpack, fx);
    LevelManager::OnWillChangeLevel.Raise();
    EXPECT_TRUE(jetpack->audioSrc->isPlaying());
    // Nor does the trigger take the jetpack's source for its own: entered
    // again, it starts a new ambience.
    EXPECT_FALSE(t->HasEffect());
    t->OnTrigger(*player);
    EXPECT_NE(t->fx.Get(), jetpack);
    EXPECT_TRUE(t->HasEffect());
}

TEST_F(AreaSoundTriggerTest, ATriggerOnTheDefaultLayerMovesToTheSoundLayer) {
    // Layer names are set through static calls and outlive the test, hence the second reset at the
    // end. The checks between are EXPECTs, so a failing one does not skip it.
    engine::Layers::ResetToDefaults();
    engine::Layers::SetName(12, "Sound");
    engine::Layers::SetName(8, "Solid");
    auto* onDefault = Trigger<LoopAreaSoundTrigger>("A");
    EXPECT_EQ(onDefault->gameObject()->layer(), 12);
    auto* go = engine::GameObject::Create("B");
    go->SetLayer(8);
    go->AddComponent<MusicThemeSoundTrigger>();
    EXPECT_EQ(go->layer(), 8) << "an authored layer stays";
    engine::Layers::ResetToDefaults();
}

TEST_F(AreaSoundTriggerTest, AMusicTriggerEnteredAgainDoesNotRestartItsTheme) {
    auto* t = Trigger<MusicThemeSoundTrigger>("ThemeArea");
    t->intro = "Sounds/Level/aintro";
    t->loop = "Sounds/Level/aloop";
    t->OnTrigger(*player);
    // The intro lasts 0.5 s, so the entry at 0.3 s falls inside it and the one at 0.8 s inside the
    // first pass of the 1 s loop.
    Run(0.3);
    t->OnTrigger(*player);  // during the intro
    Run(0.5);
    t->OnTrigger(*player);  // during the loop
    Run(0.2);
    EXPECT_EQ(Plays("aintro").size(), 1u);
    EXPECT_EQ(Plays("aloop").size(), 1u);
    // Another theme in between: entering again brings the trigger's back.
    sm->PlayMusicTheme("Sounds/Level/boss");
    t->OnTrigger(*player);
    Run(0.1);
    EXPECT_EQ(Plays("aintro").size(), 2u);
    EXPECT_EQ(t->fx.Get(), nullptr) << "a music trigger holds no effect";
}

}  // namespace
