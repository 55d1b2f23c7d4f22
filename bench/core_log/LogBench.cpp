// Cost of one log line through HobLog, and heap allocations per line once
// warm (counted with a replaced global operator new).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/log/HobLog.hpp"
#include "engine/log/Log.hpp"
#include "AllocCounter.hpp"


namespace {

// Measures a plain and a formatted log call through one shared logger: each benchmark turns stderr
// output off, logs a line before reading the allocation count, then divides the count's growth by
// the iterations.
struct DoorBehaviour {};
const Hob::LogSystem::HobLog<DoorBehaviour> doorLog;

void Quiet() { engine::Log::SetStderrEnabled(false); }

void BM_HobLogPlain(benchmark::State& state) {
    Quiet();
    doorLog.Debug("warm up");
    long before = static_cast<long>(benchsupport::Allocations());
    for (auto _ : state) doorLog.Debug("Door opened");
    // The right side of an assignment is evaluated first (since C++17), so the entry this adds to
    // the counters map is not counted.
    state.counters["allocs_per_line"] =
        benchmark::Counter(static_cast<double>(static_cast<long>(benchsupport::Allocations()) - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HobLogPlain);

void BM_HobLogFormatted(benchmark::State& state) {
    Quiet();
    doorLog.Warning("warm up {0} {1} {2}", 1, 2.5f, "x");
    long before = static_cast<long>(benchsupport::Allocations());
    int i = 0;
    // The argument changes with each call (1, 2, 3, ...), so no two lines pass the same values.
    for (auto _ : state) doorLog.Warning("Door {0} at {1} in {2}", ++i, 12.75f, "Level3");
    state.counters["allocs_per_line"] =
        benchmark::Counter(static_cast<double>(static_cast<long>(benchsupport::Allocations()) - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HobLogFormatted);

}  // namespace

BENCHMARK_MAIN();
