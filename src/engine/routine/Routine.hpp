#pragma once
// Staged routines: C++20 coroutines run by the RoutineScheduler.
//
//     engine::Routine DeathFlash(PlayerController* self) {
//         self->SetFlash(1.f);
//         co_await engine::WaitForSeconds(0.05f);
//         ...
//     }
//     StartCoroutine(DeathFlash(this));                           // bound to this component
//     RoutineScheduler::Get().Start(HideLetterbox(3.f), "hide-letterbox");  // scheduler-wide
//
// A routine does nothing until it is started; its first stage (up to the
// first co_await) runs inside the call that starts it. It then resumes where
// it stopped when its wait is over:
//
//   co_await WaitForNextFrame{}         next frame, after the per-frame handlers
//   co_await WaitForFrames{n}           n frames later
//   co_await WaitForFixedUpdate{}       after the next physics step (inside the fixed step)
//   co_await WaitForSeconds{s}          s seconds of scaled time (real time in the real-time segment)
//   co_await WaitForSecondsRealtime{s}  s seconds of real time, whatever the time scale
//   co_await WaitForEndOfFrame{}        at the end of this frame, before destroyed objects go
//   co_await WaitUntil{pred}            until pred() is true
//   co_await WaitWhile{pred}            while pred() is true
//   co_await handle                     until the routine `handle` names has ended
//   co_await SomeRoutine(...)           starts it as a sub-stage and waits for its end;
//                                       stopping this routine stops the sub-stage too
//
// Waits never allocate: the wait lives in the coroutine's own frame, and the
// frames themselves come from a size-class pool (see FramePool.hpp), so a
// routine that keeps waiting costs no heap traffic from frame to frame.
//
// Timing rules (all main-thread):
// - A frame wait begun in frame N resumes in frame N+1's routine pass, even
//   when it was begun before frame N's pass (Update starts it) - one frame
//   always passes.
// - A second wait resumes in the first routine pass of a later frame at which
//   the segment's clock has advanced by at least `s` since the wait began
//   (a tolerance of 1e-6 s absorbs float sums, so 30 frames of 1/60 s make
//   0.5 s). With time scale 0, scaled second waits never end; the real-time
//   segment and WaitForSecondsRealtime still count.
// - Conditions and routine waits are tested first when the wait begins (a
//   condition that already holds, or a routine that already ended, does not
//   wait at all), then once in every routine pass of the segment.
// - A fixed-step wait resumes in the AfterPhysics phase of the next fixed
//   step; while the time scale is 0 no fixed step runs.
// - An end-of-frame wait resumes in the EndOfFrame phase of the frame in
//   which it began (of the next frame when it began inside that phase).
// An exception escaping a routine ends that routine and is logged; it never
// leaves the scheduler.

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace engine {

class RoutineScheduler;
class Routine;

/// Where a scheduler-wide routine runs. Both segments resume in the frame's
/// routine phase (frame segment first); they differ in the clock their second
/// waits count: scaled time for Frame, real time for RealTime, so RealTime
/// routines keep their pace while the game is paused (time scale 0).
enum class RoutineSegment : uint8_t { Frame, RealTime };

/// Names one started routine. Reads as finished once the routine has ended
/// or was stopped (and from then on, even after its slot is reused). Two words
/// and a scheduler serial; copying it never allocates.
class RoutineHandle {
public:
    RoutineHandle() = default;

    bool IsRunning() const;
    bool IsFinished() const { return !IsRunning(); }
    explicit operator bool() const { return IsRunning(); }
    bool operator==(const RoutineHandle&) const = default;

    /// Stops the routine (see RoutineScheduler::Stop). Harmless when finished.
    void Stop() const;

    struct Awaiter;
    /// Waits until the routine this names has ended.
    Awaiter operator co_await() const;

private:
    friend class RoutineScheduler;
    RoutineHandle(uint32_t index, uint32_t generation, uint32_t scheduler)
        : _index(index), _generation(generation), _scheduler(scheduler) {}
    uint32_t _index = 0;
    uint32_t _generation = 0;  ///< 0 never names a routine
    uint32_t _scheduler = 0;
};

namespace detail {

struct RoutinePromise;
using RoutineCoro = std::coroutine_handle<RoutinePromise>;

/// Coroutine frames come from a per-thread size-class pool; blocks are reused,
/// never returned to the heap while the thread lives.
void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* p, std::size_t size) noexcept;
/// Puts blocks on this thread's free lists ahead (a level's start): at least
/// `perClass` of every class up to `maxSize` bytes, so the routines a level
/// starts for the first time take their frames without touching the heap.
void PrewarmRoutineFrames(std::size_t maxSize, int perClass);

enum class WaitKind : uint8_t {
    None,
    Frames,
    FixedStep,
    Seconds,
    SecondsRealtime,
    EndOfFrame,
    Until,
    While,
    Routine,
};

struct WaitRequest {
    WaitKind kind = WaitKind::None;
    int frames = 0;
    float seconds = 0.f;
    bool (*predicate)(void*) = nullptr;
    void* context = nullptr;
    RoutineHandle other;

    static WaitRequest Of(WaitKind k, int frames = 0) {
        WaitRequest w;
        w.kind = k;
        w.frames = frames;
        return w;
    }
};

/// Registers the wait of the routine `h`. Answers false when the routine
/// should carry on at once (the condition already holds).
bool SuspendRoutine(RoutineCoro h, const WaitRequest& wait);
/// Starts `child` as a sub-stage of the routine `h` and waits for its end.
bool SuspendOnChild(RoutineCoro h, Routine&& child);

struct RoutinePromise {
    RoutineScheduler* scheduler = nullptr;
    uint32_t slot = 0;

    static void* operator new(std::size_t size) { return AllocateRoutineFrame(size); }
    static void operator delete(void* p, std::size_t size) noexcept { FreeRoutineFrame(p, size); }

    Routine get_return_object() noexcept;
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept;
};

}  // namespace detail

