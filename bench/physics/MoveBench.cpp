// The cost of one CharacterController2D move over a large tile map, against
// the very rays that move casts (recorded through the physics world's ray
// log) cast again three ways:
//   through the grid           our own queries alone, called as the
//                              controller calls them (Physics2D::Raycast):
//                              what the controller adds is the difference
//   through Box2D, one box per tile (what a general engine does)
//   through Box2D, tiles merged into rectangles (the best arrangement a Box2D
//                              game would use: rows merged into runs, equal
//                              runs of consecutive rows into rectangles)
// The map holds, as every shipped level does, one Box2D collider on the Solid
// layer (so the grid's rays also pass Box2D's tree) and one moving block on
// the moving-platform layer near the body. All four run interleaved in one
// benchmark, batch after batch, so they share the machine's noise. The heap
// allocations of a move are counted by the shared counter.

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <utility>
#include <vector>
#include <cstdlib>
#include <new>
#include <random>

#include "engine/object/GameObject.hpp"
#include "engine/object/Layers.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/time/Time.hpp"
#include "core/frame/GameManager.hpp"
#include "player/motion/CharacterController2D.hpp"
#include "AllocCounter.hpp"

using namespace engine;

namespace {

constexpr int kW = 600, kH = 250;  // 150,000 cells, over 100,000 of them solid
constexpr float kCell = 0.32f;
constexpr int kSolidLayer = 8;

/// Ground in the lower half, with steps, holes and floating platforms above.
bool Solid(int x, int y) {
    int ground = 185 + static_cast<int>(8 * std::sin(x * 0.05f));
    if (y < ground) return (x % 37) != 0 || y < ground - 6;
    std::mt19937 rng(static_cast<unsigned>(x / 6 * 131 + y / 3));
    return y % 12 == 0 && (rng() % 3 == 0);
}

constexpr int kMovingLayer = 9;

/// Box2D's closest hit on the mask's layers (categories are layer bits).
struct Closest : b2RayCastCallback {
    uint32_t mask = ~0u;
    float f = 1.f;
    float ReportFixture(b2Fixture* fx, const b2Vec2&, const b2Vec2&, float fr) override {
        if ((fx->GetFilterData().categoryBits & mask) == 0) return -1.f;
        return f = fr;
    }
};

void AddBox(b2World& w, float cx, float cy, float hx, float hy, int layer) {
    b2BodyDef bd;
    bd.position.Set(cx, cy);
    b2PolygonShape box;
    box.SetAsBox(hx, hy);
    b2FixtureDef fd;
    fd.shape = &box;
    fd.filter.categoryBits = static_cast<uint16_t>(1u << layer);
    w.CreateBody(&bd)->CreateFixture(&fd);
}

struct Scene {
    Runtime rt{RuntimeConfig{0.02}};
    PhysicsWorld physics{&rt};
    CharacterController2D* cc = nullptr;
    b2World boxes{b2Vec2(0, 0)};   ///< one box per tile
    b2World merged{b2Vec2(0, 0)};  ///< tiles merged into rectangles
    int solidTiles = 0;
    int mergedBoxes = 0;
    Transform* block = nullptr;     ///< the moving block
    Vec2 blockHome;

