#include "AllocCounter.hpp"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

// g++ 12 takes the pairing of these operator news with free() in the deletes
// below for a mismatch; they are replaced together, so it is not one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
std::atomic<uint64_t> gAllocations{0};
bool gTracing = false;
int gTracesLeft = 5;

void Trace() {
    if (!gTracing || gTracesLeft <= 0) return;
    gTracing = false;  // backtrace() itself may allocate
    --gTracesLeft;
    void* frames[32];
    int n = backtrace(frames, 32);
    static const char kHead[] = "---- allocation in a measured loop:\n";
    (void)!write(2, kHead, sizeof kHead - 1);
    backtrace_symbols_fd(frames, n, 2);
    gTracing = true;
}

void* CountedAlloc(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* CountedAlignedAlloc(std::size_t n, std::size_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    std::size_t rounded = (n + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded ? rounded : align)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace benchsupport {
uint64_t Allocations() { return gAllocations.load(std::memory_order_relaxed); }
TraceScope::TraceScope() { gTracing = std::getenv("GV_BENCH_TRACE_ALLOCS") != nullptr; }
TraceScope::~TraceScope() { gTracing = false; }
}  // namespace benchsupport

void* operator new(std::size_t n) { return CountedAlloc(n); }
void* operator new[](std::size_t n) { return CountedAlloc(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Trace();
    return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) { return CountedAlignedAlloc(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return CountedAlignedAlloc(n, static_cast<std::size_t>(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
