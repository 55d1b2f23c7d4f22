// Breakable tiles as destroyable cells of their layer's grid, and what the
// physics step looks at: bodies every step, the rest when they move.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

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

struct Cells : testing::Test {
    Runtime rt{RuntimeConfig{0.02}};
    PhysicsWorld physics{&rt};
    TilemapCollider2D* ground = nullptr;

    /// Rows from the top: '#' a full cell, 'B' a breakable tile (its own
    /// object, named "Brick x,y"), '.' empty; cells of 1 unit from `origin`.
    void Build(std::vector<const char*> rows, Vec2 origin = {0, 0}) {
        GameObject* go = GameObject::Create("Ground");
        go->SetLayer(kSolid);
        go->transform().SetPosition({origin.x, origin.y, 0});
        ground = go->AddComponent<TilemapCollider2D>();
        const int w = static_cast<int>(std::strlen(rows[0])), h = static_cast<int>(rows.size());
        ground->grid.Reset(w, h, 1.f, 1.f);
        for (int r = 0; r < h; ++r)
            for (int x = 0; x < w; ++x) {
                const int y = h - 1 - r;
                if (rows[static_cast<size_t>(r)][x] == '#') ground->grid.SetFull(x, y);
                if (rows[static_cast<size_t>(r)][x] == 'B') Brick(x, y);
            }
    }
    TileCellCollider2D* Brick(int x, int y) {
        GameObject* b = GameObject::Create("Brick " + std::to_string(x) + "," + std::to_string(y));
        b->SetActive(false);
        b->SetLayer(kSolid);
        b->transform().SetParent(&ground->transform(), false);
        auto* c = b->AddComponent<TileCellCollider2D>();
        c->cellX = x;
        c->cellY = y;
        b->SetActive(true);
        return c;
    }
    BoxCollider2D* Box(const char* name, Vec2 pos, Vec2 size, int layer, bool trigger, bool body) {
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
    std::string HitName(Vec2 origin, Vec2 dir, float dist) {
        RaycastHit2D h;
        if (!physics.Raycast(origin, dir, dist, kSolidMask, h)) return "none";
        return h.collider->gameObject()->name();
    }
};

TEST(TileGridCells, DestroyableCellsAnswerRaysAndOverlapsLikeFullOnesUntilCleared) {
    // The same picture twice: every other solid cell destroyable in the second.
    const char* rows[] = {"#..##.#", "##.#..#", "#######"};
    TileGrid full(7, 3, 0.32f, 0.32f), mixed(7, 3, 0.32f, 0.32f);
    int n = 0;
    for (int r = 0; r < 3; ++r)
        for (int x = 0; x < 7; ++x)
            if (rows[r][x] == '#') {
                full.SetFull(x, 2 - r);
                if (n++ % 2) mixed.SetDestroyable(x, 2 - r);
                else mixed.SetFull(x, 2 - r);
            }
    EXPECT_EQ(mixed.Kind(1, 1), CellKind::Destroyable);
    EXPECT_EQ(mixed.SolidCount(), full.SolidCount());
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> px(-0.2f, 2.4f), py(-0.2f, 1.2f);
    for (int i = 0; i < 400; ++i) {
        const Vec2 a{px(rng), py(rng)}, b{px(rng), py(rng)};
        SCOPED_TRACE("ray " + std::to_string(i));
        GridRayHit hf, hm;
        const bool f = full.Raycast(a, b, 1.f, hf), m = mixed.Raycast(a, b, 1.f, hm);
        ASSERT_EQ(f, m);
        if (!f) continue;
        EXPECT_FLOAT_EQ(hf.fraction, hm.fraction);
        EXPECT_EQ(hf.cellX, hm.cellX);
        EXPECT_EQ(hf.cellY, hm.cellY);
        const ConvexPolygon box = ConvexPolygon::Box(0.1f, 0.1f, a);
        EXPECT_EQ(full.Overlaps(box), mixed.Overlaps(box));
    }
    // Cleared, a destroyable cell is empty: the ray down column 1 stops a row lower.
    GridRayHit h;
    ASSERT_TRUE(mixed.Raycast({0.48f, 0.9f}, {0.48f, -0.1f}, 1.f, h));
    EXPECT_EQ(h.cellY, 1);
    mixed.SetEmpty(1, 1);
    EXPECT_EQ(mixed.Kind(1, 1), CellKind::Empty);
    ASSERT_TRUE(mixed.Raycast({0.48f, 0.9f}, {0.48f, -0.1f}, 1.f, h));
    EXPECT_EQ(h.cellY, 0);
}

TEST_F(Cells, ABreakableTileIsACellOfItsGridAndNamesItsOwnObject) {
    Build({"#B.#"}, {10, 0});
    physics.Step();
    EXPECT_EQ(ground->grid.Kind(1, 0), CellKind::Destroyable);
    EXPECT_EQ(physics.box2d().GetBodyCount(), 0) << "no Box2D body for a tile of the grid";
    // From the gap, leftwards: the brick's face at x = 12 (the grid starts at 10).
    RaycastHit2D h;
    ASSERT_TRUE(physics.Raycast({12.5f, 0.5f}, {-1, 0}, 5, kSolidMask, h));
    EXPECT_EQ(h.collider->gameObject()->name(), "Brick 1,0");
    EXPECT_NEAR(h.point.x, 12.f, 1e-5f);
    EXPECT_EQ(h.cellX, 1);
    // Rightwards the plain cell answers as the grid.
    EXPECT_EQ(HitName({12.5f, 0.5f}, {1, 0}, 5), "Ground");
    // An overlap over the brick and the full cell next to it finds both.
    Collider2D* found[4] = {};
    const int n = physics.OverlapBox({11.f, 0.5f}, {1.5f, 0.5f}, 0, kSolidMask, found, 4);
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back(found[i]->gameObject()->name());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Brick 1,0", "Ground"}));
    // The brick alone.
    ASSERT_EQ(physics.OverlapBox({11.5f, 0.5f}, {0.5f, 0.5f}, 0, kSolidMask, found, 4), 1);
    EXPECT_EQ(found[0]->gameObject()->name(), "Brick 1,0");
    EXPECT_EQ(found[0]->bounds().center.x, 11.5f);
}

TEST_F(Cells, ABrokenTileReadsEmptyAtOnceAndTheRayGoesOnToTheNextCell) {
    Build({"#BB#"});
    physics.Step();
    GameObject* first = GameObject::Find("Ground/Brick 2,0");
    ASSERT_TRUE(first);
    EXPECT_EQ(HitName({3.5f, 0.5f}, {-1, 0}, 5), "Brick 2,0");

    // Deactivated (as a pooled object would be): empty until it comes back.
    first->SetActive(false);
    EXPECT_EQ(ground->grid.Kind(2, 0), CellKind::Empty);
    EXPECT_EQ(HitName({3.5f, 0.5f}, {-1, 0}, 5), "Brick 1,0");
    first->SetActive(true);
    EXPECT_EQ(HitName({3.5f, 0.5f}, {-1, 0}, 5), "Brick 2,0");

    // Destroyed (broken): the cell is empty once the frame's destroyed objects are torn down.
    Destroy(first);
    rt.world().FlushDestroyed();
    EXPECT_EQ(ground->grid.Kind(2, 0), CellKind::Empty);
    EXPECT_EQ(HitName({3.5f, 0.5f}, {-1, 0}, 5), "Brick 1,0");
    Collider2D* found[2] = {};
    EXPECT_EQ(physics.OverlapBox({2.5f, 0.5f}, {0.5f, 0.5f}, 0, kSolidMask, found, 2), 0);

    // The rest of the level tears down in any order without touching freed cells.
    Destroy(ground->gameObject());
    rt.world().FlushDestroyed();
    EXPECT_EQ(physics.colliderCount(), 0);
}

TEST_F(Cells, ACellThatIsTakenOrOutsideItsGridCollidesWithNothing) {
    Build({"#B"});
    TileCellCollider2D* twice = Brick(1, 0);  // the first brick keeps the cell
    TileCellCollider2D* onFull = Brick(0, 0);
    TileCellCollider2D* outside = Brick(7, 0);
    physics.Step();
    EXPECT_EQ(twice->grid(), nullptr);
    EXPECT_EQ(onFull->grid(), nullptr);
    EXPECT_EQ(outside->grid(), nullptr);
    EXPECT_EQ(HitName({1.5f, 2.f}, {0, -1}, 5), "Brick 1,0");
    EXPECT_EQ(HitName({0.5f, 2.f}, {0, -1}, 5), "Ground");
    // Removing the refused one leaves the owner's cell as it is.
    twice->gameObject()->SetActive(false);
    EXPECT_EQ(ground->grid.Kind(1, 0), CellKind::Destroyable);
}

TEST_F(Cells, ATriggerBodyOverABreakableTileHearsTheTileNotTheGrid) {
    Build({"#B#"});
    BoxCollider2D* sensor = Box("Sensor", {1.5f, 1.4f}, {0.5f, 0.5f}, kOther, true, true);
    auto* log = sensor->gameObject()->AddComponent<TriggerLog>();
    physics.Step();
    EXPECT_TRUE(log->lines.empty()) << "above the tiles, only touching nothing";
    sensor->transform().SetPosition({1.5f, 1.f, 0});  // dips into the brick alone
    physics.Step();
    EXPECT_EQ(log->lines, (std::vector<std::string>{"enter Brick 1,0"}));
    log->lines.clear();
    sensor->transform().SetPosition({1.f, 1.f, 0});  // the brick and the full cell left of it
    physics.Step();
    std::sort(log->lines.begin(), log->lines.end());
    EXPECT_EQ(log->lines, (std::vector<std::string>{"enter Ground", "stay Brick 1,0"}));
    log->lines.clear();
    GameObject::Find("Ground/Brick 1,0")->SetActive(false);
    EXPECT_EQ(log->lines, (std::vector<std::string>{"exit Brick 1,0"}));
}

TEST_F(Cells, CollidersWithoutABodySyncOnlyWhenTheyMoveOrAreMarked) {
    std::vector<BoxCollider2D*> still;
    for (int i = 0; i < 50; ++i) still.push_back(Box("Still", {i * 2.f, 0}, {1, 1}, kSolid, false, false));
    BoxCollider2D* body = Box("Body", {0, 5}, {1, 1}, kOther, false, true);
    physics.Step();
    physics.Step();
    EXPECT_EQ(physics.syncedLastStep(), 0);

    // A size changed and marked: rebuilt at the next step, once.
    still[3]->size = {1, 3};
    still[3]->MarkShapeDirty();
    physics.Step();
    EXPECT_EQ(physics.syncedLastStep(), 1);
    EXPECT_EQ(HitName({6.f, 2.f}, {0, -1}, 1), "Still");  // its top is now at 1.5
    physics.Step();
    EXPECT_EQ(physics.syncedLastStep(), 0);

    // A body is looked at every step: its size change needs no mark.
    body->size = {3, 1};
    physics.Step();
    EXPECT_EQ(physics.syncedLastStep(), 1);
    RaycastHit2D h;
    EXPECT_TRUE(physics.Raycast({-1.2f, 6.f}, {0, -1}, 2, 1u << kOther, h));

    // A new layer moves a static collider to it at the next step.
    still[5]->gameObject()->SetLayer(kOther);
    physics.Step();
    EXPECT_EQ(physics.syncedLastStep(), 1);
    EXPECT_TRUE(physics.Raycast({10.f, 2.f}, {0, -1}, 3, 1u << kOther, h));
    EXPECT_EQ(h.collider.Get(), still[5]);

    // Moved many times in a step: synced once; moved and then removed: nothing left to sync.
    for (int i = 0; i < 10; ++i) still[7]->transform().SetPosition({14.f, i * 0.1f, 0});
    still[8]->transform().SetPosition({16.f, 3.f, 0});
    still[8]->gameObject()->SetActive(false);
    physics.Step();
    EXPECT_EQ(physics.syncedLastStep(), 1);
}

}  // namespace
