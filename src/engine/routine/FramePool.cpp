// The pool of coroutine frames behind Routine.
//
// Frames are rounded up to 64-byte classes (up to 4 KiB; larger frames go to
// the heap directly) and kept on per-thread free lists when a routine ends,
// so starting the same kinds of routine again reuses their blocks. Blocks are
// given back to the heap only when the thread ends.
// Main-thread routines are the rule; the pool is per thread so a frame made
// elsewhere is still handled soundly.

#include <cstddef>
#include <new>

#include "engine/routine/Routine.hpp"

namespace engine::detail {

namespace {
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 64;  // up to 64 * 64 = 4096 bytes

struct FreeBlock {
    FreeBlock* next;
};

// Trivially destructible, so it stays usable while the thread winds down;
// the guard below hands the blocks back and from then on frames go straight
// to the heap (a routine destroyed by some static's destructor at exit).
struct FramePool {
    FreeBlock* heads[kClasses + 1];
    bool guarded;
    bool closed;
};
thread_local FramePool tPool{};

struct FramePoolGuard {
    ~FramePoolGuard() {
        tPool.closed = true;
        for (FreeBlock*& h : tPool.heads)
            while (h) {
                FreeBlock* n = h->next;
                ::operator delete(static_cast<void*>(h));
                h = n;
            }
    }
};

FramePool& Pool() {
    if (!tPool.guarded) {  // first use on this thread: arm the cleanup
        tPool.guarded = true;
        thread_local FramePoolGuard guard;
        (void)guard;
    }
    return tPool;
}

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }
}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
    std::size_t c = ClassOf(size);
    if (c > kClasses) return ::operator new(size);
    FramePool& pool = Pool();
    if (pool.closed) return ::operator new(c * kGranule);
    if (FreeBlock* b = pool.heads[c]) {
        pool.heads[c] = b->next;
        return b;
    }
    return ::operator new(c * kGranule);
}

void PrewarmRoutineFrames(std::size_t maxSize, int perClass) {
    FramePool& pool = Pool();
    if (pool.closed) return;
    const std::size_t last = ClassOf(maxSize) < kClasses ? ClassOf(maxSize) : kClasses;
    for (std::size_t c = 1; c <= last; ++c) {
        int have = 0;
        for (FreeBlock* b = pool.heads[c]; b && have < perClass; b = b->next) ++have;
        for (; have < perClass; ++have) {
            auto* b = static_cast<FreeBlock*>(::operator new(c * kGranule));
            b->next = pool.heads[c];
            pool.heads[c] = b;
        }
    }
}

void FreeRoutineFrame(void* p, std::size_t size) noexcept {
    if (!p) return;
    std::size_t c = ClassOf(size);
    if (c > kClasses) {
        ::operator delete(p);
        return;
    }
    FramePool& pool = Pool();
    if (pool.closed) {
        ::operator delete(p);
        return;
    }
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pool.heads[c];
    pool.heads[c] = b;
}

}  // namespace engine::detail