    Scene() {
        Layers::SetName(kSolidLayer, "Solid");
        Clock::Current()->deltaTime = 0.02f;  // the step the moves stand for
        GameObject* map = GameObject::Create("Map");
        map->SetLayer(kSolidLayer);
        auto* grid = map->AddComponent<TilemapCollider2D>();
        grid->grid.Reset(kW, kH, kCell, kCell);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (Solid(x, y)) {
                    grid->grid.SetFull(x, y);
                    ++solidTiles;
                    AddBox(boxes, (x + 0.5f) * kCell, (y + 0.5f) * kCell, kCell * 0.5f, kCell * 0.5f, kSolidLayer);
                }
        // Rows into runs, then equal runs of consecutive rows into rectangles.
        std::map<std::pair<int, int>, int> open;  // run (first, last column) -> first row
        auto emit = [&](int x0, int x1, int y0, int y1) {
            AddBox(merged, (x0 + x1 + 1) * 0.5f * kCell, (y0 + y1 + 1) * 0.5f * kCell, (x1 - x0 + 1) * 0.5f * kCell,
                   (y1 - y0 + 1) * 0.5f * kCell, kSolidLayer);
            ++mergedBoxes;
        };
        for (int y = 0; y <= kH; ++y) {
            std::map<std::pair<int, int>, int> next;
            for (int x = 0; y < kH && x < kW;) {
                if (!Solid(x, y)) {
                    ++x;
                    continue;
                }
                int x1 = x;
                while (x1 + 1 < kW && Solid(x1 + 1, y)) ++x1;
                auto it = open.find({x, x1});
                next[{x, x1}] = it != open.end() ? it->second : y;
                if (it != open.end()) open.erase(it);
                x = x1 + 1;
            }
            for (const auto& [run, y0] : open) emit(run.first, run.second, y0, y - 1);
            open.swap(next);
        }

        // One Box2D collider on the Solid layer, away from the body (as a
        // level's one Box2D-backed solid thing would be).
        GameObject* lone = GameObject::Create("Lone solid box");
        lone->SetLayer(kSolidLayer);
        lone->transform().SetPosition({20.f, 70.f, 0});
        lone->AddComponent<BoxCollider2D>()->size = {0.32f, 0.32f};
        AddBox(boxes, 20.f, 70.f, 0.16f, 0.16f, kSolidLayer);
        AddBox(merged, 20.f, 70.f, 0.16f, 0.16f, kSolidLayer);

        // The body stands on the ground at column 300.
        int gx = 300, gy = kH - 1;
        while (gy > 0 && !Solid(gx, gy - 1)) --gy;
        // The game manager's object, which a free body is a child of in the game.
        GameObject::Create("GameManager")->AddComponent<GameManager>();
        GameObject* go = GameObject::Create("Player");
        go->SetActive(false);
        go->SetLayer(11);
        go->transform().SetPosition({(gx + 0.5f) * kCell, gy * kCell + 0.151f, 0});
        go->AddComponent<Rigidbody2D>();
        go->AddComponent<BoxCollider2D>()->size = {0.2f, 0.3f};
        cc = go->AddComponent<CharacterController2D>();
        cc->platformMask = 1u << kSolidLayer;
        cc->movingPlatformMask = 1u << kMovingLayer;
        go->SetActive(true);

        // A moving block a little above and beside the body, drifting.
        GameObject* b = GameObject::Create("Moving block");
        b->SetLayer(kMovingLayer);
        blockHome = {(gx + 3.5f) * kCell, gy * kCell + 0.6f};
        b->transform().SetPosition({blockHome.x, blockHome.y, 0});
        b->AddComponent<BoxCollider2D>()->size = {0.64f, 0.32f};
        block = &b->transform();
        AddBox(boxes, blockHome.x, blockHome.y, 0.32f, 0.16f, kMovingLayer);
        AddBox(merged, blockHome.x, blockHome.y, 0.32f, 0.16f, kMovingLayer);
        boxes.Step(0.f, 0, 0);
        merged.Step(0.f, 0, 0);

        physics.Step();
        for (int i = 0; i < 10; ++i) cc->move({0, -0.05f, 0});
    }
    ~Scene() = default;

    /// The block drifts between batches (synced by a physics step, untimed).
    void DriftBlock(int batch) {
        block->SetPosition({blockHome.x + 0.1f * std::sin(batch * 0.3f), blockHome.y, 0});
        physics.Step();
    }

    /// One move, alternating direction so the body walks on the spot.
    void Move(int i) { cc->move({(i & 1) ? -0.05f : 0.05f, -0.01f, 0}); }

