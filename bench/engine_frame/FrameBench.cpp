// Cost of one frame over many objects, and the heap traffic of a frame once
// the game is warm. The global operator new of this binary is replaced by a
// counting one, so every allocation anywhere in a frame is seen.
//
// Counters:
//   per_component    time of one frame divided by its components (seconds)
//   allocs_per_frame heap allocations per frame in steady state (goal: 0)
//   allocs_per_timer allocations per timer started and completed after warm-up
//   allocs_per_start allocations per routine or tween started and finished

#include <benchmark/benchmark.h>
#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/object/GameObject.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/tween/Tweens.hpp"
#include "timers/Timer.hpp"
#include "AllocCounter.hpp"

namespace {

using benchsupport::Allocations;
using benchsupport::TraceScope;
using namespace engine;

/// One per-frame handler doing a little work, like a sine mover's step.
class Spinner : public Component {
public:
    float angle = 0.f;
    void Update() override { angle += 90.f * Time::deltaTime(); }
};

void AddObjects(int n) {
    for (int i = 0; i < n; ++i) GameObject::Create("spinner")->AddComponent<Spinner>();
}

Routine EveryFrame(int* resumes) {
    for (;;) {
        co_await WaitForNextFrame{};
        ++*resumes;
    }
}

Routine OneFrame() { co_await WaitForNextFrame{}; }

void ReportFrame(benchmark::State& state, int components, uint64_t allocs) {
    state.counters["per_component"] = benchmark::Counter(
        static_cast<double>(components), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] =
        benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}

// A frame of 10,000 objects with one per-frame component each: the core
// frame loop alone.
void BM_Frame10kComponents(benchmark::State& state) {
    Runtime rt{RuntimeConfig{1.0 / 60.0}};
    const int n = static_cast<int>(state.range(0));
    AddObjects(n);
    rt.RunFrames(10);  // warm-up: starts run, lists grow
    uint64_t before = Allocations();
    {
        TraceScope trace;
        for (auto _ : state) rt.RunFrame();
    }
    ReportFrame(state, n, Allocations() - before);
}
BENCHMARK(BM_Frame10kComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same frame with the engine services busy: a routine waiting one frame
// at a time, an endless tween, a repeating timer and a countdown started and
// completed every frame.
void BM_Frame10kWithServices(benchmark::State& state) {
    Runtime rt{RuntimeConfig{1.0 / 60.0}};
    const int n = static_cast<int>(state.range(0));
    AddObjects(n);
    int resumes = 0, ticks = 0, countdowns = 0;
    float value = 0.f;
    RoutineScheduler::Get().Start(EveryFrame(&resumes), "bench");
    tween::FloatTo([&] { return value; }, [&](float v) { value = v; }, 1.f, 0.5f).SetLoops(-1, LoopType::Yoyo);
    TimerHandle repeater = Timer::Repeater(0.1f, [&] { ++ticks; });
    auto countdown = [&] { ++countdowns; };
    Timer::Countdown(0.f, countdown);
    rt.RunFrames(10);
    uint64_t before = Allocations();
    {
        TraceScope trace;
        for (auto _ : state) {
            Timer::Countdown(0.f, countdown);  // fires in this frame's driver pass
            rt.RunFrame();
        }
    }
    ReportFrame(state, n, Allocations() - before);
    benchmark::DoNotOptimize(value);
    if (countdowns < static_cast<int>(state.iterations())) state.SkipWithError("countdowns did not fire");
    repeater.Destroy();
}
BENCHMARK(BM_Frame10kWithServices)->Arg(10000)->Unit(benchmark::kMicrosecond);

// 1,000 routines each waiting one frame at a time: resume cost and the
// allocations of the waiting.
void BM_RoutinesWaitingOneFrame(benchmark::State& state) {
    Runtime rt{RuntimeConfig{1.0 / 60.0}};
    const int n = static_cast<int>(state.range(0));
    int resumes = 0;
    for (int i = 0; i < n; ++i) RoutineScheduler::Get().Start(EveryFrame(&resumes));
    rt.RunFrames(10);
    uint64_t before = Allocations();
    {
        TraceScope trace;
        for (auto _ : state) rt.RunFrame();
    }
    const uint64_t allocs = Allocations() - before;  // before the counters map allocates
    state.counters["per_routine"] = benchmark::Counter(
        static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["allocs_per_frame"] = benchmark::Counter(static_cast<double>(allocs), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RoutinesWaitingOneFrame)->Arg(1000)->Unit(benchmark::kMicrosecond);

// A timer started and completed after warm-up: pooled timer, pooled
// behaviour, a callback small enough for std::function's own buffer.
void BM_TimerStartAndComplete(benchmark::State& state) {
    Runtime rt{RuntimeConfig{1.0 / 60.0}};
    int fired = 0;
    auto cb = [&fired] { ++fired; };
    for (int i = 0; i < 10; ++i) {
        Timer::Countdown(0.01f, cb);
        rt.RunFrame();
    }
    uint64_t before = Allocations();
    for (auto _ : state) {
        Timer::Countdown(0.01f, cb);
        rt.RunFrame();
    }
    state.counters["allocs_per_timer"] =
        benchmark::Counter(static_cast<double>(Allocations() - before), benchmark::Counter::kAvgIterations);
    if (fired < static_cast<int>(state.iterations())) state.SkipWithError("timers did not fire");
}
BENCHMARK(BM_TimerStartAndComplete)->Unit(benchmark::kMicrosecond);

// Starting a routine that waits one frame and ends: the frame comes from the
// routine frame pool, the slot from the scheduler's free list.
void BM_RoutineStartAndFinish(benchmark::State& state) {
    Runtime rt{RuntimeConfig{1.0 / 60.0}};
    for (int i = 0; i < 10; ++i) {
        RoutineScheduler::Get().Start(OneFrame(), "dash_reset_coroutine");
        rt.RunFrame();
    }
    uint64_t before = Allocations();
    for (auto _ : state) {
        RoutineScheduler::Get().Start(OneFrame(), "dash_reset_coroutine");
        rt.RunFrame();
    }
    state.counters["allocs_per_start"] =
        benchmark::Counter(static_cast<double>(Allocations() - before), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RoutineStartAndFinish)->Unit(benchmark::kMicrosecond);

// A tween started and completed: the pooled record, small getter and setter.
void BM_TweenStartAndFinish(benchmark::State& state) {
    Runtime rt{RuntimeConfig{1.0 / 60.0}};
    float value = 0.f;
    auto start = [&] {
        tween::FloatTo([&value] { return value; }, [&value](float v) { value = v; }, 1.f, 0.f);
    };
    for (int i = 0; i < 10; ++i) {
        start();
        rt.RunFrame();
    }
    uint64_t before = Allocations();
    for (auto _ : state) {
        start();
        rt.RunFrame();
    }
    state.counters["allocs_per_start"] =
        benchmark::Counter(static_cast<double>(Allocations() - before), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(value);
}
BENCHMARK(BM_TweenStartAndFinish)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
