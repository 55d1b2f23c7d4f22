#pragma once
// Heap allocations counted by the benchmark binaries: linking the
// bench_alloc_counter library replaces the global operator new/delete of
// the binary with counting ones.
//
//   uint64_t before = benchsupport::Allocations();
//   { benchsupport::TraceScope trace; ... measured loop ... }
//   state.counters["allocs"] = benchsupport::Allocations() - before;
//
// With GV_BENCH_TRACE_ALLOCS set, the first allocations inside a TraceScope
// print their call stacks to stderr (to find who allocates per frame).

#include <cstdint>

namespace benchsupport {

uint64_t Allocations();

/// Turns allocation tracing on for a measured loop (when asked for).
struct TraceScope {
    TraceScope();
    ~TraceScope();
};

}  // namespace benchsupport
