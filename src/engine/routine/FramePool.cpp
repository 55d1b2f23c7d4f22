// The pool of coroutine frames behind Routine.
//
// Frames are rounded up to 64-byte classes (up to 4 KiB; larger frames go to
// the heap directly) and kept on per-thread free lists when a routine ends,
// so starting the same kinds of routine again reuses their blocks. Blocks are
// given back to the heap only when the thread ends.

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

struct FramePool {
    FreeBlock* heads[kClasses + 1] = {};
    ~FramePool() {
        for (FreeBlock*& h : heads)
            while (h) {
                FreeBlock* n = h->next;
                ::operator delete(static_cast<void*>(h));
                h = n;
            }
    }
};

FramePool& Pool() {
    thread_local FramePool pool;
    return pool;
}

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }
}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
    std::size_t c = ClassOf(size);
    if (c > kClasses) return ::operator new(size);
    FramePool& pool = Pool();
    if (FreeBlock* b = pool.heads[c]) {
        pool.heads[c] = b->next;
        return b;
    }
    return ::operator new(c * kGranule);
}

void FreeRoutineFrame(void* p, std::size_t size) noexcept {
    if (!p) return;
    std::size_t c = ClassOf(size);
    if (c > kClasses) {
        ::operator delete(p);
        return;
    }
    FramePool& pool = Pool();
    auto* b = static_cast<FreeBlock*>(p);
    b->next = pool.heads[c];
    pool.heads[c] = b;
}

}  // namespace engine::detail
