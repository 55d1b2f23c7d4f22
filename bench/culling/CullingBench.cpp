// The cost of the visibility and culling update per frame under a camera
// that moves all the time, for a large level (10,000 static sprites and
// 1,000 movers in 100 culling groups) against a small one (100 sprites, 10
// movers in one group), at the same density of objects:
//   Culling/Large, Culling/Small   one frame's work: the movers of the groups
//                                  in view are stepped (as the sine-mover
//                                  manager does), then the visibility pass
//                                  (renderers entering or leaving the view,
//                                  the groups' spheres tested, their changes
//                                  switching the groups' movers)
//   Culling/LargeVersusSmall       both levels alive in one process, their
//                                  frames run in turn (one Large, one
//                                  Small, ...) over a sweep of the large
//                                  level, so both see the same load and the
//                                  same machine noise: the medians, the 99th
//                                  percentiles and their ratios
// Each reports the median and 99th percentile frame time, the heap
// allocations per steady frame, and how many renderers and spheres changed
// state per frame. The goal: Large at most 2× Small, 0 allocations.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocCounter.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/CullingGroup.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/Runtime.hpp"

using namespace engine;

namespace {

constexpr float kAreaPerSprite = 4.f;  ///< square units per static sprite (the density of both levels)
constexpr int kMoversPerGroup = 10;

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct Level {
    Runtime rt;
    ArtLibrary art;
    std::unique_ptr<RenderWorld> render;
    Camera* camera = nullptr;
    float width = 0.f, height = 0.f;
    struct Mover {
        Transform* transform;
        Vec3 start;
        float phase;
    };
    std::vector<Mover> movers;
    std::vector<unsigned char> groupOn;  ///< the group's movers are switched on
    std::vector<BoundingSphere> spheres;
    std::unique_ptr<CullingGroup> groups;
    float t = 0.f;
    int frame = 0;

    Level(int sprites, int moverCount) {
        art.MakeCurrent();
        ArtShape sq;
        sq.kind = ArtShape::Kind::Rect;
        sq.points = {{0.f, 0.f}, {32.f, 32.f}};
        sq.hasFill = true;
        art.AddSprite("unit", 32, 32, 32.f, {0.5f, 0.5f}, {sq});
        RenderWorldConfig cfg;
        cfg.installHooks = false;
        render = std::make_unique<RenderWorld>(rt, cfg);
        // A strip four times as wide as high, sized for the density.
        const float area = sprites * kAreaPerSprite;
        height = std::sqrt(area / 4.f);
        width = height * 4.f;
        uint32_t rng = 12345;
        auto rnd = [&] {
            rng = rng * 1664525u + 1013904223u;
            return (rng >> 8) / 16777216.f;
        };
        for (int i = 0; i < sprites; ++i) {
            GameObject* go = GameObject::Create("Deco");
            go->transform().SetPosition({rnd() * width, rnd() * height, 0.f});
            go->AddComponent<SpriteRenderer>()->SetSprite("unit");
        }
        const int groupCount = std::max(1, moverCount / kMoversPerGroup);
        groupOn.assign(size_t(groupCount), 0);
        spheres.resize(size_t(groupCount));
        for (int g = 0; g < groupCount; ++g) {
            Vec3 c{rnd() * width, rnd() * height, 0.f};
            spheres[size_t(g)] = {c, 3.f};
            for (int k = 0; k < kMoversPerGroup; ++k) {
                GameObject* go = GameObject::Create("Mover");
                Vec3 p{c.x + rnd() * 4.f - 2.f, c.y + rnd() * 4.f - 2.f, 0.f};
                go->transform().SetPosition(p);
                go->AddComponent<SpriteRenderer>()->SetSprite("unit");
                movers.push_back({&go->transform(), p, rnd() * 6.f});
            }
        }
        GameObject* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camera = camGo->AddComponent<Camera>();
        camera->SetOrthographicSize(5.f);
        groups = std::make_unique<CullingGroup>();
        groups->SetTargetCamera(camera);
        groups->SetBoundingSpheres(spheres.data(), groupCount);
        groups->onStateChanged = [this](const CullingGroupEvent& e) {
            if (e.hasBecomeVisible) groupOn[size_t(e.index)] = 1;
            else if (e.hasBecomeInvisible) groupOn[size_t(e.index)] = 0;
        };
        MoveCamera();
        render->UpdateVisibility();
    }

    /// Makes this level's world, render world and camera the current ones
    /// (the main camera is the first camera tagged so, whatever its world).
    void Use(Level* other) {
        rt.world().MakeCurrent();
        render->MakeCurrent();
        if (other) other->camera->gameObject()->SetTag("Untagged");
        camera->gameObject()->SetTag("MainCamera");
    }

    void MoveCamera() {
        // Sweeps the strip back and forth at 6 units per second, bobbing.
        const float span = std::max(1.f, width - 20.f);
        const float x = 10.f + span * 0.5f * (1.f - std::cos(t * 6.f / span * 2.f));
        const float y = height * 0.5f + std::sin(t * 0.7f) * std::min(2.f, height * 0.25f);
        camera->transform().SetPosition({x, y, -10.f});
    }

    /// Frames of one full sweep of the camera, there and back.
    int SweepFrames() const {
        const float span = std::max(1.f, width - 20.f);
        return int(std::ceil(6.2831853f * span / 12.f * 60.f));
    }

    int Frame() {
        t += 1.f / 60.f;
        ++frame;
        MoveCamera();
        int moved = 0;
        for (size_t g = 0; g < groupOn.size(); ++g) {
            if (!groupOn[g]) continue;
            for (size_t k = g * kMoversPerGroup; k < (g + 1) * kMoversPerGroup; ++k) {
                Mover& m = movers[k];
                m.transform->SetPosition({m.start.x, m.start.y + 0.5f * std::sin(t * 3.f + m.phase), 0.f});
                ++moved;
            }
        }
        render->UpdateVisibility();
        return moved;
    }
};

void Run(benchmark::State& state, int sprites, int movers) {
    Level level(sprites, movers);
    // One sweep first: the grid's cells and lists grow to their peak (every
    // place the movers and the view will be has been seen), then one sweep
    // is measured.
    const int kFrames = level.SweepFrames();
    for (int i = 0; i < kFrames; ++i) level.Frame();
    std::vector<double> times;
    times.reserve(kFrames);
    long long allocs = 0, changes = 0, spheres = 0, moved = 0, frames = 0;
    for (auto _ : state) {
        times.clear();
        const uint64_t a0 = benchsupport::Allocations();
        {
            benchsupport::TraceScope trace;
            for (int i = 0; i < kFrames; ++i) {
                const double t0 = Now();
                moved += level.Frame();
                times.push_back(Now() - t0);
                const VisibilityStats& s = level.render->lastStats();
                changes += s.becameVisible + s.becameInvisible;
                spheres += s.spheresTested;
            }
        }
        allocs += static_cast<long long>(benchsupport::Allocations() - a0);
        frames += kFrames;
    }
    std::sort(times.begin(), times.end());
    state.counters["median_us"] = times[times.size() / 2] * 1e6;
    state.counters["p99_us"] = times[std::min(times.size() - 1, times.size() * 99 / 100)] * 1e6;
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
    state.counters["changes_per_frame"] = double(changes) / double(frames);
    state.counters["spheres_tested_per_frame"] = double(spheres) / double(frames);
    state.counters["movers_stepped_per_frame"] = double(moved) / double(frames);
    state.counters["renderers"] = double(level.render->rendererCount());
    state.counters["frames"] = double(frames);
}

double Percentile(std::vector<double>& v, int pct) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, v.size() * size_t(pct) / 100)];
}

