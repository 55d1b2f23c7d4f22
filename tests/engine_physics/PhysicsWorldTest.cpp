/*
 * Builds small scenes of box, tilemap, polygon and edge colliders and checks what a PhysicsWorld
 * answers about them: ray casts, overlaps, and trigger enter, stay and exit calls. The fixture
 * gives each test a fresh runtime and world, and its helpers add colliders to whichever world is
 * current. Moved transforms reach the queries at the next Step, so tests set up, step, then ask,
 * while deactivation and destruction show without one. Step also sends the trigger calls, which
 * most checks read back from the lines a TriggerLog component gathers. Expected numbers come from
 * the scene's geometry, except for the grid comparison, where a second world of boxes supplies
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/runtime/Runtime.hpp"
#include "TriggerLog.hpp"

using namespace engine;

namespace {

using physicstest::kOther;
using physicstest::kSolid;
using physicstest::kSolidMask;
using physicstest::TriggerLog;

struct Physics : testing::Test {
    Runtime rt{RuntimeConfig{0.02}};
    PhysicsWorld physics{&rt};  // declared after the runtime: goes first

    // Creates a box centred on pos. The size and trigger flag are written straight into the
    // component after it was added, so MarkShapeDirty has to follow them. With body set, the
    // object also gets a Rigidbody2D, which decides whether it can form trigger contacts with
    // colliders that have none.
    BoxCollider2D* Box(const char* name, Vec2 pos, Vec2 size, int layer = kSolid, bool trigger = false,
                       bool body = false) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(layer);
        go->transform().SetPosition({pos.x, pos.y, 0});
        if (body) go->AddComponent<Rigidbody2D>();
        auto* b = go->AddComponent<BoxCollider2D>();
        b->size = size;
        b->isTrigger = trigger;
        b->MarkShapeDirty();
        return b;
    }
    // Builds a tilemap from text in which '#' is a full cell. The origin is the grid's lower left
    // corner, so with cell size 1 and two rows the top edge lies at origin.y + 2.
    TilemapCollider2D* Grid(const char* name, const char* const* rows, int h, Vec2 origin, float cell = 1.f) {
        GameObject* go = GameObject::Create(name);
        go->SetLayer(kSolid);
        go->transform().SetPosition({origin.x, origin.y, 0});
        auto* t = go->AddComponent<TilemapCollider2D>();
        // The first row sets the width for the whole grid, so no other row may be shorter.
        int w = static_cast<int>(std::strlen(rows[0]));
        t->grid.Reset(w, h, cell, cell);
        // Text rows run from the top down while cell rows count from the bottom up, hence the
        // flip: with h = 2, row 1, the last one written, becomes cell row 0.
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x)
                if (rows[r][x] == '#') t->grid.SetFull(x, h - 1 - r);
        return t;
    }
};

}  // namespace

TEST_F(Physics, OneRayCastAnswersOverGridsAndBoxes) {
    const char* rows[] = {"....", "####"};
    // The full bottom row fills y 0 to 1 across x 0 to 4. Standing on it are Sensor at x 1 to 2,
    // Wall at 2 to 3 and Elsewhere at 3 to 4, so a ray to the right at y 1.5 meets them in that
    // order.
    TilemapCollider2D* grid = Grid("Ground", rows, 2, {0, 0});
    BoxCollider2D* wall = Box("Wall", {2.5f, 1.5f}, {1, 1});
    Box("Sensor", {1.5f, 1.5f}, {1, 1}, kSolid, true);
    Box("Elsewhere", {3.5f, 1.5f}, {1, 1}, kOther);
    physics.Step();

    // Distances are measured from the origin to the surface hit. From x 0.2 the wall's left side
    // at 2 is 1.8 away, so a length of 1.7 misses, and Elsewhere at 3 is 2.8 away. A ray that
    // starts inside a box doesn't hit that box: from y 1.5 it goes on to the grid's top at 1, a
    // distance of 0.5.
    struct Case {
        const char* name;
        Vec2 origin, dir;
        float dist;
        uint32_t mask;
        const char* hit;  // nullptr: no hit
        float distance;
        Vec2 normal;
    } cases[] = {
        {"down onto the grid", {0.5f, 3.f}, {0, -1}, 5.f, kSolidMask, "Ground", 2.f, {0, 1}},
        {"right into the box (the trigger is skipped)", {0.2f, 1.5f}, {1, 0}, 5.f, kSolidMask, "Wall", 1.8f, {-1, 0}},
        {"down onto the box, closer than the grid", {2.5f, 3.f}, {0, -1}, 5.f, kSolidMask, "Wall", 1.f, {0, 1}},
        {"from inside the box: the grid below", {2.5f, 1.5f}, {0, -1}, 5.f, kSolidMask, "Ground", 0.5f, {0, 1}},
        {"from inside the box going up: nothing", {2.5f, 1.5f}, {0, 1}, 5.f, kSolidMask, nullptr, 0, {}},
        {"other layer only", {0.2f, 1.5f}, {1, 0}, 5.f, 1u << kOther, "Elsewhere", 2.8f, {-1, 0}},
        {"not long enough", {0.2f, 1.5f}, {1, 0}, 1.7f, kSolidMask, nullptr, 0, {}},
        {"unnormalised direction", {0.5f, 3.f}, {0, -10}, 5.f, kSolidMask, "Ground", 2.f, {0, 1}},
        {"zero length", {0.5f, 3.f}, {0, -1}, 0.f, kSolidMask, nullptr, 0, {}},
        {"zero direction", {0.5f, 3.f}, {0, 0}, 5.f, kSolidMask, nullptr, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RaycastHit2D h;
        bool hit = physics.Raycast(c.origin, c.dir, c.dist, c.mask, h);
        ASSERT_EQ(hit, c.hit != nullptr);
        ASSERT_EQ(static_cast<bool>(h), hit);
        if (!hit) continue;
        EXPECT_EQ(h.collider->name(), c.hit);
        EXPECT_NEAR(h.distance, c.distance, 1e-5f);
        // The fraction is the share of the requested length, for example 1.8 / 5 = 0.36. The
        // division is sound because the zero-length case expects no hit and was skipped above.
        EXPECT_NEAR(h.fraction, c.distance / c.dist, 1e-5f);
        EXPECT_NEAR(h.normal.x, c.normal.x, 1e-6f);
        EXPECT_NEAR(h.normal.y, c.normal.y, 1e-6f);
        // One case passes {0, -10}, so the direction is normalised before it is scaled by the
        // distance.
        EXPECT_NEAR(h.point.x, c.origin.x + c.dir.Normalized().x * c.distance, 1e-5f);
    }
    // The trigger answers when asked for.
    RaycastHit2D h;
    // With triggers included, Sensor's left side at x 1 comes before the wall's at 2.
    ASSERT_TRUE(physics.Raycast({0.2f, 1.5f}, {1, 0}, 5.f, kSolidMask, h, true));
    EXPECT_EQ(h.collider->name(), "Sensor");
    // A grid hit names its cell.
    ASSERT_TRUE(physics.Raycast({0.5f, 3.f}, {0, -1}, 5.f, kSolidMask, h));
    EXPECT_EQ(h.collider.Get(), grid);
    // x 0.5 lies in column 0, and the full row is cell row 0 because Grid flips the text rows.
    EXPECT_EQ(h.cellX, 0);
    EXPECT_EQ(h.cellY, 0);
    // A kept hit reads as none once its collider is gone.
    ASSERT_TRUE(physics.Raycast({2.5f, 3.f}, {0, -1}, 5.f, kSolidMask, h));
    // Destroy just marks the object; FlushDestroyed removes it. There is no Step before the next
    // checks, so both the kept hit and a new ray must notice the removal without one, and the ray
    // now falls through to the ground.
    Destroy(wall->gameObject());
    rt.world().FlushDestroyed();
    EXPECT_FALSE(h);
    EXPECT_TRUE(physics.Raycast({2.5f, 3.f}, {0, -1}, 5.f, kSolidMask, h));
    EXPECT_EQ(h.collider->name(), "Ground");
}

TEST_F(Physics, RayCastsOverAGridMatchTheSameTilesAsBoxColliders) {
    const char* rows[] = {"..........", "...##.....", "........#.", "..#....##.", "##########"};
    // Created before the second world exists, so the grid belongs to the fixture's world and the
    // boxes made below belong to the other.
    Grid("Grid", rows, 5, {-2.f, 1.f}, 0.32f);
    // A second world holds the same tiles as one box collider per tile.
    PhysicsWorld boxes;  // now the current world for new colliders
    // Each box is centred half a cell into its tile, with the same row flip as Grid. Row 1, column
    // 3 gives x = -2 + 3.5 * 0.32 = -0.88 and y = 1 + 3.5 * 0.32 = 2.12.
    for (int r = 0; r < 5; ++r)
        for (int x = 0; x < 10; ++x)
            if (rows[r][x] == '#')
                Box("Tile", {-2.f + (x + 0.5f) * 0.32f, 1.f + (4 - r + 0.5f) * 0.32f}, {0.32f, 0.32f});
    boxes.Step();
    physics.Step();
    // Holds the grid alone; a higher count would mean the tile boxes had joined this world and the
    // comparison would prove nothing.
    ASSERT_EQ(physics.colliderCount(), 1);
    struct Case {
        Vec2 origin, dir;
        float length;
    } cases[] = {
        {{-1.8f, 2.5f}, {0, -1}, 2.f},     {{-1.9f, 1.5f}, {1, 0}, 3.f},        {{-0.7f, 1.68f}, {1, 0}, 3.f},
        {{0.5f, 1.2f}, {-1, 0}, 3.f},      {{-1.f, 0.5f}, {0.6f, 0.8f}, 3.f},   {{-1.5f, 1.2f}, {1, 0}, 1.f},
        {{-2.1f, 2.9f}, {0.9f, -0.43589f}, 3.f}, {{-0.72f, 3.f}, {0, -1}, 3.f}, {{-1.2f, 1.32f}, {1, 0}, 3.f},
    };
    // No expected values are listed: the box world's answer is the reference, and the two must
    // agree on hit or miss before their geometry is compared.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin.x << "," << c.origin.y);
        RaycastHit2D g, b;
        bool hg = physics.Raycast(c.origin, c.dir, c.length, kSolidMask, g);
        bool hb = boxes.Raycast(c.origin, c.dir, c.length, kSolidMask, b);
        ASSERT_EQ(hg, hb);
        if (!hg) continue;
        EXPECT_NEAR(g.distance, b.distance, 1e-5f);
        EXPECT_NEAR(g.point.x, b.point.x, 1e-5f);
        EXPECT_NEAR(g.point.y, b.point.y, 1e-5f);
        EXPECT_NEAR(g.normal.x, b.normal.x, 1e-5f);
        EXPECT_NEAR(g.normal.y, b.normal.y, 1e-5f);
    }
    // Overlaps answer alike too, skin radius or not.
    struct Area {
        Vec2 center, size;
    } areas[] = {{{-1.84f, 1.64f + 0.16f + 0.01f}, {0.2f, 0.02f}}, {{-1.84f, 1.63f}, {0.2f, 0.02f}},
                 {{-1.f, 2.f}, {0.1f, 0.1f}}, {{-1.2f + 0.01f + 0.05f, 1.8f}, {0.1f, 0.1f}}};
    // The third area covers part of the full cell at x -1.04 to -0.72, y 1.96 to 2.28; the other
    // three lie in empty cells, the second with its top edge on a cell border at 1.64.
    for (const Area& a : areas) {
        SCOPED_TRACE(testing::Message() << a.center.x << "," << a.center.y);
        Collider2D* out[4];
        // Compared as "any at all" because the counts may differ: the grid is one collider however
        // many cells the area touches, while the other world has one per tile.
        EXPECT_EQ(physics.OverlapBox(a.center, a.size, 0, kSolidMask, out, 4) > 0,
                  boxes.OverlapBox(a.center, a.size, 0, kSolidMask, out, 4) > 0);
    }
}

TEST_F(Physics, OverlapsAreExactAndCapped) {
    Box("A", {0, 0}, {1, 1});
    Box("B", {2, 0}, {1, 1});
    Box("C", {4, 0}, {1, 1});
    physics.Step();
    Collider2D* out[8];
    EXPECT_EQ(physics.OverlapBox({1.f, 0}, {0.98f, 1}, 0, kSolidMask, out, 8), 0);  // 0.01 from both A and B
    EXPECT_EQ(physics.OverlapBox({1.0f, 0}, {1, 1}, 0, kSolidMask, out, 8), 0);   // touching both
    // Spans x 0.49 to 1.51, so it reaches 0.01 into A, which ends at 0.5, and into B, which starts
    // at 1.5. The calls above leave a gap or merely touch, and neither counts.
    EXPECT_EQ(physics.OverlapBox({1.0f, 0}, {1.02f, 1}, 0, kSolidMask, out, 8), 2);
    EXPECT_EQ(physics.OverlapArea({-1, -1}, {5, 1}, kSolidMask, out, 8), 3);
    // All three boxes lie in the area, but the buffer length passed in caps the result at 2.
    EXPECT_EQ(physics.OverlapArea({-1, -1}, {5, 1}, kSolidMask, out, 2), 2);
    EXPECT_EQ(physics.OverlapArea({-1, -1}, {5, 1}, 1u << kOther, out, 8), 0);
    // A rotated query box: its corner reaches B only when rotated.
    EXPECT_EQ(physics.OverlapBox({1.05f, 0.55f}, {0.1f, 0.1f}, 0, kSolidMask, out, 8), 0);
    // The angle is in degrees. At 90 the long side stands upright and the box spans x 2.9 to 3.1,
    // between B's end at 2.5 and C's start at 3.5. At 0 it spans 2.4 to 3.6 and reaches both.
    EXPECT_EQ(physics.OverlapBox({3.f, 0.f}, {1.2f, 0.2f}, 90, kSolidMask, out, 8), 0);
    EXPECT_EQ(physics.OverlapBox({3.f, 0.f}, {1.2f, 0.2f}, 0, kSolidMask, out, 8), 2);
}

TEST_F(Physics, CollidersFollowTheirTransformAndOnlyMovedOnesSync) {
    GameObject* parent = GameObject::Create("Platform");
    std::vector<BoxCollider2D*> still;
    // These never move and lie beyond the reach of the rays. They give the sync count its meaning:
    // updating everything would report 21 rather than 1.
    for (int i = 0; i < 20; ++i) still.push_back(Box("Still", {10.f + i * 2.f, 0}, {1, 1}));
    BoxCollider2D* carried = Box("Carried", {0, 0}, {1, 1});
    carried->transform().SetParent(&parent->transform());
    physics.Step();

    RaycastHit2D h;
    parent->transform().SetPosition({0, 5, 0});  // the parent moves: the child's collider follows
    EXPECT_TRUE(physics.Raycast({-2, 0}, {1, 0}, 4, kSolidMask, h));  // not synced before the step
    physics.Step();
    EXPECT_EQ(physics.syncedLastStep(), 1);
    EXPECT_FALSE(physics.Raycast({-2, 0}, {1, 0}, 4, kSolidMask, h));
    ASSERT_TRUE(physics.Raycast({-2, 5}, {1, 0}, 4, kSolidMask, h));
    EXPECT_EQ(h.collider.Get(), carried);
    physics.Step();
    EXPECT_EQ(physics.syncedLastStep(), 0);

    // Re-parented under a moved object with world position kept: no jump.
    GameObject* other = GameObject::Create("Other");
    other->transform().SetPosition({100, 100, 0});
    // The second argument keeps the world position, so the box stays at (0, 5) although its new
    // parent is at (100, 100), and the ray still meets its left side at -0.5.
    carried->transform().SetParent(&other->transform(), true);
    physics.Step();
    ASSERT_TRUE(physics.Raycast({-2, 5}, {1, 0}, 4, kSolidMask, h));
    EXPECT_NEAR(h.point.x, -0.5f, 1e-5f);

    // Scale resizes the shapes.
    carried->transform().SetLocalScale({2, 1, 1});
    physics.Step();
    ASSERT_TRUE(physics.Raycast({-2, 5}, {1, 0}, 4, kSolidMask, h));
    EXPECT_NEAR(h.point.x, -1.f, 1e-5f);

    // Deactivated: gone from queries at once; back when activated.
    carried->gameObject()->SetActive(false);
    // Asked without a Step in between: unlike a move, switching an object off or on must show in
    // the queries immediately.
    EXPECT_FALSE(physics.Raycast({-2, 5}, {1, 0}, 4, kSolidMask, h));
    carried->gameObject()->SetActive(true);
    EXPECT_TRUE(physics.Raycast({-2, 5}, {1, 0}, 4, kSolidMask, h));
}

TEST_F(Physics, TriggerContactsEnterStayAndExit) {
    BoxCollider2D* area = Box("Area", {0, 0}, {2, 2}, kOther, true);
    auto* areaLog = area->gameObject()->AddComponent<TriggerLog>();
    BoxCollider2D* player = Box("Player", {5, 0}, {1, 1}, kOther, false, true);
    auto* playerLog = player->gameObject()->AddComponent<TriggerLog>();
    BoxCollider2D* rock = Box("Rock", {0, 0}, {1, 1}, kSolid);  // no body: no contact with the area
    (void)rock;

    physics.Step();
    EXPECT_TRUE(playerLog->lines.empty());
    // The area ends at x 1 and the player is 1 wide, so at 1.4 its left side is at 0.9, an overlap
    // of 0.1. At 1.5 the side is exactly at 1, which is contact without overlap and ends the pair.
    player->transform().SetPosition({1.4f, 0, 0});  // overlaps the area's edge
    physics.Step();
    // Nothing moved since the last step, so the pair that lasted is reported as "stay" instead of
    // a second "enter".
    physics.Step();
    player->transform().SetPosition({1.5f, 0, 0});  // only touching: out
    physics.Step();
    EXPECT_EQ(playerLog->lines, (std::vector<std::string>{"enter Area", "stay Area", "exit Area"}));
    EXPECT_EQ(areaLog->lines, (std::vector<std::string>{"enter Player", "stay Player", "exit Player"}));

    // Driven by the frame loop's physics step too.
    playerLog->lines.clear();
    player->transform().SetPosition({0, 0, 0});
    rt.RunFrame();  // 0.02 s per frame: one physics step
    EXPECT_EQ(playerLog->lines, (std::vector<std::string>{"enter Area"}));

    // Deactivating either side exits at once.
    playerLog->lines.clear();
    area->gameObject()->SetActive(false);
    EXPECT_EQ(playerLog->lines, (std::vector<std::string>{"exit Area"}));
    // The log isn't cleared here, so the earlier exit stays in the list. The exit came from
    // SetActive itself, but the new enter has to wait for a Step to find the overlap again.
    area->gameObject()->SetActive(true);
    physics.Step();
    EXPECT_EQ(playerLog->lines, (std::vector<std::string>{"exit Area", "enter Area"}));

    // So does destroying one.
    playerLog->lines.clear();
    Destroy(area->gameObject());
    physics.Step();  // still there until the end of the frame
    rt.world().FlushDestroyed();
    EXPECT_EQ(playerLog->lines, (std::vector<std::string>{"stay Area", "exit Area"}));
    // The pair must be forgotten along with the object; if it were kept, the Step below could send
    // a second exit and the log would grow past two lines.
    EXPECT_EQ(physics.contactCount(), 0);
    physics.Step();
    EXPECT_EQ(playerLog->lines.size(), 2u);
}

TEST_F(Physics, TriggerPairsNeedABodyAndATrigger) {
    // Overlaps the rock, but neither of the two has a body, so they form no pair.
    Box("StaticTrigger", {0, 0}, {2, 2}, kOther, true);
    auto* rock = Box("Rock", {0, 0}, {1, 1});
    auto* rockLog = rock->gameObject()->AddComponent<TriggerLog>();
    auto* body = Box("Body", {0, 0}, {1, 1}, kSolid, false, true);
    auto* bodyLog = body->gameObject()->AddComponent<TriggerLog>();
    // A body and a trigger in one, so it pairs with the rock, which has neither, as well as with
    // Body.
    auto* sensorBody = Box("SensorBody", {0.5f, 0}, {1, 1}, kSolid, true, true);
    (void)sensorBody;
    const char* rows[] = {"###"};
    // One row of height 1 from y -1.5 puts the top at -0.5, exactly where the bottoms of the 1 x 1
    // boxes are.
    auto* grid = Grid("Ground", rows, 1, {-1.5f, -1.5f});  // its top touches the boxes' bottoms
    physics.Step();
    // The rock has no body and is no trigger: it only hears the body trigger.
    EXPECT_EQ(rockLog->lines, (std::vector<std::string>{"enter SensorBody"}));
    // The plain body hears both triggers, never the grid (neither is a trigger).
    std::vector<std::string> got = bodyLog->lines;
    // The test doesn't depend on the order in which one Step reports several new pairs.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"enter SensorBody", "enter StaticTrigger"}));
    // A trigger grid is heard by bodies that dip into it.
    grid->isTrigger = true;
    auto* gridLog = grid->gameObject()->AddComponent<TriggerLog>();
    physics.Step();
    EXPECT_EQ(gridLog->lines.size(), 0u);  // touching is not overlapping
    // Body's bottom drops to -0.7, 0.2 into the grid. SensorBody still just touches at -0.5, and
    // StaticTrigger reaches into the grid but neither of them has a body, so a single enter is
    // expected.
    body->transform().SetPosition({0, -0.2f, 0});
    physics.Step();
    EXPECT_EQ(gridLog->lines, (std::vector<std::string>{"enter Body"}));
}

TEST_F(Physics, AHandlerThatDestroysItsTriggerDuringDispatchIsSafe) {
    class Eater : public Component {
    public:
        // Enters and exits are counted apart, so a coin that is skipped, reported twice or never
        // released shows up as a wrong total.
        int enters = 0, exits = 0;
        void OnTriggerEnter2D(Collider2D& o) override {
            ++enters;
            o.gameObject()->SetActive(false);  // leaves the world inside the dispatch
        }
        void OnTriggerExit2D(Collider2D&) override { ++exits; }
    };
    auto* player = Box("Player", {0, 0}, {1, 1}, kSolid, false, true);
    auto* eater = player->gameObject()->AddComponent<Eater>();
    Box("Coin1", {0, 0}, {0.5f, 0.5f}, kOther, true);
    Box("Coin2", {0.2f, 0}, {0.5f, 0.5f}, kOther, true);
    // Both coins lie inside the player, so one Step finds two new pairs. Switching off the first
    // coin from its handler must not cost the second its enter, and each switch-off also brings
    // the matching exit before Step returns.
    physics.Step();
    EXPECT_EQ(eater->enters, 2);
    EXPECT_EQ(eater->exits, 2);
    EXPECT_EQ(physics.contactCount(), 0);
    physics.Step();
    EXPECT_EQ(eater->enters, 2);
}

TEST_F(Physics, PolygonAndEdgeColliders) {
    GameObject* go = GameObject::Create("Ramp");
    go->SetLayer(kSolid);
    auto* poly = go->AddComponent<PolygonCollider2D>();
    // An L-shaped (concave) outline: split into triangles.
    poly->points = {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}};
    poly->MarkShapeDirty();
    GameObject* e = GameObject::Create("Edge");
    e->SetLayer(kSolid);
    e->transform().SetPosition({10, 0, 0});
    auto* edge = e->AddComponent<EdgeCollider2D>();
    edge->points = {{0, 0}, {2, 2}, {4, 0}};
    edge->MarkShapeDirty();
    physics.Step();
    RaycastHit2D h;
    // Tells the concave outline from its convex hull: at x 2 the L's lower bar ends at y 1, while
    // a hull would run from (3, 1) to (1, 3) and stop the ray at y 2.
    ASSERT_TRUE(physics.Raycast({2, 5}, {0, -1}, 10, kSolidMask, h));
    EXPECT_NEAR(h.point.y, 1.f, 1e-5f);  // the notch
    ASSERT_TRUE(physics.Raycast({0.5f, 5}, {0, -1}, 10, kSolidMask, h));
    EXPECT_NEAR(h.point.y, 3.f, 1e-5f);
    Collider2D* out[2];
    // Spans 1.75 to 2.25 on both axes, which the hull would reach into but the L does not.
    EXPECT_EQ(physics.OverlapBox({2, 2}, {0.5f, 0.5f}, 0, kSolidMask, out, 2), 0);  // inside the notch
    EXPECT_EQ(physics.OverlapBox({2, 0.5f}, {0.5f, 0.5f}, 0, kSolidMask, out, 2), 1);
    // Edges: two-sided, hit from above and below.
    ASSERT_TRUE(physics.Raycast({11, 5}, {0, -1}, 10, kSolidMask, h));
    EXPECT_NEAR(h.point.y, 1.f, 1e-5f);
    ASSERT_TRUE(physics.Raycast({11, -5}, {0, 1}, 10, kSolidMask, h));
    EXPECT_NEAR(h.point.y, 1.f, 1e-5f);
    // Hit from below, the normal points back towards the ray. The edge climbs at 45 degrees, so
    // its y part is minus the square root of one half.
    EXPECT_NEAR(h.normal.y, -0.7071f, 1e-3f);
}

namespace {
struct BadQuery {
    const char* what;
    Vec2 origin, dir;
    float dist;
};
}  // namespace

// Box2D asserts on an empty or non-finite ray (also in a release build of
// Debian's library): such a query is refused with a warning and hits nothing.
TEST_F(Physics, NonFiniteOrVanishingRaysAndBoxesAreRefusedNotHandedToBox2D) {
    Box("Wall", {2.5f, 1.5f}, {1, 1});
    // Coordinates near 1e7 are still valid as long as the ray has a usable length; the last check
    // of the test aims at this wall.
    Box("FarWall", {1e7f, 0.f}, {4, 4});
    physics.Step();
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    // In the last case neighbouring floats at 1e7 are 1 apart, so subtracting 0.02 gives the
    // origin again and the ray's start and end coincide.
    const BadQuery cases[] = {
        {"NaN origin", {nan, 1.5f}, {1, 0}, 5.f},
        {"infinite origin", {-inf, 1.5f}, {1, 0}, 5.f},
        {"NaN direction", {0.f, 1.5f}, {nan, 0}, 5.f},
        {"NaN distance", {0.f, 1.5f}, {1, 0}, nan},
        {"a skin-long ray at a height of 1e7, where it rounds to nothing", {2.5f, 1e7f}, {0, -1}, 0.02f},
    };
    for (const BadQuery& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case keeps warnings from adding up, so the count below proves one
        // warning per refused call.
        LogCapture log(true);
        RaycastHit2D hit;
        EXPECT_FALSE(physics.Raycast(c.origin, c.dir, c.dist, kSolidMask, hit));
        EXPECT_EQ(log.Count(LogLevel::Warning, "PhysicsWorld: refused"), 1);
    }
    {
        LogCapture log(true);
        EXPECT_EQ(physics.OverlapBox({nan, 1.5f}, {1, 1}, 0.f, kSolidMask), nullptr);
        // Centred on Wall, so a null result here can't be put down to empty space.
        EXPECT_EQ(physics.OverlapBox({2.5f, 1.5f}, {inf, 1}, 0.f, kSolidMask), nullptr);
        EXPECT_EQ(log.Count(LogLevel::Warning, "PhysicsWorld: refused an overlap"), 2);
    }
    // A collider moved to a non-finite place keeps its last one.
    {
        LogCapture log(true);
        BoxCollider2D* mover = Box("Mover", {6.5f, 1.5f}, {1, 1});
        // This Step gives the box a valid place to fall back on before the NaN arrives.
        physics.Step();
        mover->transform().SetPosition({nan, 0.f, 0.f});
        physics.Step();
        EXPECT_TRUE(log.Contains("Mover")) << "the warning names the object";
        // Starts at x 5, past Wall, and meets the mover's left side at 6, where it was before the
        // bad move.
        EXPECT_EQ(physics.Raycast({5.f, 1.5f}, {1, 0}, 5.f, kSolidMask).collider.Get(), mover);
    }
    // Sound rays still hit, near and far.
    EXPECT_EQ(physics.Raycast({0.f, 1.5f}, {1, 0}, 5.f, kSolidMask).collider->name(), "Wall");
    // The ray is vertical: its y runs from 4 to 0, where floats are fine enough, and meets the
    // wall's top at y 2 despite the huge x.
    EXPECT_TRUE(physics.Raycast({1e7f, 4.f}, {0, -1}, 4.f, kSolidMask).collider.Get());
}
