#pragma once
// Pooled countdown and repeating timers, advanced once per frame.
//
//     _jumpTimer.Destroy();
//     _jumpTimer = Timer::Countdown(0.1f, {this, [this] { OnJumpWindowOver(); }});
//
// A caller asks for a countdown (or a repeater) with a callback and keeps the
// TimerHandle it gets back. Timers and their behaviours come from free lists,
// so starting and completing timers allocates nothing once the pools are warm
// (a callback whose captures exceed std::function's small buffer, two
// pointers, allocates when it is stored).
//
// Driving: one engine-wide driver per Runtime (made on the first timer)
// advances every running timer in the frame's Update phase, after the
// components' Update handlers. It belongs to the Runtime, not to a scene, so
// timers keep running across scene loads. The TimerHelper component
// (TimerHelper.hpp) only shows the pool counts.
//
// Handles: a timer is reused by the next Countdown once it has completed or
// been destroyed. Every handle carries the generation of the use it was made
// for, so a handle kept past completion reads as dead and its Destroy,
// Pause, Reset... never reach the timer's next user.
//
// Callbacks may carry an owner (a component or object): when the owner has
// been destroyed, the callback counts as none, and a timer left with no live
// callback ends at its next update without calling anything.
//
// Callbacks run inside the driver pass. A callback may start timers (they are
// first updated in the next pass), destroy its own timer, or KillAll: the
// pass finishes its step without touching what was released.
//
// Single-threaded: main thread only.

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/object/Object.hpp"
#include "timers/TimerEvent.hpp"

class Timer;
class TimerHandle;

/// A plain timer callback, optionally bound to an owner whose destruction
/// turns it into none.
struct TimerCallback {
    std::function<void()> fn;
    engine::ObjectId owner;

    TimerCallback() = default;
    TimerCallback(std::nullptr_t) {}  // NOLINT: "none"
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&> && !std::is_same_v<std::decay_t<F>, TimerCallback>>>
    TimerCallback(F&& f) : fn(std::forward<F>(f)) {}  // NOLINT: a lambda is a callback
    template <class F>
    TimerCallback(const engine::Object* ownedBy, F&& f)
        : fn(std::forward<F>(f)), owner(ownedBy ? ownedBy->GetInstanceID() : engine::ObjectId{}) {}

    /// Set and its owner (if any) still alive.
    bool IsSet() const { return fn && !OwnerGone(); }
    bool OwnerGone() const { return owner && engine::Object::Resolve(owner) == nullptr; }
};

/// A callback taking the timer's parameter array.
struct TimerParamCallback {
    std::function<void(const std::vector<std::any>&)> fn;
    engine::ObjectId owner;

    TimerParamCallback() = default;
    TimerParamCallback(std::nullptr_t) {}  // NOLINT
    template <class F, class = std::enable_if_t<std::is_invocable_v<F&, const std::vector<std::any>&> &&
                                                !std::is_same_v<std::decay_t<F>, TimerParamCallback>>>
    TimerParamCallback(F&& f) : fn(std::forward<F>(f)) {}  // NOLINT
    template <class F>
    TimerParamCallback(const engine::Object* ownedBy, F&& f)
        : fn(std::forward<F>(f)), owner(ownedBy ? ownedBy->GetInstanceID() : engine::ObjectId{}) {}

    bool IsSet() const { return fn && !OwnerGone(); }
    bool OwnerGone() const { return owner && engine::Object::Resolve(owner) == nullptr; }
};

class Timer {
public:
    enum class TimeDeltaType { TimeScaleDependent = 0, TimeScaleIndependent = 1 };

    class ITimerBehavior {
    public:
        virtual ~ITimerBehavior() = default;
        virtual void Initialize() = 0;
        virtual void Update(float deltaTime) = 0;
    };

    class TimerBehaviorBase : public ITimerBehavior {
    public:
        bool Completed = false;
        Timer* timer = nullptr;
        float TotalTimeActive = 0.f;
        float TimePassed = 0.f;
        float f1 = 0.f, f2 = 0.f, f3 = 0.f, f4 = 0.f;
        TimerCallback c1, c2, c3, c4;
        TimerParamCallback paramC1, paramC2;
        std::vector<std::any> parameters;
        bool hasParameters = false;
        int ElapsedCycles = 0;

        /// Clears every field (on release to the pool).
        virtual void Clear();

    protected:
        /// Calls `cb` (when set). Answers false when the behaviour was
        /// released during the call: the caller must return at once without
        /// touching any field.
        bool Call(TimerCallback& cb);
        bool Call(TimerParamCallback& cb);

    private:
        friend class Timer;
        int _invoking = 0;
        bool _releasePending = false;
    };

    /// Counts `f1` seconds, then completes and calls `c1`.
    class CountdownBehavior : public TimerBehaviorBase {
    public:
        float exitTime = 0.f;
        void Initialize() override { exitTime = f1; }
        void Update(float deltaTime) override;
        void Clear() override;
    };

    /// Calls `c1` (or `paramC1` with `parameters`) every `f1` seconds, at most
    /// once per update; never completes.
    class RepeaterBehavior : public TimerBehaviorBase {
    public:
        void Initialize() override {}
        void Update(float deltaTime) override;
    };

    /// The pools and the list of running timers.
    class TimerManager {
    public:
        struct Entry {
            Timer* timer;
            uint32_t generation;
        };
        /// Running timers in start order (entries of released ones linger
        /// until the end of the current or next pass).
        static std::vector<Entry> workingTimers;
        static std::vector<Timer*> freeTimers;
        static std::vector<Entry> toRemove;
        static std::unordered_map<std::type_index, std::vector<TimerBehaviorBase*>> behaviors;

