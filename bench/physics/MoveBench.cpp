// The cost of one CharacterController2D move over a large tile map, against
// the same 12 rays cast through Box2D's tree over the same tiles built one
// box per tile (what a general engine does), and the heap allocations of a
// move (counted by a replaced global operator new).

// The replaced operator new/delete pair malloc with free; g++ cannot see that.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <random>

#include "engine/object/GameObject.hpp"
#include "engine/object/Layers.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/time/Time.hpp"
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

struct Scene {
    Runtime rt{RuntimeConfig{0.02}};
    PhysicsWorld physics{&rt};
    CharacterController2D* cc = nullptr;
    b2World boxes{b2Vec2(0, 0)};
    int solidTiles = 0;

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
                    b2BodyDef bd;
                    bd.position.Set((x + 0.5f) * kCell, (y + 0.5f) * kCell);
                    b2PolygonShape box;
                    box.SetAsBox(kCell * 0.5f, kCell * 0.5f);
                    boxes.CreateBody(&bd)->CreateFixture(&box, 0.f);
                }
        boxes.Step(0.f, 0, 0);

        // The body stands on the ground at column 300.
        int gx = 300, gy = kH - 1;
        while (gy > 0 && !Solid(gx, gy - 1)) --gy;
        GameObject* go = GameObject::Create("Player");
        go->SetActive(false);
        go->SetLayer(11);
        go->transform().SetPosition({(gx + 0.5f) * kCell, gy * kCell + 0.151f, 0});
        go->AddComponent<Rigidbody2D>();
        go->AddComponent<BoxCollider2D>()->size = {0.2f, 0.3f};
        cc = go->AddComponent<CharacterController2D>();
        cc->platformMask = 1u << kSolidLayer;
        go->SetActive(true);
        physics.Step();
        for (int i = 0; i < 10; ++i) cc->move({0, -0.05f, 0});
    }
    ~Scene() = default;

    /// One move, alternating direction so the body walks on the spot.
    void Move(int i) { cc->move({(i & 1) ? -0.05f : 0.05f, -0.01f, 0}); }

    /// The 12 rays of a move (8 sideways, 4 down), through Box2D's tree.
    int Box2DRays(int i) {
        struct Closest : b2RayCastCallback {
            float f = 1.f;
            float ReportFixture(b2Fixture*, const b2Vec2&, const b2Vec2&, float fr) override { return f = fr; }
        };
        Bounds b = cc->BodyBounds();
        const float s = 0.02f;
        float dir = (i & 1) ? -1.f : 1.f;
        float ox = dir > 0 ? b.max().x - s : b.min().x + s;
        float y0 = b.min().y + s, dy = (b.size().y - 2 * s) / 7.f;
        int hits = 0;
        for (int r = 0; r < 8; ++r) {
            Closest c;
            boxes.RayCast(&c, b2Vec2(ox, y0 + r * dy), b2Vec2(ox + dir * (0.05f + s), y0 + r * dy));
            hits += c.f < 1.f;
        }
        float x0 = b.min().x + s, dx = (b.size().x - 2 * s) / 3.f;
        for (int r = 0; r < 4; ++r) {
            Closest c;
            boxes.RayCast(&c, b2Vec2(x0 + r * dx, y0), b2Vec2(x0 + r * dx, y0 - (0.01f + s)));
            hits += c.f < 1.f;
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

void BM_Box2D12Rays(benchmark::State& state) {
    Scene& s = TheScene();
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(s.Box2DRays(i++));
    state.counters["boxes"] = s.solidTiles;
}
BENCHMARK(BM_Box2D12Rays);

/// Both in one run, interleaved, with their ratio and the allocations.
void BM_MoveVersusBox2D(benchmark::State& state) {
    Scene& s = TheScene();
    using clock = std::chrono::steady_clock;
    constexpr int kBatch = 2000;
    double moveNs = 0, raysNs = 0;
    long long moves = 0, allocs = 0;
    int i = 0;
    for (auto _ : state) {
        auto t0 = clock::now();
        long long a0 = static_cast<long long>(benchsupport::Allocations());
        for (int k = 0; k < kBatch; ++k) s.Move(i++);
        long long a1 = static_cast<long long>(benchsupport::Allocations());
        auto t1 = clock::now();
        int h = 0;
        for (int k = 0; k < kBatch; ++k) h += s.Box2DRays(i + k);
        auto t2 = clock::now();
        benchmark::DoNotOptimize(h);
        allocs += a1 - a0;
        moves += kBatch;
        moveNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        raysNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
    }
    state.counters["move_ns"] = moveNs / static_cast<double>(moves);
    state.counters["box2d_12rays_ns"] = raysNs / static_cast<double>(moves);
    state.counters["move_over_12rays"] = moveNs / raysNs;
    state.counters["allocs_per_move"] = static_cast<double>(allocs) / static_cast<double>(moves);
    state.counters["tiles"] = kW * kH;
}
BENCHMARK(BM_MoveVersusBox2D)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
