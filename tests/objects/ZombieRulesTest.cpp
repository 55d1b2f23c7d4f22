// A zombie's own rules on a bare stage: the real frame loop, physics and
// motion controller, a floor, and a stand-in for the player (an object with
// the player's box and a switched-off player controller, placed by hand).
// Positions are chosen so the boundaries are met exactly in float.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/utils/TagMap.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Layers.hpp"
#include "engine/object/Transform.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/time/Time.hpp"
#include "objects/Zombies.hpp"
#include "player/PlayerController.hpp"
#include "player/motion/CharacterController2D.hpp"

namespace {

using engine::Vec3;

constexpr float kFloorTop = -1.f;
constexpr float kHalfHeight = 0.22f;  // the zombie's box is 0.28 × 0.44

/// Counts the physics steps and sums the frames' time.
class StepProbe : public engine::Component {
public:
    int fixedSteps = 0;
    float frameTime = 0.f;
    void FixedUpdate() override { ++fixedSteps; }
    void Update() override { frameTime += engine::Time::deltaTime(); }
};

class ZombieRules : public ::testing::Test {
protected:
    ZombieRules() {
        engine::Resources::SetRoot(std::string(GV_SOURCE_DIR) + "/content");
        if (auto e = engine::LoadLayerTable("layers.json"); !e) ADD_FAILURE() << e.error().ToString();
        ApplicationManager::SetHackForceFixed(false);
        engine::Time::SetTimeScale(1.f);
        game = engine::GameObject::Create("Game")->AddComponent<GameManager>();
        game->paused = false;
        // The floor: its top at kFloorTop.
        Box("Floor", "Untagged", "Solid", {0.f, kFloorTop - 0.5f, 0.f}, {200.f, 1.f}, false);
        engine::GameObject* p = engine::GameObject::Create("Player");
        p->SetActive(false);
        p->SetTag("Player");
        p->SetLayer(engine::Layers::NameToLayer("Player"));
        p->AddComponent<engine::BoxCollider2D>()->size = {0.2f, 0.3f};
        player = p->AddComponent<PlayerController>();
        player->SetEnabled(false);  // a placed stand-in: it never moves itself
        p->SetActive(true);
        game->PlayerController = player;
        PlacePlayer({50.f, 50.f, 0.f});
    }
    ~ZombieRules() override { ApplicationManager::SetHackForceFixed(false); }

    engine::GameObject* Box(const std::string& name, const std::string& tag, const char* layer, Vec3 centre,
                            engine::Vec2 size, bool trigger) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->SetTag(tag);
        go->SetLayer(engine::Layers::NameToLayer(layer));
        go->transform().SetPosition(centre);
        auto* box = go->AddComponent<engine::BoxCollider2D>();
        box->size = size;
        box->isTrigger = trigger;
        return go;
    }

    /// A zombie as the content makes one, awake; `author` sets its fields
    /// before its first frame.
    ZombieBehaviour* MakeZombie(Vec3 at, const std::function<void(ZombieBehaviour&)>& author = {}) {
        engine::GameObject* go = engine::GameObject::Create("Zombie");
        go->SetActive(false);
        go->SetTag(std::string(TagMap::ZOMBIE));
        go->SetLayer(engine::Layers::NameToLayer("Enemy"));
        go->transform().SetPosition(at);
        go->AddComponent<engine::BoxCollider2D>()->size = {0.28f, 0.44f};
        go->AddComponent<engine::Rigidbody2D>();
        auto* cc = go->AddComponent<CharacterController2D>();
        cc->platformMask = engine::Layers::GetMask({"Solid", "OneWay", "MovingPlatform"});
        cc->oneWayPlatformMask = engine::Layers::GetMask("OneWay");
        auto* z = go->AddComponent<ZombieBehaviour>();
        if (author) author(*z);
        go->SetActive(true);
        z->AwakeZombie();
        return z;
    }
    /// A zombie standing still on the floor at x, its run speed 0 so that the
    /// chase does not move it (the jump rules measure from where it stands).
    ZombieBehaviour* StandingZombie(float x, float runSpeed = 0.f) {
        ZombieBehaviour* z = MakeZombie({x, kFloorTop + kHalfHeight + 0.05f, 0.f},
                                        [runSpeed](ZombieBehaviour& b) { b.currRunSpeed = runSpeed; });
        Frames(40);
        EXPECT_TRUE(Controller(*z)->isGrounded());
        Vec3 before = Pos(*z);
        Frames(2);
        EXPECT_EQ(Pos(*z), before) << "a zombie at rest stands exactly still";
        return z;
    }

