#include "AllocCounter.hpp"

#include <execinfo.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// g++ 12 takes the pairing of these operator news with free() in the deletes
// below for a mismatch; they are replaced together, so it is not one.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

// glibc's own allocator under its internal names: the counting malloc family
// below forwards to it, so memory from either side may be freed by the other.
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void* __libc_memalign(std::size_t, std::size_t);
void __libc_free(void*);
}

namespace {
std::atomic<uint64_t> gAllocations{0};
// Initial-exec: the counter sits in the program's static TLS block, so reading
// it never allocates (this object is linked into the executables only).
[[gnu::tls_model("initial-exec")]] thread_local uint64_t gThreadAllocations = 0;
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

void Count() {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    ++gThreadAllocations;
    Trace();
}

void* NewOrThrow(std::size_t n) {
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* AlignedNewOrThrow(std::size_t n, std::size_t align) {
    std::size_t rounded = (n + align - 1) / align * align;
    if (void* p = std::aligned_alloc(align, rounded ? rounded : align)) return p;
    throw std::bad_alloc();
}
}  // namespace

namespace benchsupport {
uint64_t Allocations() { return gAllocations.load(std::memory_order_relaxed); }
uint64_t ThreadAllocations() { return gThreadAllocations; }
TraceScope::TraceScope() {
    const char* env = std::getenv("GV_BENCH_TRACE_ALLOCS");
    gTracing = env != nullptr;
    if (env && std::atoi(env) > 1) gTracesLeft = std::atoi(env);  // GV_BENCH_TRACE_ALLOCS=N: the first N stacks
}
TraceScope::~TraceScope() { gTracing = false; }
}  // namespace benchsupport

// The C allocation functions: every heap allocation of the process (operator
// new below, the C library's own, SDL's, Box2D's b2Alloc) comes through here.
// realloc counts as an allocation unless it only frees (size 0).
extern "C" {
void* malloc(std::size_t n) {
    Count();
    return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
    Count();
    return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
    if (p == nullptr || n != 0) Count();
    return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
void* aligned_alloc(std::size_t align, std::size_t n) {
    Count();
    return __libc_memalign(align, n);
}
void* memalign(std::size_t align, std::size_t n) {
    Count();
    return __libc_memalign(align, n);
}
int posix_memalign(void** out, std::size_t align, std::size_t n) {
    if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
    Count();
    void* p = __libc_memalign(align, n);
    if (!p) return ENOMEM;
    *out = p;
    return 0;
}
}

// operator new goes through the counting malloc above (counted once there).
void* operator new(std::size_t n) { return NewOrThrow(n); }
void* operator new[](std::size_t n) { return NewOrThrow(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n ? n : 1); }
void* operator new(std::size_t n, std::align_val_t a) { return AlignedNewOrThrow(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return AlignedNewOrThrow(n, static_cast<std::size_t>(a)); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
