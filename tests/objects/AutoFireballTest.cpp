// Chasing fireballs through the frame loop: the chase distance, the halt and
// its burn-out, pause, the level change and the respawn reset. The player
// stands at the origin.

#include "world/RegistryFixture.hpp"

namespace registry_test {
namespace {

class Fireballs : public RegistryFixture {
protected:
    Fireballs() { gm->paused = false; }
    AutoFireballBehaviour* AddFireball(engine::Vec3 at, bool startsPaused = false) {
        engine::GameObject* go = AddObject("Fireball", at, 51);
        // The object is inactive while the component is added, so startsPaused is already set when
        // activation lets the fireball read it. Setting it afterwards would be too late for the
        // starting state.
        go->SetActive(false);
        auto* f = go->AddComponent<AutoFireballBehaviour>();
        f->startsPaused = startsPaused;
        go->SetActive(true);
        return f;
    }
};

TEST_F(Fireballs, AFireballGlidesOnlyWhileThePlayerIsNearerThanSixUnits) {
    // The limit is strict: at exactly 6 units the fireball stays put, at 5.99 it moves.
    struct Case {
        float x;
        bool moves;
    } cases[] = {{6.f, false}, {5.99f, true}, {3.f, true}, {7.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        AutoFireballBehaviour* f = AddFireball({c.x, 0, 0});
        ASSERT_TRUE(f->canChasePlayer);
        rt.RunFrame();
        EXPECT_EQ(f->transform().position().x < c.x, c.moves);
        // Removed, with a frame run to complete it, so that the next case starts with a single
        // fireball.
        engine::Destroy(f->gameObject());
        rt.RunFrame();
    }
}

TEST_F(Fireballs, AHaltedFireballStopsNearTheHaltPointAndBurnsOutTenSecondsAfterTheOrder) {
    AutoFireballBehaviour* f = AddFireball({2, 0, 0});
    f->smoothDampTime = 0.05f;
    f->Stop();                                    // the halt point: the player at the origin
    // Moving the player after the order separates the two possible targets: a fireball still
    // chasing would head for x = -3, one that kept the halt point ends within 0.6 of 0.
    player->transform().SetPosition({-3, 0, 0});  // the player runs on
    rt.RunFrames(60);
    EXPECT_FALSE(f->canChasePlayer);
    EXPECT_FALSE(f->stoping());
    EXPECT_LE(std::fabs(f->transform().position().x), 0.6f) << "stopped at the halt point, not at the player";
    EXPECT_FLOAT_EQ(f->smoothDampTime, 0.05f) << "the damping is left as it is";
    // At 60 frames a second, 60 + 480 frames put this check at 9 s after the order; the next 122
    // frames bring it to about 11 s, past the burn-out.
    rt.RunFrames(60 * 8);
    ASSERT_NE(engine::GameObject::Find("Fireball"), nullptr) << "still there before 10 s";
    rt.RunFrames(60 * 2 + 2);
    EXPECT_EQ(engine::GameObject::Find("Fireball"), nullptr) << "burnt out 10 s after the order";
}

TEST_F(Fireballs, AFireballStandsStillWhileTheGameIsPausedAndStopsOnALevelChange) {
    AutoFireballBehaviour* f = AddFireball({3, 0, 0});
    gm->paused = true;
    rt.RunFrames(5);
    EXPECT_FLOAT_EQ(f->transform().position().x, 3.f);
    gm->paused = false;
    rt.RunFrame();
    EXPECT_LT(f->transform().position().x, 3.f);
    // The handler acts during the call itself, so no frame is needed before the check.
    LevelManager::OnWillChangeLevel.Raise();
    EXPECT_FALSE(f->canChasePlayer);
}

TEST_F(Fireballs, TheResetReturnsToTheHomeTakenAtCreation) {
    AutoFireballBehaviour* f = AddFireball({3, 1, 0}, true);
    EXPECT_FALSE(f->canChasePlayer) << "waits for a release";
    f->canChasePlayer = true;
    rt.RunFrames(10);
    // Switching the component off and on away from its start must not take a new home there;
    // otherwise Reset would return it to the wrong place.
    f->SetEnabled(false);  // culled somewhere along its chase
    f->SetEnabled(true);
    rt.RunFrames(5);
    f->Reset();
    EXPECT_EQ(f->transform().position(), (engine::Vec3{3, 1, 0}));
    EXPECT_FALSE(f->canChasePlayer) << "a paused one waits again";
}

TEST_F(Fireballs, TheBurnOutGoesWithTheFireball) {
    AutoFireballBehaviour* f = AddFireball({2, 0, 0});
    f->Stop();
    engine::Destroy(f->gameObject());
    rt.RunFrame();
    AddObject("Fireball", {}, 0);  // another object of the same name, later
    // Eleven seconds outlast the ten-second order. Since the lookup goes by name, a leftover order
    // that also went by name would destroy the new object.
    rt.RunFrames(60 * 11);
    EXPECT_NE(engine::GameObject::Find("Fireball"), nullptr) << "the old order does not reach a new object";
}

}  // namespace
}  // namespace registry_test
