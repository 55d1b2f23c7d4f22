// Zombies on the fixture level, through the frame loop, the player's
// contacts and the registry.

#include <algorithm>
#include <cmath>

#include "core/frame/GameManager.hpp"
#include "engine/object/Transform.hpp"
#include "objects/ObjectsRig.hpp"
#include "objects/Zombies.hpp"
#include "player/motion/CharacterController2D.hpp"

using namespace objectstest;

namespace {

using Ids = std::vector<int32_t>;

Ids ListOf(const PerLevelIdSet& set, const std::string& level = "Level3") {
    if (!set) return {};
    auto it = set->find(level);
    return it == set->end() ? Ids{} : it->second;
}

constexpr const char* kTractorHum = "SoundManager.PlayAndLoop(Sounds/SFX/tractorray,1)";

class ZombiesTest : public ObjectsRig {
protected:
    /// The player touches the awakener (both zombies are within 8 units)
    /// and goes back to the start, far from them.
    void Wake() {
        Touch("Awakener");
        Away();
    }
    /// Puts the zombie at `at` and lets it take a few physics steps there.
    void Put(const std::string& zombie, engine::Vec3 at) {
        Obj(zombie)->transform().SetPosition(at);
        Frames(3);
    }
    engine::Vec3 At(const std::string& name) { return Obj(name)->transform().position(); }
};

TEST_F(ZombiesTest, AnAwakenerWakesTheZombiesNearThePlayer) {
    auto* z1 = Get<ZombieBehaviour>("Zombie1");
    ASSERT_NE(z1, nullptr);
    EXPECT_FALSE(z1->isActive) << "a zombie starts asleep";
    Touch("Awakener");
    EXPECT_TRUE(z1->isActive);
    EXPECT_TRUE(Get<ZombieBehaviour>("Zombie2")->isActive);
    // Awake and near: it walks at the player.
    float before = At("Zombie1").x;
    Frames(20);
    EXPECT_LT(At("Zombie1").x, before) << "towards the player on its left";
}

TEST_F(ZombiesTest, APausedGameHoldsItsZombiesStill) {
    Touch("Awakener");
    gm()->paused = true;
    engine::Vec3 before = At("Zombie1");
    Frames(30);
    EXPECT_EQ(At("Zombie1"), before);
    gm()->paused = false;
    Frames(10);
    EXPECT_NE(At("Zombie1"), before);
}

std::string WayName(const ::testing::TestParamInfo<Between>& info) {
    static const char* const ways[] = {"Death", "Portal", "Checkpoint", "SaveContinue"};
    return ways[static_cast<int>(info.param)];
}

class ZombieKillTest : public ZombiesTest, public ::testing::WithParamInterface<Between> {};

TEST_P(ZombieKillTest, AKilledZombieStaysDeadOnlyOnceCommitted) {
    const Between b = GetParam();
    SCOPED_TRACE(Name(b));
    Wake();
    auto* z = Get<ZombieBehaviour>("Zombie1");
    const engine::Vec3 home = z->initialPosition;
    Put("Zombie1", At("Spikes"));
    EXPECT_TRUE(z->IsDead());
    EXPECT_FALSE(Obj("Zombie1")->activeSelf());
    EXPECT_EQ(ListOf(im()->deadZombiesToCommit), (Ids{1}));

    Apply(b);
    Frames(5);
    const bool committed = b == Between::CheckpointCommit;
    if (committed) {
        EXPECT_EQ(Obj("Zombie1"), nullptr) << "a committed death removes the zombie";
        EXPECT_EQ(ListOf(im()->deadZombies), (Ids{1}));
    } else if (b == Between::DeathBeforeCommit) {
        ASSERT_NE(Obj("Zombie1"), nullptr);
        EXPECT_FALSE(Get<ZombieBehaviour>("Zombie1")->IsDead()) << "back after the death";
        EXPECT_EQ(Get<ZombieBehaviour>("Zombie1")->transform().position().x, home.x);
        EXPECT_EQ(ListOf(im()->deadZombiesToCommit), Ids{});
    } else {
        ASSERT_NE(Obj("Zombie1"), nullptr);
        EXPECT_TRUE(Get<ZombieBehaviour>("Zombie1")->IsDead()) << "still dead in the new scene";
        EXPECT_FALSE(Obj("Zombie1")->activeSelf());
        EXPECT_EQ(ListOf(im()->deadZombiesToCommit), (Ids{1}));
    }
    EXPECT_NE(Obj("Zombie2"), nullptr) << "the other zombie is untouched";

    // A later death brings back what is not committed; a commit after that
    // never removes a living zombie.
    Die();
    if (committed) {
        EXPECT_EQ(Obj("Zombie1"), nullptr);
    } else {
        ASSERT_NE(Obj("Zombie1"), nullptr);
        EXPECT_FALSE(Get<ZombieBehaviour>("Zombie1")->IsDead());
        Checkpoint();
        Away();
        EXPECT_NE(Obj("Zombie1"), nullptr) << "the commit found no death to commit";
    }
}

class ZombieWakeTest : public ZombiesTest, public ::testing::WithParamInterface<Between> {};

// Waking is kept only as the zombie's own state: a respawn far from it puts
// it back home asleep, a fresh scene has it asleep where it was authored, a
// commit leaves it awake, and a continued game puts it where it stood when
// saved (then asleep, the player being far), its home still the authored one.
TEST_P(ZombieWakeTest, AnAwakeZombieIsWhereAndHowTheGameRemembersIt) {
    const Between b = GetParam();
    SCOPED_TRACE(Name(b));
    Wake();
    auto* z = Get<ZombieBehaviour>("Zombie1");
    ASSERT_TRUE(z->isActive);
    const engine::Vec3 home = z->initialPosition;
    Put("Zombie1", {home.x - 2.5f, home.y, 0.f});
    const engine::Vec3 stood = At("Zombie1");
    ASSERT_GT(std::fabs(stood.x - home.x), 2.f);

    Apply(b);
    Frames(5);
    z = Get<ZombieBehaviour>("Zombie1");
    ASSERT_NE(z, nullptr);
    EXPECT_FALSE(z->IsDead());
    const float x = At("Zombie1").x;
    switch (b) {
        case Between::DeathBeforeCommit:
            EXPECT_FALSE(z->isActive) << "the respawn, more than 8 units away, sleeps it";
            EXPECT_NEAR(x, home.x, 1e-3f) << "back home";
            break;
        case Between::PortalRoundTrip:
            EXPECT_FALSE(z->isActive) << "a zombie of a new scene starts asleep";
            EXPECT_NEAR(x, home.x, 1e-3f);
            EXPECT_FALSE(z->modifiedInitialPos);
            break;
        case Between::CheckpointCommit:
            EXPECT_TRUE(z->isActive) << "a commit wakes and sleeps nobody";
            EXPECT_GT(std::fabs(x - home.x), 2.f) << "and sends nobody home";
            break;
        case Between::SaveAndContinue:
            EXPECT_NEAR(x, stood.x, 1e-3f) << "where it stood when saved";
            EXPECT_TRUE(z->modifiedInitialPos);
            EXPECT_NEAR(z->initialPosition.x, home.x, 1e-3f) << "its home is still the authored one";
            EXPECT_FALSE(z->isActive) << "the restore's waking sleeps a zombie far from the player";
            break;
    }
    EXPECT_FALSE(Get<ZombieBehaviour>("Zombie2")->IsDead());

    // Woken again, then a death: every path leaves the authored home to go back to.
    Touch("Awakener");
    EXPECT_TRUE(z->isActive);
    Away();
    Die();
    EXPECT_NEAR(At("Zombie1").x, home.x, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(EachWayOn, ZombieWakeTest,
                         ::testing::Values(Between::DeathBeforeCommit, Between::PortalRoundTrip,
                                           Between::CheckpointCommit, Between::SaveAndContinue),
                         WayName);

INSTANTIATE_TEST_SUITE_P(EachWayOn, ZombieKillTest,
                         ::testing::Values(Between::DeathBeforeCommit, Between::PortalRoundTrip,
                                           Between::CheckpointCommit, Between::SaveAndContinue),
                         WayName);

TEST_F(ZombiesTest, TwoOverlappingTractorRaysCountAZombieOnceAndADeathStopsTheHum) {
    Wake();
    auto* z = Get<ZombieBehaviour>("Zombie2");
    z->Stop();  // standing, not walking on in its last direction
    // Between the two rays' centres: inside both.
    engine::Vec3 r1 = At("Ray1"), r2 = At("Ray2");
    Put("Zombie2", {(r1.x + r2.x) * 0.5f, 0.6f, 0.f});
    Frames(5);
    EXPECT_TRUE(z->InTractorRay());
    EXPECT_EQ(gm()->ZombieInTractorCount, 1) << "two rays, one zombie";
    EXPECT_EQ(Count(kTractorHum), 1);
    float y = At("Zombie2").y;
    Frames(10);
    EXPECT_GT(At("Zombie2").y, y) << "it floats up";

    Die();  // the respawn's reset takes the zombie out of the rays
    EXPECT_FALSE(z->InTractorRay());
    EXPECT_EQ(gm()->ZombieInTractorCount, 0);
    EXPECT_EQ(Count("SoundManager.StopSound"), Count(kTractorHum)) << "every hum started is stopped";
    EXPECT_EQ(Count(kTractorHum), 1);
    EXPECT_FALSE(gm()->ZombieTractorRaySource);
}

TEST_F(ZombiesTest, TheTractorHumStartsWithTheFirstZombieInALightAndStopsOnlyWhenTheLastLeaves) {
    Wake();
    for (const char* z : {"Zombie1", "Zombie2"}) Get<ZombieBehaviour>(z)->Stop();
    Put("Zombie1", {At("Ray1").x - 0.2f, 0.6f, 0.f});
    EXPECT_EQ(gm()->ZombieInTractorCount, 1);
    EXPECT_EQ(Count(kTractorHum), 1) << "the first zombie in starts the hum";
    Put("Zombie2", {At("Ray2").x + 0.2f, 0.6f, 0.f});
    EXPECT_EQ(gm()->ZombieInTractorCount, 2);
    EXPECT_EQ(Count(kTractorHum), 1) << "one hum for all";
    // Out of the light, one after the other.
    Put("Zombie1", {At("Ray1").x - 3.f, 0.6f, 0.f});
    EXPECT_EQ(gm()->ZombieInTractorCount, 1);
    EXPECT_EQ(Count("SoundManager.StopSound"), 0) << "another zombie is still in a light";
    EXPECT_TRUE(gm()->ZombieTractorRaySource);
    Put("Zombie2", {At("Ray2").x + 3.f, 0.6f, 0.f});
    EXPECT_EQ(gm()->ZombieInTractorCount, 0);
    EXPECT_EQ(Count("SoundManager.StopSound"), 1) << "the last one out stops it";
    EXPECT_FALSE(gm()->ZombieTractorRaySource);
}

class ZombieWipeTest : public ZombiesTest, public ::testing::WithParamInterface<Between> {};

TEST_P(ZombieWipeTest, AWiperKillsEveryZombieOfTheLevelForGoodAndStopsTheHum) {
    const Between b = GetParam();
    SCOPED_TRACE(Name(b));
    Wake();
    // One zombie hums in a tractor ray when the wipe comes.
    Get<ZombieBehaviour>("Zombie2")->Stop();
    Put("Zombie2", {At("Ray1").x, 0.6f, 0.f});
    ASSERT_EQ(gm()->ZombieInTractorCount, 1);
    Touch("Wiper");
    Away();
    EXPECT_EQ(Obj("Zombie1"), nullptr);
    EXPECT_EQ(Obj("Zombie2"), nullptr);
    Ids dead = ListOf(im()->deadZombies);
    std::sort(dead.begin(), dead.end());
    EXPECT_EQ(dead, (Ids{1, 2})) << "committed at once";
    EXPECT_EQ(ListOf(im()->deadZombiesToCommit), Ids{});
    EXPECT_EQ(gm()->ZombieInTractorCount, 0);
    EXPECT_EQ(Count("SoundManager.StopSound"), Count(kTractorHum)) << "the hum stopped with its zombie";

    Apply(b);
    Frames(5);
    EXPECT_EQ(Obj("Zombie1"), nullptr) << "gone for good";
    EXPECT_EQ(Obj("Zombie2"), nullptr);
    Die();
    EXPECT_EQ(Obj("Zombie1"), nullptr) << "a death brings no wiped zombie back";
    EXPECT_EQ(Obj("Zombie2"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(EachWayOn, ZombieWipeTest,
                         ::testing::Values(Between::DeathBeforeCommit, Between::PortalRoundTrip,
                                           Between::CheckpointCommit, Between::SaveAndContinue),
                         WayName);

TEST_F(ZombiesTest, ASkinWidthModifierWidensItsZombiesSkinWhileThePlayerIsAboutUntilThePlayerDies) {
    auto* z1 = Get<CharacterController2D>("Zombie1");
    auto* z2 = Get<CharacterController2D>("Zombie2");
    ASSERT_NE(z1, nullptr);
    const float normal = z1->skinWidth();
    ASSERT_NE(normal, 0.05f);
    Touch("SkinModifier");
    EXPECT_FLOAT_EQ(z1->skinWidth(), 0.05f) << "its own zombie";
    EXPECT_FLOAT_EQ(z2->skinWidth(), normal) << "not the other";
    Away();
    EXPECT_FLOAT_EQ(z1->skinWidth(), 0.05f) << "kept after the player left";
    Die();
    EXPECT_FLOAT_EQ(Get<CharacterController2D>("Zombie1")->skinWidth(), normal) << "back on the player's death";

    // Its zombie wiped out, the modifier touches nothing on a touch or a death.
    Touch("Wiper");
    Away();
    ASSERT_EQ(Obj("Zombie1"), nullptr);
    Touch("SkinModifier");
    Away();
    Die();
    EXPECT_NE(Obj("SkinModifier"), nullptr);
}

}  // namespace