        /// One driver pass (the driver calls it once per frame).
        static void UpdateAll(float unscaledDeltaTime, float deltaTime);
        static int FreeCount() { return static_cast<int>(freeTimers.size()); }
        static int WorkingCount() { return static_cast<int>(workingTimers.size()); }

    private:
        friend class Timer;
        static Timer* GetTimer();
        template <class T> static T* GetBehavior();
        static void Release(Timer& t);
        static void ReleaseBehavior(TimerBehaviorBase* b);
        static std::vector<std::unique_ptr<Timer>> _allTimers;
        static std::vector<std::unique_ptr<TimerBehaviorBase>> _allBehaviors;
    };

    static TimerHandle Countdown(float exitTime, TimerCallback callback);
    static TimerHandle Repeater(float interval, TimerCallback callback);
    static TimerHandle RepeaterParam(float interval, TimerParamCallback callback, std::vector<std::any> parameters);
    /// Destroy() on every working timer.
    static void KillAll();
    /// Fills the pools ahead (a level's start): at least `count` free timers
    /// and countdown and repeater behaviours, room in the lists for twice as
    /// many, the driver and the helper made. The timers a level then starts
    /// come from the pools without touching the heap.
    static void Prewarm(int count);

    // ---- State ------------------------------------------------------------
    bool Paused = false;
    ITimerBehavior* behavior = nullptr;
    TimerBehaviorBase* behaviorBase = nullptr;
    TimeDeltaType type = TimeDeltaType::TimeScaleDependent;
    /// Raised when the timer completes (the pool's release handler first).
    TimerEvent<Timer&> OnStopped;
    /// Raised after every update of the timer.
    TimerEvent<> OnUpdate;
    bool WasDestroyed = false;
    bool DontDisposeOnComplete = false;
    float TimePassedTotal = 0.f;
    float TimePassed = 0.f;
    float TimeLeft = 0.f;

    float MainInterval() const { return behaviorBase ? behaviorBase->f1 : 0.f; }
    void SetMainInterval(float v) {
        if (behaviorBase) behaviorBase->f1 = v;
    }
    int ElapsedCycles() const { return behaviorBase ? behaviorBase->ElapsedCycles : 0; }
    /// Bumped each time the pool hands the timer to a new user.
    uint32_t generation() const { return _generation; }

    // ---- Operations ---------------------------------------------------------
    /// Releases the timer to the pool now; no further callbacks. A second call
    /// is ignored.
    void Destroy();
    Timer& Pause();
    Timer& Unpause();
    /// TimePassed = 0, Completed = false.
    Timer& Reset();
    Timer& SetIgnoreTimeScale(bool ignore);
    Timer& SetCallbacks(TimerCallback c1, TimerCallback c2 = {}, TimerCallback c3 = {}, TimerCallback c4 = {});

    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

private:
    Timer() = default;
    void UpdateTimer(float unscaledDeltaTime, float deltaTime);
    void TestCallbacks() const;
    void BeginUse();
    /// Takes a pooled timer and behaviour of type B, lets `setUp` fill the
    /// behaviour's parameters, links the two and initializes the behaviour.
    template <class B, class SetUp>
    static TimerHandle StartTimer(SetUp setUp);

    uint32_t _generation = 0;
    int _busy = 0;  ///< inside its own update step: not handed out again until it returns
};

/// What Countdown and Repeater hand back: a timer and the generation of this
/// use of it. Every operation on a stale handle (the timer completed, was
/// destroyed, or went to a new user) does nothing.
class TimerHandle {
public:
    TimerHandle() = default;
    TimerHandle(Timer* t, uint32_t generation) : _timer(t), _generation(generation) {}

    /// The timer while this use of it runs; nullptr once it is over.
    Timer* Get() const {
        return _timer && _timer->generation() == _generation && !_timer->WasDestroyed ? _timer : nullptr;
    }
    bool IsAlive() const { return Get() != nullptr; }
    explicit operator bool() const { return IsAlive(); }
    Timer* operator->() const { return Get(); }

    void Destroy() const {
        if (Timer* t = Get()) t->Destroy();
    }
    const TimerHandle& Pause() const {
        if (Timer* t = Get()) t->Pause();
        return *this;
    }
    const TimerHandle& Unpause() const {
        if (Timer* t = Get()) t->Unpause();
        return *this;
    }
    const TimerHandle& Reset() const {
        if (Timer* t = Get()) t->Reset();
        return *this;
    }
    const TimerHandle& SetIgnoreTimeScale(bool ignore) const {
        if (Timer* t = Get()) t->SetIgnoreTimeScale(ignore);
        return *this;
    }
    const TimerHandle& SetCallbacks(TimerCallback c1, TimerCallback c2 = {}, TimerCallback c3 = {},
                                    TimerCallback c4 = {}) const {
        if (Timer* t = Get()) t->SetCallbacks(std::move(c1), std::move(c2), std::move(c3), std::move(c4));
        return *this;
    }
    void SetMainInterval(float v) const {
        if (Timer* t = Get()) t->SetMainInterval(v);
    }
    float MainInterval() const { return Get() ? Get()->MainInterval() : 0.f; }
    float TimeLeft() const { return Get() ? Get()->TimeLeft : 0.f; }
    float TimePassed() const { return Get() ? Get()->TimePassed : 0.f; }
    int ElapsedCycles() const { return Get() ? Get()->ElapsedCycles() : 0; }

private:
    Timer* _timer = nullptr;
    uint32_t _generation = 0;
};