    void PlacePlayer(Vec3 p) {
        player->transform().SetPosition(p);
        physics.SyncTransforms();
    }
    void Frames(int n) { rt.RunFrames(n); }
    static Vec3 Pos(ZombieBehaviour& z) { return z.transform().position(); }
    static CharacterController2D* Controller(ZombieBehaviour& z) { return z.GetComponent<CharacterController2D>(); }
    static float Top(ZombieBehaviour& z) { return Pos(z).y + kHalfHeight; }
    /// Runs frames until the zombie leaves the ground going up; the seconds
    /// of game time that took, or -1 when it did not within `maxFrames`.
    float SecondsUntilJump(ZombieBehaviour& z, int maxFrames) {
        const float from = engine::Time::time();
        for (int i = 0; i < maxFrames; ++i) {
            Frames(1);
            if (z.velocity().y > 0.5f * z.jumpHeight) return engine::Time::time() - from;
        }
        return -1.f;
    }

    engine::LogCapture capture{true};
    engine::Runtime rt{engine::RuntimeConfig{1.0 / 60.0}};
    engine::PhysicsWorld physics{&rt};
    GameManager* game = nullptr;
    PlayerController* player = nullptr;
};

// ---- The chase box -----------------------------------------------------------------------

struct ChaseCase {
    float dx, dy;  ///< the player's place relative to the zombie
    bool chases;
};

class ChaseBox : public ZombieRules, public ::testing::WithParamInterface<ChaseCase> {};

TEST_P(ChaseBox, AZombieChasesOnlyAPlayerStrictlyInside3Point7UnitsOnBothAxes) {
    const ChaseCase c = GetParam();
    // Floating at the origin (no gravity), so the distances are exact.
    ZombieBehaviour* z = MakeZombie({0.f, 0.f, 0.f}, [](ZombieBehaviour& b) { b.gravity = 0.f; });
    PlacePlayer({c.dx, c.dy, 0.f});
    Frames(1);
    const float expected = c.chases ? (c.dx > 0.f ? 1.f : -1.f) : 0.f;
    EXPECT_EQ(z->normalizedHorizontalSpeed, expected) << "player at (" << c.dx << ", " << c.dy << ")";
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, ChaseBox,
    ::testing::Values(ChaseCase{3.69f, -3.69f, true}, ChaseCase{-3.69f, 3.69f, true}, ChaseCase{3.7f, 1.f, false},
                      ChaseCase{-3.7f, 1.f, false}, ChaseCase{1.f, 3.7f, false}, ChaseCase{-1.f, -3.7f, false},
                      ChaseCase{0.5f, 0.f, true}, ChaseCase{-0.5f, 0.f, true}));

