// Cost of one log line through HobLog, and heap allocations per line once
// warm (counted with a replaced global operator new).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "core/log/HobLog.hpp"
#include "engine/log/Log.hpp"

namespace {
std::atomic<long> allocations{0};
}

// g++ 12 takes the pairing of this operator new with free() in the deletes
// below for a mismatch; they are replaced together, so it is not one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct DoorBehaviour {};
const Hob::LogSystem::HobLog<DoorBehaviour> doorLog;

void Quiet() { engine::Log::SetStderrEnabled(false); }

void BM_HobLogPlain(benchmark::State& state) {
    Quiet();
    doorLog.Debug("warm up");
    long before = allocations.load();
    for (auto _ : state) doorLog.Debug("Door opened");
    state.counters["allocs_per_line"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HobLogPlain);

void BM_HobLogFormatted(benchmark::State& state) {
    Quiet();
    doorLog.Warning("warm up {0} {1} {2}", 1, 2.5f, "x");
    long before = allocations.load();
    int i = 0;
    for (auto _ : state) doorLog.Warning("Door {0} at {1} in {2}", ++i, 12.75f, "Level3");
    state.counters["allocs_per_line"] =
        benchmark::Counter(static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HobLogFormatted);

}  // namespace

BENCHMARK_MAIN();