    /// The rays of the next two moves (one each way), as the move asks them.
    void RecordRays(int i, std::vector<PhysicsWorld::RayRecord>& rays) {
        rays.clear();
        physics.SetRayLog(&rays);
        Move(i);
        Move(i + 1);
        physics.SetRayLog(nullptr);
    }
    static int ThroughBox2D(const b2World& w, const std::vector<PhysicsWorld::RayRecord>& rays) {
        int hits = 0;
        for (const auto& r : rays) {
            Closest c;
            c.mask = r.mask;
            const float len = r.direction.Length();
            const Vec2 d = r.direction * (r.distance / len);
            w.RayCast(&c, b2Vec2(r.origin.x, r.origin.y), b2Vec2(r.origin.x + d.x, r.origin.y + d.y));
            hits += c.f < 1.f;
        }
        return hits;
    }
    /// As the controller casts them: through Physics2D, each into a hit of its own.
    static int ThroughGrid(const std::vector<PhysicsWorld::RayRecord>& rays) {
        int hits = 0;
        for (const auto& r : rays) {
            RaycastHit2D h;
            hits += Physics2D::Raycast(r.origin, r.direction, r.distance, r.mask, h);
        }
        return hits;
    }
};

Scene& TheScene() {
    static Scene s;
    return s;
}

void BM_Move(benchmark::State& state) {
    Scene& s = TheScene();
    int i = 0;
    for (auto _ : state) {
        s.Move(i++);
        benchmark::DoNotOptimize(s.cc->collisionState);
    }
    state.counters["tiles"] = kW * kH;
}
BENCHMARK(BM_Move);

/// The move and its own rays three ways, interleaved batch by batch.
void BM_MoveVersusItsRays(benchmark::State& state) {
    Scene& s = TheScene();
    using clock = std::chrono::steady_clock;
    constexpr int kBatch = 1000;  // moves per batch (pairs of rays replayed: kBatch / 2)
    auto ns = [](clock::time_point a, clock::time_point b) { return std::chrono::duration<double, std::nano>(b - a).count(); };
    std::vector<PhysicsWorld::RayRecord> rays;
    rays.reserve(64);
    double moveNs = 0, gridNs = 0, tilesNs = 0, mergedNs = 0;
    long long moves = 0, allocs = 0, rayCount = 0;
    int i = 0, batch = 0, sink = 0;
    for (auto _ : state) {
        s.DriftBlock(batch++);
        s.RecordRays(i, rays);
        i += 2;
        rayCount += static_cast<long long>(rays.size());
        long long a0 = static_cast<long long>(benchsupport::Allocations());
        auto t0 = clock::now();
        for (int k = 0; k < kBatch; ++k) s.Move(i++);
        auto t1 = clock::now();
        allocs += static_cast<long long>(benchsupport::Allocations()) - a0;
        for (int k = 0; k < kBatch / 2; ++k) sink += Scene::ThroughGrid(rays);
        auto t2 = clock::now();
        for (int k = 0; k < kBatch / 2; ++k) sink += Scene::ThroughBox2D(s.boxes, rays);
        auto t3 = clock::now();
        for (int k = 0; k < kBatch / 2; ++k) sink += Scene::ThroughBox2D(s.merged, rays);
        auto t4 = clock::now();
        moveNs += ns(t0, t1);
        gridNs += ns(t1, t2);
        tilesNs += ns(t2, t3);
        mergedNs += ns(t3, t4);
        moves += kBatch;
    }
    benchmark::DoNotOptimize(sink);
    const double m = static_cast<double>(moves);
    state.counters["rays_per_move"] = static_cast<double>(rayCount) / (2.0 * static_cast<double>(batch));
    state.counters["move_ns"] = moveNs / m;
    state.counters["grid_rays_ns"] = gridNs / m;
    state.counters["box2d_tiles_ns"] = tilesNs / m;
    state.counters["box2d_merged_ns"] = mergedNs / m;
    state.counters["move_over_grid_rays"] = moveNs / gridNs;
    state.counters["move_over_box2d_tiles"] = moveNs / tilesNs;
    state.counters["move_over_box2d_merged"] = moveNs / mergedNs;
    state.counters["allocs_per_move"] = static_cast<double>(allocs) / m;
    state.counters["tiles"] = s.solidTiles;
    state.counters["merged_boxes"] = s.mergedBoxes;
}
BENCHMARK(BM_MoveVersusItsRays)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
