#pragma once
// Heap allocations counted by the benchmark binaries: linking the
// bench_alloc_counter library replaces malloc, calloc, realloc, the aligned
// allocations and the global operator new/delete of the binary with counting
// ones, so the C library's, SDL's and Box2D's allocations count too. Every
// bench binary links it and reports what its measured loops allocated.
//
//   uint64_t before = benchsupport::Allocations();
//   { benchsupport::TraceScope trace; ... measured loop ... }
//   state.counters["allocs"] = benchsupport::Allocations() - before;
//
// With GV_BENCH_TRACE_ALLOCS set, the first allocations inside a TraceScope
// print their call stacks to stderr (to find who allocates per frame): five,
// or N with GV_BENCH_TRACE_ALLOCS=N.

#include <cstdint>

namespace benchsupport {

uint64_t Allocations();
/// The allocations made on the calling thread only: a game frame's own,
/// without those of the threads working beside it (a save's encoder, the
/// settings store's file writer).
uint64_t ThreadAllocations();

/// Reports the allocations of a benchmark's loop per iteration, as the
/// counter "allocs_per_iter": made just before the loop, it reads the
/// counter again when the benchmark function returns.
///
///   benchsupport::CountAllocations allocs(state);
///   for (auto _ : state) ...
template <class State>
class CountAllocations {
public:
    explicit CountAllocations(State& state) : _state(state), _before(Allocations()) {}
    ~CountAllocations() {
        const double n = static_cast<double>(_state.iterations());
        _state.counters["allocs_per_iter"] = n > 0 ? static_cast<double>(Allocations() - _before) / n : 0.0;
    }
    CountAllocations(const CountAllocations&) = delete;
    CountAllocations& operator=(const CountAllocations&) = delete;

private:
    State& _state;
    uint64_t _before;
};

/// Turns allocation tracing on for a measured loop (when asked for).
struct TraceScope {
    TraceScope();
    ~TraceScope();
};

/// The measured loop of a frame benchmark: one `frame()` an iteration, traced,
/// and the allocations per frame as the counter "allocs/frame".
template <class State, class Frame>
void RunFramesCountingAllocations(State& state, Frame&& frame) {
    const uint64_t before = Allocations();
    int64_t frames = 0;
    {
        TraceScope trace;
        for (auto _ : state) {
            frame();
            ++frames;
        }
    }
    state.counters["allocs/frame"] =
        frames > 0 ? static_cast<double>(Allocations() - before) / static_cast<double>(frames) : 0.0;
}

}  // namespace benchsupport