/// The two levels' frames in turn: a sweep of the large level (the small
/// one sweeps its strip many times meanwhile), after one warm-up sweep of
/// each.
void BM_Culling_LargeVersusSmall(benchmark::State& state) {
    auto large = std::make_unique<Level>(10000, 1000);
    auto small = std::make_unique<Level>(100, 10);
    Level* both[2] = {large.get(), small.get()};
    for (int k = 0; k < 2; ++k) {
        both[k]->Use(both[1 - k]);
        for (int i = 0; i < both[k]->SweepFrames(); ++i) both[k]->Frame();
    }
    const int kFrames = large->SweepFrames();
    std::vector<double> times[2];
    long long allocs = 0, frames = 0, changes[2] = {0, 0};
    for (auto _ : state) {
        for (auto& t : times) {
            t.clear();
            t.reserve(size_t(kFrames));
        }
        const uint64_t a0 = benchsupport::Allocations();
        {
            benchsupport::TraceScope trace;
            for (int i = 0; i < kFrames; ++i)
                for (int k = 0; k < 2; ++k) {
                    both[k]->Use(both[1 - k]);
                    const double t0 = Now();
                    both[k]->Frame();
                    times[k].push_back(Now() - t0);
                    const VisibilityStats& s = both[k]->render->lastStats();
                    changes[k] += s.becameVisible + s.becameInvisible;
                }
        }
        allocs += static_cast<long long>(benchsupport::Allocations() - a0);
        frames += 2LL * kFrames;
    }
    const double largeMedian = Percentile(times[0], 50), smallMedian = Percentile(times[1], 50);
    const double largeP99 = Percentile(times[0], 99), smallP99 = Percentile(times[1], 99);
    state.counters["large_median_us"] = largeMedian * 1e6;
    state.counters["small_median_us"] = smallMedian * 1e6;
    state.counters["median_ratio"] = largeMedian / smallMedian;
    state.counters["large_p99_us"] = largeP99 * 1e6;
    state.counters["small_p99_us"] = smallP99 * 1e6;
    state.counters["p99_ratio"] = largeP99 / smallP99;
    state.counters["allocs_per_frame"] = double(allocs) / double(frames);
    state.counters["large_changes_per_frame"] = double(changes[0]) / double(frames / 2);
    state.counters["small_changes_per_frame"] = double(changes[1]) / double(frames / 2);
    state.counters["frames_each"] = double(kFrames);
    // Each level gone with its own world current.
    small->Use(large.get());
    small.reset();
    large->Use(nullptr);
    large.reset();
}

void BM_Culling_Large(benchmark::State& state) { Run(state, 10000, 1000); }
void BM_Culling_Small(benchmark::State& state) { Run(state, 100, 10); }

}  // namespace

BENCHMARK(BM_Culling_Large)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Culling_Small)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Culling_LargeVersusSmall)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