/// The return type of a staged routine. Owns the coroutine until it is
/// started; a Routine destroyed unstarted simply never runs.
class [[nodiscard]] Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() = default;
    Routine(Routine&& o) noexcept : _coro(std::exchange(o._coro, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            _coro = std::exchange(o._coro, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(_coro); }

    struct ChildAwaiter {
        Routine& child;
        bool await_ready() const noexcept { return false; }
        bool await_suspend(detail::RoutineCoro h) { return detail::SuspendOnChild(h, std::move(child)); }
        void await_resume() const noexcept {}
    };
    /// `co_await SubRoutine()` runs it as a sub-stage of the awaiting routine.
    ChildAwaiter operator co_await() && { return ChildAwaiter{*this}; }

private:
    friend class RoutineScheduler;
    friend struct detail::RoutinePromise;
    explicit Routine(detail::RoutineCoro h) : _coro(h) {}
    detail::RoutineCoro Release() { return std::exchange(_coro, {}); }
    void Reset() {
        if (_coro) std::exchange(_coro, {}).destroy();
    }
    detail::RoutineCoro _coro;
};

inline Routine detail::RoutinePromise::get_return_object() noexcept {
    return Routine(RoutineCoro::from_promise(*this));
}

// ---- Waits ------------------------------------------------------------------

namespace detail {
struct SimpleWait {
    bool await_ready() const noexcept { return false; }
    void await_resume() const noexcept {}
};
}  // namespace detail

/// Resumes in the next frame's routine pass.
struct WaitForNextFrame : detail::SimpleWait {
    bool await_suspend(detail::RoutineCoro h) const { return detail::SuspendRoutine(h, detail::WaitRequest::Of(detail::WaitKind::Frames, 1)); }
};

/// Resumes `frames` frames later (1 = next frame; 0 or less = next frame too).
struct WaitForFrames : detail::SimpleWait {
    int frames = 1;
    explicit WaitForFrames(int n) : frames(n < 1 ? 1 : n) {}
    bool await_suspend(detail::RoutineCoro h) const {
        return detail::SuspendRoutine(h, detail::WaitRequest::Of(detail::WaitKind::Frames, frames));
    }
};

/// Resumes after the physics step of the next fixed step.
struct WaitForFixedUpdate : detail::SimpleWait {
    bool await_suspend(detail::RoutineCoro h) const { return detail::SuspendRoutine(h, detail::WaitRequest::Of(detail::WaitKind::FixedStep)); }
};

/// Seconds of the segment's clock: scaled time in the frame segment, real
/// time in the real-time segment. Never less than one frame.
struct WaitForSeconds : detail::SimpleWait {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_suspend(detail::RoutineCoro h) const {
        detail::WaitRequest w;
        w.kind = detail::WaitKind::Seconds;
        w.seconds = seconds;
        return detail::SuspendRoutine(h, w);
    }
};

/// Seconds of real (unscaled) time in any segment.
struct WaitForSecondsRealtime : detail::SimpleWait {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    bool await_suspend(detail::RoutineCoro h) const {
        detail::WaitRequest w;
        w.kind = detail::WaitKind::SecondsRealtime;
        w.seconds = seconds;
        return detail::SuspendRoutine(h, w);
    }
};

/// Resumes in the EndOfFrame phase (after drawing, before destroyed objects
/// are torn down).
struct WaitForEndOfFrame : detail::SimpleWait {
    bool await_suspend(detail::RoutineCoro h) const { return detail::SuspendRoutine(h, detail::WaitRequest::Of(detail::WaitKind::EndOfFrame)); }
};

/// Waits until `pred()` is true. The predicate is kept in the routine's frame
/// and is called on the main thread once per routine pass; it may capture by
/// reference whatever the routine keeps alive.
template <class F>
struct WaitUntil {
    F pred;
    explicit WaitUntil(F f) : pred(std::move(f)) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(detail::RoutineCoro h) {
        detail::WaitRequest w;
        w.kind = detail::WaitKind::Until;
        w.predicate = &Call;
        w.context = &pred;
        return detail::SuspendRoutine(h, w);
    }
    void await_resume() const noexcept {}
    static bool Call(void* p) { return static_cast<bool>((*static_cast<F*>(p))()); }
};
template <class F> WaitUntil(F) -> WaitUntil<F>;

/// Waits while `pred()` is true.
template <class F>
struct WaitWhile {
    F pred;
    explicit WaitWhile(F f) : pred(std::move(f)) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(detail::RoutineCoro h) {
        detail::WaitRequest w;
        w.kind = detail::WaitKind::While;
        w.predicate = &Call;
        w.context = &pred;
        return detail::SuspendRoutine(h, w);
    }
    void await_resume() const noexcept {}
    static bool Call(void* p) { return static_cast<bool>((*static_cast<F*>(p))()); }
};
template <class F> WaitWhile(F) -> WaitWhile<F>;

/// Waits until another routine has ended (at once when it already has).
struct WaitForRoutine {
    RoutineHandle other;
    bool await_ready() const noexcept { return false; }
    bool await_suspend(detail::RoutineCoro h) const {
        detail::WaitRequest w;
        w.kind = detail::WaitKind::Routine;
        w.other = other;
        return detail::SuspendRoutine(h, w);
    }
    void await_resume() const noexcept {}
};

struct RoutineHandle::Awaiter : WaitForRoutine {};
inline RoutineHandle::Awaiter RoutineHandle::operator co_await() const { return Awaiter{{*this}}; }

}  // namespace engine