TEST_F(ZombieRules, AZombieWithinTheFollowDeadbandStandsAndOneBeyondItTurns) {
    ZombieBehaviour* z = MakeZombie({0.f, 0.f, 0.f}, [](ZombieBehaviour& b) { b.gravity = 0.f; b.currRunSpeed = 0.f; });
    const struct {
        float dx, dir;
    } cases[] = {{0.04f, 0.f}, {-0.04f, 0.f}, {0.05f, 1.f}, {-0.05f, -1.f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        PlacePlayer({c.dx, 0.f, 0.f});
        Frames(1);
        EXPECT_EQ(z->normalizedHorizontalSpeed, c.dir);
    }
}

// ---- Jumping at the player --------------------------------------------------------------------

struct JumpCase {
    float dx, dy;  ///< the player's place relative to the zombie's origin
    bool jumps;
};

class JumpAtPlayer : public ZombieRules, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(JumpAtPlayer, AZombieJumpsAtAPlayerJustAboveItWithinStrictBounds) {
    const JumpCase c = GetParam();
    ZombieBehaviour* z = StandingZombie(0.f);
    ASSERT_EQ(Pos(*z).x, 0.f);
    const Vec3 at = Pos(*z);
    PlacePlayer({at.x + c.dx, at.y + c.dy, 0.f});
    Frames(1);
    if (c.jumps)
        EXPECT_EQ(z->velocity().y, z->jumpHeight) << "player at +(" << c.dx << ", " << c.dy << ")";
    else
        EXPECT_LT(z->velocity().y, 0.5f * z->jumpHeight) << "player at +(" << c.dx << ", " << c.dy << ")";
}

INSTANTIATE_TEST_SUITE_P(Boundaries, JumpAtPlayer,
                         ::testing::Values(JumpCase{0.f, 0.32f, false}, JumpCase{0.f, 0.33f, true},
                                           JumpCase{0.f, 1.27f, true}, JumpCase{0.f, 1.28f, false},
                                           JumpCase{0.63f, 0.5f, true}, JumpCase{0.64f, 0.5f, false},
                                           JumpCase{-0.63f, 0.5f, true}, JumpCase{-0.64f, 0.5f, false},
                                           JumpCase{0.f, -0.5f, false}));

TEST_F(ZombieRules, AZombieJumpsAtThePlayerAgainOnlyASecondOfGameTimeAfterItsLastJump) {
    ZombieBehaviour* z = StandingZombie(0.f);
    PlacePlayer(Pos(*z) + Vec3{0.f, 0.6f, 0.f});
    ASSERT_GE(SecondsUntilJump(*z, 5), 0.f);
    const float first = engine::Time::time();
    // It lands after about a quarter of a second and stands under the player.
    for (int i = 0; i < 60 && !(Controller(*z)->isGrounded() && z->velocity().y <= 0.f); ++i) Frames(1);
    ASSERT_TRUE(Controller(*z)->isGrounded()) << "it never landed";
    const float again = SecondsUntilJump(*z, 120);
    ASSERT_GE(again, 0.f) << "it never jumped again";
    EXPECT_GT(engine::Time::time() - first, 1.f);
    EXPECT_LE(engine::Time::time() - first, 1.f + 2.f / 60.f) << "the first frame past the pause";
}

// ---- The ceiling test of a jump ---------------------------------------------------------------

class CeilingTest : public ZombieRules, public ::testing::WithParamInterface<std::pair<float, bool>> {};

TEST_P(CeilingTest, APlatformWithinTwoSkinWidthsAboveTheBoxStopsAJump) {
    const auto [skins, jumps] = GetParam();
    ZombieBehaviour* z = StandingZombie(0.f);
    const float skin = Controller(*z)->skinWidth();
    const float top = z->GetComponent<engine::BoxCollider2D>()->bounds().max().y;
    // A platform whose bottom is `skins` skin widths above the zombie's box.
    Box("Ceiling", "Untagged", "Solid", {0.f, top + skins * skin + 0.05f, 0.f}, {2.f, 0.1f}, false);
    Frames(3);
    PlacePlayer(Pos(*z) + Vec3{0.f, 0.6f, 0.f});
    EXPECT_EQ(SecondsUntilJump(*z, 10) >= 0.f, jumps) << skins << " skin widths above";
}

INSTANTIATE_TEST_SUITE_P(SkinWidthsAbove, CeilingTest,
                         ::testing::Values(std::pair{0.5f, false}, std::pair{1.f, false}, std::pair{1.9f, false},
                                           std::pair{2.1f, true}, std::pair{3.f, true}));

// ---- Wall jumps ---------------------------------------------------------------------------------

TEST_F(ZombieRules, AZombieJumpsWhenItWalksIntoAWallAndNotOnOpenGround) {
    for (bool wall : {true, false}) {
        SCOPED_TRACE(wall ? "a wall ahead" : "open ground");
        const float x0 = wall ? 0.f : 20.f;
        ZombieBehaviour* z = StandingZombie(x0, 3.4f);
        if (wall) Box("Wall", "Untagged", "Solid", {x0 + 1.f, kFloorTop + 1.f, 0.f}, {0.32f, 2.f}, false);
        // Level with the zombie, beyond the wall: never a jump at the player.
        PlacePlayer(Pos(*z) + Vec3{2.f, 0.f, 0.f});
        const float t = SecondsUntilJump(*z, 90);
        if (wall)
            EXPECT_GE(t, 0.f) << "it never jumped at the wall";
        else
            EXPECT_LT(t, 0.f) << "it jumped on open ground";
    }
}

TEST_F(ZombieRules, AWallJumpAttemptThatFailedWaitsAFifthOfASecondBeforeTheNext) {
    ZombieBehaviour* z = StandingZombie(0.f, 3.4f);
    const float skin = Controller(*z)->skinWidth();
    Box("Wall", "Untagged", "Solid", {1.f, kFloorTop + 1.f, 0.f}, {0.32f, 2.f}, false);
    // A low ceiling along the way to the wall spoils the first attempt.
    engine::GameObject* ceiling =
        Box("Ceiling", "Untagged", "Solid", {0.5f, Top(*z) + skin + 0.05f, 0.f}, {1.4f, 0.1f}, false);
    Frames(3);
    PlacePlayer(Pos(*z) + Vec3{2.f, 0.f, 0.f});
    CharacterController2D* cc = Controller(*z);
    int frames = 0;
    while (!cc->collisionState.right && frames++ < 120) Frames(1);
    ASSERT_TRUE(cc->collisionState.right) << "it never reached the wall";
    EXPECT_LT(z->velocity().y, 0.5f * z->jumpHeight) << "the ceiling stopped the first attempt";
    const float firstAttempt = engine::Time::timeSinceLevelLoad();
    ceiling->SetActive(false);
    const float wait = SecondsUntilJump(*z, 60);
    ASSERT_GE(wait, 0.f) << "it never tried again";
    const float since = engine::Time::timeSinceLevelLoad() - firstAttempt;
    EXPECT_GT(since, 0.2f);
    EXPECT_LE(since, 0.2f + 2.f / 60.f);
}

// ---- Areas ------------------------------------------------------------------------------------

class SpeedSetter : public ZombieRules, public ::testing::WithParamInterface<float> {};

TEST_P(SpeedSetter, AZombieRunsAtItsSetterSpeedUntilItsResetOrDeath) {
    const float target = GetParam();  // hundredths of a unit per second
    engine::GameObject* area =
        Box("Setter", std::string(TagMap::ZOMBIE_SPEED_SETTER), "Trigger", {0.f, kFloorTop + 1.f, 0.f}, {3.f, 2.f}, true);
    area->AddComponent<ZombieSpeedSetter>()->targetSpeed = target;
    ZombieBehaviour* z = StandingZombie(-1.f, 3.4f);
    EXPECT_FLOAT_EQ(z->currRunSpeed, target * 0.01f);
    // Chasing a player far ahead, it settles at that speed.
    PlacePlayer(Pos(*z) + Vec3{3.5f, 0.f, 0.f});
    Frames(12);
    EXPECT_NEAR(z->velocity().x, target * 0.01f, 0.05f);

    z->groundRunSpeed = 2.5f;
    z->Reset();
    EXPECT_EQ(z->currRunSpeed, 2.5f) << "a reset restores the ground speed";
    z->currRunSpeed = target * 0.01f;
    z->ZombieDies({});
    EXPECT_EQ(z->currRunSpeed, 2.5f) << "so does a death";
}

INSTANTIATE_TEST_SUITE_P(Speeds, SpeedSetter, ::testing::Values(150.f, 520.f));

TEST_F(ZombieRules, InANoJumpAreaAZombieJumpsNeitherAtThePlayerNorAtAWallAndJumpsAgainOnceOut) {
    engine::GameObject* area = Box("NoJump", std::string(TagMap::NON_JUMPABLE_ZOMBIE_AREA), "Trigger",
                                   {0.f, kFloorTop + 1.f, 0.f}, {4.f, 2.f}, true);
    ZombieBehaviour* z = StandingZombie(0.f);
    EXPECT_FALSE(z->canJumpArea);
    PlacePlayer(Pos(*z) + Vec3{0.f, 0.6f, 0.f});
    EXPECT_LT(SecondsUntilJump(*z, 30), 0.f) << "it jumped at the player in the area";
    // Walking into a wall inside the area.
    z->currRunSpeed = 3.4f;
    Box("Wall", "Untagged", "Solid", {1.f, kFloorTop + 1.f, 0.f}, {0.32f, 2.f}, false);
    PlacePlayer(Pos(*z) + Vec3{2.f, 0.f, 0.f});
    EXPECT_LT(SecondsUntilJump(*z, 60), 0.f) << "it jumped at the wall in the area";
    EXPECT_TRUE(Controller(*z)->collisionState.right) << "it stands at the wall";

    area->SetActive(false);  // the area's exit
    Frames(2);
    EXPECT_TRUE(z->canJumpArea);
    EXPECT_GE(SecondsUntilJump(*z, 30), 0.f) << "out of the area it jumps at the wall";
}

// ---- The level's ceiling ------------------------------------------------------------------------

TEST_F(ZombieRules, AZombieRisingIntoTheLevelsBoundsIsPushedDownByItsOverlapBeforeTheCeilingStopsIt) {
    for (bool bounds : {true, false}) {
        SCOPED_TRACE(bounds ? "the level's bounds" : "a plain ceiling");
        const float x = bounds ? 0.f : 20.f;
        // Rising (gravity upwards) into a ceiling that already overlaps the
        // top of its box by half a skin width.
        ZombieBehaviour* z = MakeZombie({x, 2.f, 0.f}, [](ZombieBehaviour& b) { b.gravity = 25.f; });
        const float skin = Controller(*z)->skinWidth();
        const float overlap = 0.5f * skin;
        const float bottom = Top(*z) - overlap;
        Box("Ceiling", bounds ? std::string(TagMap::LEVEL_BOUNDS_COLLIDER) : "Untagged", "Solid",
            {x, bottom + 0.5f, 0.f}, {2.f, 1.f}, false);
        Frames(1);
        ASSERT_TRUE(Controller(*z)->collisionState.above);
        // The motion controller stops any body at the ceiling; the level's
        // bounds push a zombie down by the overlap first.
        EXPECT_NEAR(Top(*z), bounds ? bottom - overlap : bottom, 1e-5f);
    }
}

// ---- Once per physics step -------------------------------------------------------------------------

TEST_F(ZombieRules, UnderHackForceFixedAZombieStepsOncePerPhysicsStepInsteadOfOncePerFrame) {
    auto* probe = engine::GameObject::Create("Probe")->AddComponent<StepProbe>();
    for (bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "HackForceFixed" : "per frame");
        ApplicationManager::SetHackForceFixed(fixed);
        // Falling freely from rest, far from the player (awake, idle: it
        // still takes its motion step): its fall speed counts its steps.
        ZombieBehaviour* z = MakeZombie({fixed ? 10.f : -10.f, 20.f, 0.f});
        Frames(1);  // its first frame
        const int steps0 = probe->fixedSteps;
        const float time0 = probe->frameTime;
        const float vy0 = z->velocity().y;
        Frames(10);
        const float fallen = z->velocity().y - vy0;
        if (fixed)
            EXPECT_NEAR(fallen, z->gravity * engine::Time::fixedDeltaTime() * (probe->fixedSteps - steps0), 1e-3f);
        else
            EXPECT_NEAR(fallen, z->gravity * (probe->frameTime - time0), 1e-3f);
        engine::Destroy(z->gameObject());
        Frames(1);
    }
}

// ---- Death --------------------------------------------------------------------------------------

TEST_F(ZombieRules, ADeadZombieLeavesTheWorldAndIgnoresASecondDeath) {
    ZombieBehaviour* z = StandingZombie(0.f);
    z->ZombieDies({});
    EXPECT_TRUE(z->IsDead());
    EXPECT_FALSE(z->gameObject()->activeSelf());
    EXPECT_FALSE(z->CanMove());
    z->gravity = 3.f;
    z->ZombieDies({});
    EXPECT_EQ(z->gravity, 3.f) << "the second death changed nothing";
}

}  // namespace
