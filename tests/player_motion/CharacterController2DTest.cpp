/*
 * Moves a character body by chosen distances over small tile maps and boxes built on the spot,
 * then checks where it ends up and what state it reports. The fixture holds the runtime, the
 * physics world and the game manager; Spawn makes a body parented to that manager, and Tick
 * performs one move followed by one physics step. Objects that are created, shifted or destroyed
 * get a physics step before the next body or move depends on them. Layer names and the
 * forced-fixed switch are static, so they are reset both before and after a test.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/Layers.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/level/PhysicsComponents.hpp"
#include "engine/scene/level/TiledLevel.hpp"
#include "engine/time/Time.hpp"
#include "objects/Doors.hpp"
#include "player/PlayerController.hpp"
#include "player/motion/CharacterController2D.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

const fs::path kMaps = fs::path(GV_SOURCE_DIR) / "tests/player_motion/maps";
// Layer indices; a mask is 1u << index, so kMoving gives 1024, the number written out in the
// content test below.
constexpr int kSolid = 8, kOneWay = 9, kMoving = 10, kPlayer = 11;
// Rays start this far inside the body's edge, so a hit at distance d leaves d - kSkin to move. The
// expected distances below rely on it matching the controller's skin width.
constexpr float kSkin = 0.02f;

struct Motion : testing::Test {
    Runtime rt{RuntimeConfig{0.02}};
    // Declared after the runtime because it takes a pointer to it; destruction runs the other way
    // round.
    PhysicsWorld physics{&rt};
    /// The game state: the parent of bodies no platform carries, and the
    /// save-blocker switch.
    GameManager* gm = nullptr;
    Transform* gameManager = nullptr;
    Scene* scene = nullptr;

    /// The step the moves below stand for (the frame's time).
    static void SetStepTime(float dt) { Clock::Current()->deltaTime = dt; }
    static bool HackForceFixed() { return ApplicationManager::HackForceFixed(); }

    void SetUp() override {
        // Names are cleared before the four are set, so no name left by another test can share a
        // layer with them.
        Layers::ResetToDefaults();
        Layers::SetName(kSolid, "Solid");
        Layers::SetName(kOneWay, "OneWay");
        Layers::SetName(kMoving, "MovingPlatform");
        Layers::SetName(kPlayer, "Player");
        ApplicationManager::SetHackForceFixed(false);
        // The manager has to exist before Spawn is called, as its transform becomes the parent of
        // each spawned body.
        gm = GameObject::Create("GameManager")->AddComponent<GameManager>();
        gameManager = &gm->transform();
        SetStepTime(0.02f);
        scene = rt.world().activeScene();
    }
    void TearDown() override {
        ApplicationManager::SetHackForceFixed(false);
        Layers::ResetToDefaults();
    }

    void LoadMap(const char* file) {
        Result<tiled::TiledMap> r = tiled::LoadMap(kMaps / file);
        ASSERT_TRUE(r) << r.error().ToString();
        BuildResult built;
        Scene* s = rt.world().CreateScene(file);
        Result<void> b = tiled::BuildLevel(*r, *s, built);
        ASSERT_TRUE(b) << b.error().ToString();
        // Built objects are activated as a group and physics is stepped once, so a body spawned
        // next meets a map that is already in place.
        rt.world().ActivateBuilt(built.objects);
        physics.Step();
    }

    // The body is 0.2 wide and 0.3 high around pos, so its bottom lies 0.15 below pos.y and its
    // sides 0.1 to the left and right. The closing physics step means a body spawned inside a
    // trigger area has already been told of it when Spawn returns.
    CharacterController2D* Spawn(Vec2 pos, bool zombie = false, bool jumper = false) {
        GameObject* go = GameObject::Create(zombie ? "Zombie" : "Player");
        go->SetActive(false);  // fields first, then Awake
        go->SetTag(zombie ? "Zombie" : "Player");
        go->SetLayer(kPlayer);
        go->transform().SetParent(gameManager, false);
        go->transform().SetPosition({pos.x, pos.y, 0});
        go->AddComponent<Rigidbody2D>();
        go->AddComponent<BoxCollider2D>()->size = {0.2f, 0.3f};
        if (jumper) go->AddComponent<PlayerController>();
        auto* cc = go->AddComponent<CharacterController2D>();
        cc->platformMask = 1u << kSolid;
        cc->oneWayPlatformMask = 1u << kOneWay;
        cc->movingPlatformMask = 1u << kMoving;
        cc->isZombie = zombie;
        go->SetActive(true);
        physics.Step();
        return cc;
    }
    // dm is the distance for one step, not a speed. The controller reports velocity as distance
    // over the frame's time, so 0.02 in a step of 0.02 seconds reads as 1.
    void Tick(CharacterController2D* cc, Vec3 dm) {
        cc->move(dm);
        physics.Step();
    }
    static float Bottom(CharacterController2D* cc) { return cc->BodyBounds().min().y; }
    static Vec3 Pos(CharacterController2D* cc) { return cc->transform().position(); }
};

}  // namespace

TEST_F(Motion, OneWayTilesAreLandedOnRisenThroughAndDroppedThrough) {
    LoadMap("oneway.tmj");
    const float platformTop = 4 * 0.32f;  // grid rows 0..3: floor, gap, gap, platform
    // Falling onto the platform: it lands and stands on it.
    CharacterController2D* cc = Spawn({1.5f, 2.2f});
    // The bottom starts at 2.05, which is 0.77 above the platform top at 1.28. The 16th move of
    // 0.05 lands it, and the remaining ones check that it stays there.
    for (int i = 0; i < 40; ++i) Tick(cc, {0, -0.05f, 0});
    EXPECT_TRUE(cc->isGrounded());
    EXPECT_TRUE(cc->isOnOneWayPlatform);
    EXPECT_NEAR(Bottom(cc), platformTop, 1e-4f);

    // With ignoreOneWayPlatformsThisFrame it drops through.
    cc->ignoreOneWayPlatformsThisFrame = true;
    Tick(cc, {0, -0.05f, 0});
    EXPECT_FALSE(cc->ignoreOneWayPlatformsThisFrame);  // one move only
    EXPECT_LT(Bottom(cc), platformTop);
    // From 1.28 down to the floor at 0.32 is 0.96, or 20 moves counting the one above, so 40 leave
    // room to come to rest.
    for (int i = 0; i < 40; ++i) Tick(cc, {0, -0.05f, 0});
    EXPECT_NEAR(Bottom(cc), 0.32f, 1e-4f);  // on the floor
    EXPECT_FALSE(cc->isOnOneWayPlatform);

    // Rising from below: it passes through and never touches it above.
    bool touchedAbove = false;
    // Thirty moves of 0.05 lift the bottom from 0.32 to about 1.82, well clear of the platform at
    // 1.28.
    for (int i = 0; i < 30; ++i) {
        Tick(cc, {0, 0.05f, 0});
        // Gathered over the whole rise, since a touch could occur in a single move and be gone
        // from the state by the next.
        touchedAbove |= cc->collisionState.above;
    }
    EXPECT_FALSE(touchedAbove);
    EXPECT_GT(Bottom(cc), platformTop + 0.3f);
    // Falling back, it lands on it again.
    for (int i = 0; i < 40; ++i) Tick(cc, {0, -0.05f, 0});
    // Landing again also shows that the earlier drop-through request has left no lasting effect.
    EXPECT_NEAR(Bottom(cc), platformTop, 1e-4f);
}

TEST_F(Motion, ShallowSlopeIsClimbedAtTheCurvesSpeedASteepOneStops) {
    LoadMap("slopes.tmj");
    // 20°: the move that meets the slope is scaled by the curve at 20°
    // (between 0 → 1 and 90 → 0: 1 - 20/90) and lifted along the slope.
    CharacterController2D* cc = Spawn({0.8f, 0.5f});
    // A few downward moves settle the body on the floor first, so the sideways moves start from a
    // grounded state.
    for (int i = 0; i < 5; ++i) Tick(cc, {0, -0.05f, 0});
    ASSERT_TRUE(cc->isGrounded());
    bool climbed = false;
    for (int i = 0; i < 30 && !climbed; ++i) {
        Vec3 before = Pos(cc);
        Tick(cc, {0.05f, -0.01f, 0});
        Vec3 d = Pos(cc) - before;
        // The first move that gains height is the one that meets the slope; the loop ends there so
        // that later moves on the slope are not measured.
        if (d.y > 1e-4f) {
            climbed = true;
            // The factor is 1 - 20/90 = 0.7778, so x advances 0.0389 of the asked 0.05. The rise
            // is 0.0389 * tan 20° = 0.0142.
            float expectX = 0.05f * (1.f - 20.f / 90.f);
            EXPECT_NEAR(d.x, expectX, 1e-4f);
            EXPECT_NEAR(d.y, expectX * std::tan(20.f * math::kDeg2Rad), 1e-4f);
            EXPECT_TRUE(cc->isGrounded());
            EXPECT_EQ(cc->velocity.y, 0.f);  // going up a slope reports no vertical speed
        }
    }
    EXPECT_TRUE(climbed);

    // 45°: above the slope limit, the horizontal move is refused.
    CharacterController2D* c2 = Spawn({3.4f, 0.5f});
    for (int i = 0; i < 5; ++i) Tick(c2, {0, -0.05f, 0});
    float y0 = Pos(c2).y;
    for (int i = 0; i < 30; ++i) Tick(c2, {0.05f, -0.01f, 0});
    // The right side starts at 3.5, 0.34 short of the foot at 3.84. Unhindered, the 30 moves would
    // carry it 1.5 to the right, so staying near the foot proves the stop.
    EXPECT_LE(c2->BodyBounds().max().x, 3.84f + 0.05f);  // stopped at the slope's foot
    EXPECT_NEAR(Pos(c2).y, y0, 1e-4f);
    // One further move from rest shows that the refusal is complete and the body does not creep
    // forward.
    Vec3 stopped = Pos(c2);
    Tick(c2, {0.05f, -0.01f, 0});
    EXPECT_NEAR(Pos(c2).x, stopped.x, 1e-6f);
}

TEST_F(Motion, InsideAJumpBubbleEveryHorizontalRayIsCast) {
    LoadMap("slopes.tmj");
    // A wall of boxes right of the body: low part a bit further, high part
    // nearer, both within a direct impact of the lowest ray.
    auto wall = [&](const char* name, float left, float y0, float y1) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(kSolid);
        go->transform().SetPosition({left + 0.05f, (y0 + y1) * 0.5f, 0});
        go->AddComponent<BoxCollider2D>()->size = {0.1f, y1 - y0};
    };
    for (bool inBubble : {false, true}) {
        SCOPED_TRACE(inBubble ? "in a bubble" : "outside");
        // The second body starts 3 units further right because the first body and its walls are
        // still in the scene. Its bottom is at 0.36, just above the floor, and its height spans
        // the seam between the walls at 0.45.
        CharacterController2D* cc = Spawn({6.f + (inBubble ? 3.f : 0.f), 0.51f}, false, true);
        cc->GetComponent<PlayerController>()->_inJumper = inBubble;
        float right = cc->BodyBounds().max().x;
        float ox = right - kSkin;  // the rays' origin x
        // Distances are measured from the ray origin: 0.0205 to the low wall leaves 0.0005 to
        // move, and 0.0202 to the high wall leaves 0.0002.
        wall("Low", ox + 0.0205f, 0.32f, 0.45f);
        wall("High", ox + 0.0202f, 0.45f, 0.9f);
        physics.Step();
        int hits = 0;
        cc->onControllerCollidedEvent.Add([&](const RaycastHit2D& h) {
            // Counts hits on faces that point left, which leaves out the floor.
            if (h.normal.x < -0.5f) ++hits;
        });
        float x0 = Pos(cc).x;
        Tick(cc, {0.05f, 0, 0});
        float moved = Pos(cc).x - x0;
        if (inBubble) {
            EXPECT_GE(hits, 2);  // the low wall and the nearer high one
            // Outside a bubble the lowest ray ends the search and the body moves 0.0005; here the
            // higher rays are cast too and cut it to 0.0002. The tolerance of 0.00002 is small
            // enough to tell the two apart.
            EXPECT_NEAR(moved, 0.0202f - kSkin, 2e-5f);  // the nearest obstacle over the height
        } else {
            EXPECT_EQ(hits, 1);
            EXPECT_NEAR(moved, 0.0205f - kSkin, 2e-5f);  // stopped at the first direct impact
        }
    }
}

TEST_F(Motion, ListenersSeeTheHitsBeforeTheBodyMoves) {
    LoadMap("slopes.tmj");
    CharacterController2D* cc = Spawn({0.8f, 0.6f});
    std::vector<float> seenAt;
    int hits = 0;
    cc->onControllerCollidedEvent.Add([&](const RaycastHit2D& h) {
        ++hits;
        seenAt.push_back(cc->transform().position().y);
        EXPECT_TRUE(h.collider);
    });
    float before = Pos(cc).y;
    // The bottom is at 0.45 and the floor at 0.32, so a move of 0.2 is sure to hit it and be
    // shortened to about 0.13.
    Tick(cc, {0, -0.2f, 0});
    ASSERT_GT(hits, 0);
    // Exact comparison is intended: the listener must read the very position stored before the
    // move, not one close to it.
    for (float y : seenAt) EXPECT_EQ(y, before);
    EXPECT_LT(Pos(cc).y, before);
    // Standing on a tile still reports one-way state without any listener:
    // covered by the one-way test; here the ground is not one-way.
    EXPECT_FALSE(cc->isOnOneWayPlatform);
}

TEST_F(Motion, NestedAreasAreLeftOneAtATimeAndZombiesSwitchNothing) {
    LoadMap("areas.tmj");
    // Fly right at y = 2 through: outer fine area (0.64..3.2), the inner one
    // (1.28..1.92), the multi area (1.6..2.56) and the save blocker (3.52..3.84).
    CharacterController2D* cc = Spawn({0.3f, 2.0f});
    // x is the body's centre, so an area takes effect 0.1 before its left edge and ends 0.1 after
    // its right one. At 1.45 the multi area, reached at 1.5, is still off. At 2.2 the inner fine
    // area was left at 2.02 but the outer one holds until 3.3.
    struct Expect {
        float x;
        bool fine, multi, forced, noSave;
    } path[] = {
        {0.5f, false, false, false, false}, {1.0f, true, false, true, false},  {1.45f, true, false, true, false},
        {1.75f, true, true, true, false},   {2.2f, true, true, true, false},   {2.8f, true, false, true, false},
        {3.4f, false, false, false, false}, {3.7f, false, false, false, true}, {4.2f, false, false, false, false},
    };
    // One body travels the whole path, so the rows must be in ascending x and each row also
    // depends on the areas left before it.
    for (const Expect& e : path) {
        SCOPED_TRACE(e.x);
        while (Pos(cc).x < e.x) Tick(cc, {0.02f, 0, 0});
        EXPECT_EQ(cc->inFineRaycastArea, e.fine);
        EXPECT_EQ(cc->inMultiRaycastArea, e.multi);
        EXPECT_EQ(HackForceFixed(), e.forced);
        EXPECT_EQ(gm->InSaveBlocker, e.noSave);
    }
    // A zombie walking the same way switches nothing game-wide, not even a
    // switch set by someone else.
    gm->InSaveBlocker = true;
    CharacterController2D* z = Spawn({0.3f, 2.0f}, true);
    while (Pos(z).x < 2.f) Tick(z, {0.02f, 0, 0});
    EXPECT_TRUE(z->inFineRaycastArea);
    EXPECT_FALSE(HackForceFixed()) << "inside the fine areas";
    while (Pos(z).x < 4.2f) Tick(z, {0.02f, 0, 0});
    EXPECT_TRUE(gm->InSaveBlocker) << "through the save blocker and out of it";
}

// An inner area inside an outer one of the same kind: leaving the inner one
// keeps the outer one's flag and the fine stepping; only leaving the outer
// one switches them off. Both kinds, the inner area in the middle of the
// outer one and sharing its left edge.
TEST_F(Motion, LeavingAnInnerAreaKeepsTheOuterAreasSetting) {
    // With innerLeft at 1 both areas begin at the same edge, so the body enters them together
    // rather than one after the other.
    struct Case {
        const char* tag;
        float innerLeft;
    } cases[] = {{"RaycastArea", 2.f}, {"MultiRaycastArea", 2.f}, {"RaycastArea", 1.f}, {"MultiRaycastArea", 1.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " inner from x " + std::to_string(c.innerLeft));
        bool fine = std::string(c.tag) == "RaycastArea";
        std::vector<GameObject*> made;
        auto area = [&](const char* name, float left, float right) {
            GameObject* go = GameObject::Create(name);
            go->SetTag(c.tag);
            go->transform().SetPosition({(left + right) / 2, 2.f, 0});
            auto* box = go->AddComponent<BoxCollider2D>();
            box->size = {right - left, 2.f};
            box->isTrigger = true;
            made.push_back(go);
        };
        area("Outer", 1.f, 4.f);
        area("Inner", c.innerLeft, 3.f);
        physics.Step();
        CharacterController2D* cc = Spawn({0.3f, 2.f});
        made.push_back(cc->gameObject());
        auto flag = [&] { return fine ? cc->inFineRaycastArea : cc->inMultiRaycastArea; };
        auto other = [&] { return fine ? cc->inMultiRaycastArea : cc->inFineRaycastArea; };
        // The outer area spans 1 to 4, so the body touches it with its centre between 0.9 and 4.1.
        // The inner one ends at 3 and is left at 3.1, so 3.15 is just after that exit.
        struct Expect {
            float x;  // the body's centre; it is 0.2 wide
            bool inside;
        } path[] = {{0.8f, false}, {2.5f, true}, {3.15f, true}, {3.9f, true}, {4.15f, false}};
        // Every step between entering and leaving the outer area keeps the
        // flag, without the stay notification having to set it again.
        LogCapture log(true);
        int offSteps = 0;
        for (const Expect& e : path) {
            SCOPED_TRACE(e.x);
            while (Pos(cc).x < e.x) {
                Tick(cc, {0.01f, 0, 0});
                float x = Pos(cc).x;
                // The window keeps clear of the entry at 0.9 and the exit at 4.1. Checking after
                // each move catches a flag that drops out briefly, which the checks at the path's
                // points alone could miss.
                if (x > 1.15f && x < 3.85f && (!flag() || !HackForceFixed())) ++offSteps;
            }
            EXPECT_EQ(flag(), e.inside);
            EXPECT_FALSE(other());
            // Either kind of area turns the forced stepping on here, so this is checked for both
            // tags.
            EXPECT_EQ(HackForceFixed(), e.inside);
        }
        EXPECT_EQ(offSteps, 0);
        // This error is logged when a stay finds its flag off, so a count of zero shows that no
        // stay had to repair it.
        EXPECT_EQ(log.Count(LogLevel::Error, "Something very wrong! "), 0) << log.Dump();
        // The areas and the body are removed and physics is stepped, so the next case does not
        // meet the previous areas at the same place.
        for (GameObject* go : made) Destroy(go);
        rt.world().FlushDestroyed();
        physics.Step();
        ApplicationManager::SetHackForceFixed(false);
    }
}

TEST_F(Motion, AMovingBlockCarriesTheBodyOnlyInsideAFineArea) {
    LoadMap("areas.tmj");
    GameObject* blockIn = rt.world().FindObject("Layout/BlockIn");
    GameObject* blockOut = rt.world().FindObject("Layout/BlockOut");
    ASSERT_TRUE(blockIn && blockOut);
    for (GameObject* block : {blockIn, blockOut}) {
        bool inArea = block == blockIn;
        SCOPED_TRACE(inArea ? "inside a fine area" : "outside");
        float bx = block->transform().position().x;
        CharacterController2D* cc = Spawn({bx, 1.3f});
        // The bottom starts at 1.15 and the block's top is at 0.8, so about 18 moves of 0.02 reach
        // it and the others hold the body down on it.
        for (int i = 0; i < 40; ++i) Tick(cc, {0, -0.02f, 0});
        EXPECT_TRUE(cc->isGrounded());
        EXPECT_NEAR(Bottom(cc), 0.8f, kSkin + 1e-4f);  // on the block (held up to a skin above it)
        EXPECT_EQ(cc->isOnMovingBlock, inArea);
        float x0 = Pos(cc).x;
        // The block shifts and physics steps before the body's own move, which has no sideways
        // part. Any change in x therefore comes from being carried: 5 * 0.02 = 0.1.
        for (int i = 0; i < 5; ++i) {
            block->transform().SetPosition(block->transform().position() + Vec3{0.02f, 0, 0});
            physics.Step();
            Tick(cc, {0, -0.02f, 0});
        }
        if (inArea) {
            // Carrying works by parenting: the body becomes a child of the block and follows its
            // transform. Outside the fine area it stays under the game manager and the block
            // slides away beneath it.
            EXPECT_EQ(cc->transform().parent(), &block->transform());
            EXPECT_NEAR(Pos(cc).x - x0, 0.1f, 1e-4f);
            // Rising off it releases the body to the game manager.
            for (int i = 0; i < 10; ++i) Tick(cc, {0, 0.05f, 0});
            EXPECT_FALSE(cc->isOnMovingBlock);
            EXPECT_EQ(cc->transform().parent(), gameManager);
        } else {
            EXPECT_EQ(cc->transform().parent(), gameManager);
            EXPECT_NEAR(Pos(cc).x - x0, 0.f, 1e-6f);
        }
        Destroy(cc->gameObject());
        rt.world().FlushDestroyed();
        physics.Step();
    }
}

TEST_F(Motion, TriggersAreForwardedAndDestroyedOnesExit) {
    LoadMap("areas.tmj");
    CharacterController2D* cc = Spawn({4.2f, 1.52f});
    std::vector<std::string> seen;
    cc->onTriggerEnterEvent.Add([&](Collider2D& c) { seen.push_back("enter " + c.name()); });
    cc->onTriggerStayEvent.Add([&](Collider2D& c) { seen.push_back("stay " + c.name()); });
    cc->onTriggerExitEvent.Add([&](Collider2D& c) { seen.push_back("exit " + c.name()); });
    while (Pos(cc).x < 4.45f) Tick(cc, {0.02f, 0, 0});
    // A move of zero adds one more physics step while the body still overlaps the coin, giving the
    // stay after the enter.
    Tick(cc, {0, 0, 0});
    GameObject* coin = rt.world().FindObject("Layout/Coin");
    ASSERT_TRUE(coin);
    Destroy(coin);
    // The destroyed object is flushed before the step. The exit must still arrive, with a collider
    // whose name the listener can read.
    rt.world().FlushDestroyed();
    physics.Step();
    // The size is asserted before front, index 1 and back are read, as they need a filled list.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front(), "enter Coin");
    EXPECT_EQ(seen[1], "stay Coin");
    EXPECT_EQ(seen.back(), "exit Coin");
}

TEST_F(Motion, ZeroFrameTimeKeepsTheVelocityAndAMissedEnterIsReported) {
    LoadMap("areas.tmj");
    CharacterController2D* cc = Spawn({0.3f, 2.0f});
    Tick(cc, {0.02f, 0, 0});
    EXPECT_NEAR(cc->velocity.x, 1.f, 1e-5f);
    SetStepTime(0.f);
    // Capture starts after the ordinary move, so the single warning counted belongs to the move
    // with no frame time. A distance of 0.04 over zero seconds has no speed, and the earlier value
    // of 1 is kept.
    LogCapture log(true);
    Tick(cc, {0.04f, 0, 0});
    EXPECT_NEAR(cc->velocity.x, 1.f, 1e-5f);
    EXPECT_EQ(log.Count(LogLevel::Warning, "CharacterController2D - [WARNING] - Delta time is zero! There is something strange!"), 1);

    // A stay without its enter sets the flag and says so.
    Collider2D* area = rt.world().FindObject("Layout/OuterArea")->GetComponent<Collider2D>();
    // Calling the stay directly leaves out the enter that would have set the flag, which is the
    // mismatch the controller has to notice and make good.
    cc->OnTriggerStay2D(*area);
    EXPECT_TRUE(cc->inFineRaycastArea);
    EXPECT_TRUE(HackForceFixed());
    EXPECT_EQ(log.Count(LogLevel::Error, "Something very wrong! "), 1) << log.Dump();
    EXPECT_EQ(log.Count("inFineRaycastArea will be set to true"), 1) << log.Dump();
}

TEST_F(Motion, ContentSetsTheAuthoredFieldsByLayerNames) {
    RegisterPhysicsComponents();
    CharacterController2D::Register();
    // The first built object, or the build's error.
    auto build = [&](const std::string& json) -> Result<GameObject*> {
        Result<Value> defs = Value::ParseJson(json);
        if (!defs) return std::move(defs).error();
        Result<BuildResult> out = BuildObjects(*defs, scene, nullptr, "test.json");
        if (!out) return std::move(out).error();
        rt.world().ActivateBuilt(out->objects);
        return out->roots.empty() ? nullptr : out->roots[0];
    };
    // The masks are written in three forms: a layer name, a list of names and a plain number.
    Result<GameObject*> built = build(R"([{ "name": "Body", "components": [
        { "type": "Rigidbody2D", "bodyType": 1 },
        { "type": "BoxCollider2D", "size": [0.2, 0.3], "isTrigger": false },
        { "type": "CharacterController2D", "platformMask": "Solid", "oneWayPlatformMask": ["OneWay"],
          "movingPlatformMask": 1024, "slopeLimit": 40, "skinWidth": 0.03,
          "slopeSpeedMultiplier": [[-90, 2], [90, 0]] } ] }])");
    ASSERT_TRUE(built) << built.error().ToString();
    GameObject* go = *built;
    ASSERT_TRUE(go);
    auto* cc = go->GetComponent<CharacterController2D>();
    ASSERT_TRUE(cc);
    // The result is 256 | 512 = 768 although the content named layer 8 alone for this mask.
    EXPECT_EQ(cc->platformMask, (1u << kSolid) | (1u << kOneWay));  // one-way layers joined at creation
    EXPECT_EQ(cc->movingPlatformMask, 1024u);
    EXPECT_FLOAT_EQ(cc->slopeLimit, 40.f);
    EXPECT_FLOAT_EQ(cc->skinWidth(), 0.03f);
    EXPECT_FLOAT_EQ(cc->slopeSpeedMultiplier.Evaluate(0.f), 1.f);  // halfway between the authored keys
    // The keys run from 2 at -90 to 0 at 90, a fall of 1/90 per degree, so -45 gives 1.5.
    EXPECT_FLOAT_EQ(cc->slopeSpeedMultiplier.Evaluate(-45.f), 1.5f);
    EXPECT_FLOAT_EQ(go->GetComponent<BoxCollider2D>()->size.y, 0.3f);

    // One name in the list is valid and one is misspelt on purpose; the error has to give both the
    // field and the unknown name.
    Result<GameObject*> bad = build(R"([{ "name": "Bad", "components": [
        { "type": "CharacterController2D", "platformMask": "Solid, Soild" } ] }])");
    ASSERT_FALSE(bad);
    std::string error = bad.error().ToString();
    EXPECT_NE(error.find("platformMask"), std::string::npos) << error;
    EXPECT_NE(error.find("unknown layer \"Soild\""), std::string::npos) << error;
    // The second key's angle, 0, is below the first one's 10, so the curve is refused instead of
    // being sorted.
    Result<GameObject*> bad2 = build(R"([{ "name": "Bad2", "components": [
        { "type": "CharacterController2D", "slopeSpeedMultiplier": [[10, 1], [0, 2]] } ] }])");
    ASSERT_FALSE(bad2);
    error = bad2.error().ToString();
    EXPECT_NE(error.find("angles must ascend"), std::string::npos) << error;
}

TEST_F(Motion, BlocksBesideTheBodyInAFineAreaPushOrHoldIt) {
    LoadMap("areas.tmj");
    struct Case {
        // The tag picks the reaction. A DoorTimed block adds its deltaMove of 0.03 and ignores the
        // overlap; a MovingBlock moves the body by the overlap of 0.01. Both add a further 0.001,
        // and the MovingBlock that pushes also reports a wall.
        const char* name;
        const char* tag;
        float overlap;  // of the block's right face into the body
        float expectDx;
        bool expectWall;
    } cases[] = {
        {"a sliding timed door carries the body along", "DoorTimed", 0.01f, 0.03f + 0.001f, false},
        {"an overlapping block pushes the body out", "MovingBlock", 0.01f, 0.01f + 0.001f, true},
        {"a block out of reach does nothing", "MovingBlock", -0.005f, 0.f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CharacterController2D* cc = Spawn({1.0f, 2.0f});
        // The side check depends on being in the area, so this is confirmed before the block is
        // placed.
        ASSERT_TRUE(cc->inFineRaycastArea);
        GameObject* block = GameObject::Create("Block");
        block->SetTag(c.tag);
        block->SetLayer(kMoving);
        // The body's left side is at 0.9. The block's right face goes to 0.9 + overlap, and half
        // its width of 0.2 is taken off to get its centre; a negative overlap leaves a gap.
        block->transform().SetPosition({0.9f + c.overlap - 0.1f, 2.0f, 0});
        block->AddComponent<BoxCollider2D>()->size = {0.2f, 0.4f};
        // Added to each block whatever its tag, so the cases also show that a MovingBlock does not
        // use deltaMove.
        block->AddComponent<DoorTimedBehaviour>()->deltaMove = {0.03f, 0, 0};
        physics.Step();
        float x0 = Pos(cc).x;
        // With no movement asked for, the whole change in x is the block's doing.
        cc->move({0, 0, 0});
        EXPECT_NEAR(Pos(cc).x - x0, c.expectDx, 1e-5f);
        EXPECT_EQ(cc->hitWall, c.expectWall);
        Destroy(block);
        Destroy(cc->gameObject());
        rt.world().FlushDestroyed();
        physics.Step();
    }
}

TEST_F(Motion, OneWayMovingPlatformsCarryTheBodyWithoutAnyListener) {
    LoadMap("slopes.tmj");
    GameObject* platform = GameObject::Create("Lift");
    platform->SetTag("1wayTileMoving");
    platform->SetLayer(kOneWay);
    platform->transform().SetPosition({2.5f, 1.2f, 0});
    platform->AddComponent<BoxCollider2D>()->size = {0.64f, 0.1f};
    physics.Step();
    CharacterController2D* cc = Spawn({2.5f, 1.8f});
    // A precondition of the case: the one-way flags and the parenting have to come from the move
    // itself, not from a hit event with a subscriber.
    ASSERT_FALSE(cc->onControllerCollidedEvent.HasListeners());
    // The bottom starts at 1.65 and the platform's top is at 1.25, so about 8 moves land the body
    // and the rest keep it standing.
    for (int i = 0; i < 30; ++i) Tick(cc, {0, -0.05f, 0});
    EXPECT_TRUE(cc->isOnOneWayPlatform);
    EXPECT_TRUE(cc->isOnOneWayMovingPlatform);
    EXPECT_EQ(cc->transform().parent(), &platform->transform());
    EXPECT_NEAR(Bottom(cc), 1.25f, 1e-4f);
    // It rides along.
    float x0 = Pos(cc).x;
    // The platform alone is moved and no move is made on the body, so its 0.1 comes purely from
    // being a child of the platform.
    platform->transform().SetPosition(platform->transform().position() + Vec3{0.1f, 0, 0});
    physics.Step();
    EXPECT_NEAR(Pos(cc).x - x0, 0.1f, 1e-5f);
    // Rising off it releases it to the game manager.
    for (int i = 0; i < 5; ++i) Tick(cc, {0, 0.05f, 0});
    EXPECT_FALSE(cc->isOnOneWayMovingPlatform);
    EXPECT_EQ(cc->transform().parent(), gameManager);
}
