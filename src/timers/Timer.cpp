/*
 * Runs pooled timers: starting one pairs a Timer with a behaviour from the free lists, and a pass
 * per frame advances the running pairs and fires their callbacks. Releasing a timer only queues
 * its working-list entry, which the end of a pass removes. As the timer may be reused before that,
 * entries and handles carry a generation that must match the timer's. Two counters let a callback
 * release its own timer: _busy keeps the timer from being handed out during its update, and
 * _invoking delays clearing the behaviour until the callback returns.
 */
#include "timers/Timer.hpp"

#include <cmath>
#include <exception>
#include <string>

#include "core/utils/DebugBreak.hpp"
#include "engine/log/Log.hpp"
#include "engine/routine/RuntimeService.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/time/Time.hpp"
#include "timers/TimerHelper.hpp"

namespace {

constexpr const char* kZeroCallbacks =
    "Timer cant have zero callbacks, such timer is useless. Make sure to add a callback before the timerstarts "
    "execution";
constexpr const char* kZeroParamCallbacks =
    "PARAMETER Timer cant have zero parameter callbacks, such timer is useless. Make sure to add a callback before "
    "the timerstarts execution";

/// The engine-wide timer driver of one Runtime: one pass per frame in the
/// Update phase. When its Runtime ends, every timer still running is killed.
class TimerDriver {
public:
    // The hook captures nothing and works on the static lists. Both arguments are floats, so
    // swapping scaled and unscaled time would still compile.
    explicit TimerDriver(engine::Runtime& rt) {
        rt.AddHook(engine::Phase::Update, 0, [] {
            Timer::TimerManager::UpdateAll(engine::Time::unscaledDeltaTime(), engine::Time::deltaTime());
        });
    }
    ~TimerDriver() {
        // Must precede the clears: KillAll finds the timers through workingTimers, so an emptied
        // list would leave them unreleased and out of the pool.
        Timer::KillAll();
        // No pass will drop them now: forget the released entries.
        Timer::TimerManager::workingTimers.clear();
        Timer::TimerManager::toRemove.clear();
    }
};

void EnsureDriver() {
    // With no current Runtime no driver is made: the timer is still listed, but waits until a
    // later start or Prewarm finds a Runtime.
    if (engine::Runtime* rt = engine::Runtime::Current()) engine::RuntimeService<TimerDriver>::Get(*rt);
}

// Exceptions end here, so the caller's --_invoking still runs and the pass goes on to the next
// timer.
template <class Cb>
void Invoke(Cb& cb) {
    try {
        cb.fn();
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Timer callback failed: ") + e.what());
    } catch (...) {
        engine::Log::Error("Timer callback failed");
    }
}

}  // namespace

std::vector<Timer::TimerManager::Entry> Timer::TimerManager::workingTimers;
std::vector<Timer*> Timer::TimerManager::freeTimers;
std::vector<Timer::TimerManager::Entry> Timer::TimerManager::toRemove;
std::unordered_map<std::type_index, std::vector<Timer::TimerBehaviorBase*>> Timer::TimerManager::behaviors;
// The two _all lists own the objects and are never shrunk, so the raw pointers in free lists,
// entries and handles survive a regrowth, which moves only the unique_ptrs.
std::vector<std::unique_ptr<Timer>> Timer::TimerManager::_allTimers;
std::vector<std::unique_ptr<Timer::TimerBehaviorBase>> Timer::TimerManager::_allBehaviors;

// ---- Behaviours -------------------------------------------------------------------

void Timer::TimerBehaviorBase::Clear() {
    Completed = false;
    timer = nullptr;
    TotalTimeActive = 0.f;
    TimePassed = 0.f;
    f1 = f2 = f3 = f4 = 0.f;
    c1 = c2 = c3 = c4 = TimerCallback{};
    paramC1 = paramC2 = TimerParamCallback{};
    parameters.clear();
    hasParameters = false;
    ElapsedCycles = 0;
    _releasePending = false;
}

bool Timer::TimerBehaviorBase::Call(TimerCallback& cb) {
    // Nothing ran, so nothing can have been released: the caller may go on.
    if (!cb.IsSet()) return true;
    ++_invoking;
    Invoke(cb);
    --_invoking;
    if (_releasePending) {
        // Released from inside the callback (Destroy, KillAll): finish the
        // release now that the callback no longer runs.
        TimerManager::ReleaseBehavior(this);
        return false;
    }
    return true;
}

bool Timer::TimerBehaviorBase::Call(TimerParamCallback& cb) {
    if (!cb.IsSet()) return true;
    ++_invoking;
    try {
        // The callback sees this behaviour's own vector; the delayed release keeps it filled until
        // the return, even if the callback destroys its timer.
        cb.fn(parameters);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("Timer callback failed: ") + e.what());
    } catch (...) {
        engine::Log::Error("Timer callback failed");
    }
    --_invoking;
    if (_releasePending) {
        TimerManager::ReleaseBehavior(this);
        return false;
    }
    return true;
}

void Timer::CountdownBehavior::Update(float deltaTime) {
    TotalTimeActive += deltaTime;
    TimePassed += deltaTime;
    // The comparison is strict: with exitTime 0.1 and steps of 0.04, the sums 0.04 and 0.08 wait
    // and 0.12 completes. A zero countdown needs one step longer than 0.
    if (TimePassed > exitTime) {
        // Set before the call, so a callback that resets its timer makes the countdown run again;
        // set afterwards, it would undo the reset.
        Completed = true;
        ++ElapsedCycles;
        Call(c1);
    }
}

void Timer::CountdownBehavior::Clear() {
    TimerBehaviorBase::Clear();
    exitTime = 0.f;
}

void Timer::RepeaterBehavior::Update(float deltaTime) {
    TotalTimeActive += deltaTime;
    TimePassed += deltaTime;
    // A long step gives one call, not several: with f1 0.5 and TimePassed 1.75, the callback runs
    // once and 0.25 is carried over. f1 is read again after the call, so an interval changed by
    // the callback applies to that remainder.
    if (TimePassed > f1) {
        ++ElapsedCycles;
        bool stillOurs = hasParameters ? Call(paramC1) : Call(c1);
        // The behaviour is already cleared and back in the pool, so it is no longer this timer's
        // to write.
        if (!stillOurs) return;
        // A zero (or negative) interval would make the remainder NaN and stop
        // the repeater for good; it fires every update instead.
        TimePassed = f1 > 0.f ? std::fmod(TimePassed, f1) : 0.f;
    }
}

// ---- Pool -----------------------------------------------------------------------------

Timer* Timer::TimerManager::GetTimer() {
    Timer* t = nullptr;
    // Takes the longest-waiting free timer, passing over one still inside its UpdateTimer. Handing
    // that out would set WasDestroyed back to false, and the rest of the old step would act on the
    // new use.
    for (size_t i = 0; i < freeTimers.size(); ++i)
        if (freeTimers[i]->_busy == 0) {
            t = freeTimers[i];
            freeTimers.erase(freeTimers.begin() + static_cast<long>(i));
            break;
        }
    if (!t) {
        _allTimers.emplace_back(new Timer());
        t = _allTimers.back().get();
    }
    t->BeginUse();
    TimerHelper::Instance();
    EnsureDriver();
    t->WasDestroyed = false;
    // Comes after BeginUse, so the entry holds the new generation. An entry of the previous use
    // may still be listed, but no longer matches.
    workingTimers.push_back({t, t->_generation});
    return t;
}

// The new generation turns handles and entries of the previous use stale. On wrap-around it skips
// 0, the value an empty handle holds.
void Timer::BeginUse() {
    // A reused timer starts as a new one would: nothing of its previous
    // user's settings or listeners carries over.
    if (++_generation == 0) _generation = 1;
    Paused = false;
    type = TimeDeltaType::TimeScaleDependent;
    DontDisposeOnComplete = false;
    TimePassedTotal = TimePassed = TimeLeft = 0.f;
    OnUpdate.Clear();
    OnStopped.Clear();
    // Normal completion reaches the pool only through this listener. The Clear above removed the
    // previous use's copy.
    OnStopped.Add([](Timer& self) { TimerManager::Release(self); });
}

template <class T>
T* Timer::TimerManager::GetBehavior() {
    auto& list = behaviors[std::type_index(typeid(T))];
    if (!list.empty()) {
        // The cast relies on ReleaseBehavior filing objects under their dynamic type. They were
        // cleared before being filed, so no reset is needed here.
        T* b = static_cast<T*>(list.front());
        list.erase(list.begin());
        return b;
    }
    _allBehaviors.emplace_back(new T());
    return static_cast<T*>(_allBehaviors.back().get());
}

void Timer::TimerManager::Release(Timer& t) {
    // A second release would list the timer as free twice and give it to two users.
    if (t.WasDestroyed) return;
    freeTimers.push_back(&t);
    if (TimerBehaviorBase* b = t.behaviorBase) {
        b->timer = nullptr;
        // Clearing at once would destroy the std::function that is still executing, with its
        // captures. Call sees the flag and finishes the release.
        if (b->_invoking > 0)
            b->_releasePending = true;  // its callback is running: cleared when it returns
        else
            ReleaseBehavior(b);
    }
    t.Paused = false;
    t.behavior = nullptr;
    t.behaviorBase = nullptr;
    t.WasDestroyed = true;
    // Queued, not erased, because UpdateAll or KillAll may be walking workingTimers by index.
    toRemove.push_back({&t, t._generation});
}

void Timer::TimerManager::ReleaseBehavior(TimerBehaviorBase* b) {
    b->Clear();
    behaviors[std::type_index(typeid(*b))].push_back(b);
}

// ---- Starting ---------------------------------------------------------------------------

template <class B, class SetUp>
TimerHandle Timer::StartTimer(SetUp setUp) {
    Timer* t = TimerManager::GetTimer();
    auto* b = TimerManager::GetBehavior<B>();
    setUp(*b);
    b->timer = t;
    t->behavior = b;
    t->behaviorBase = b;
    // Must follow setUp: a countdown copies f1 into exitTime here, and would otherwise copy the
    // pooled 0 and end at its first positive step.
    b->Initialize();
    return TimerHandle(t, t->_generation);
}

void Timer::Prewarm(int count) {
    using TM = TimerManager;
    TimerHelper::Instance();
    EnsureDriver();
    const size_t room = TM::_allTimers.size() + static_cast<size_t>(count) * 2;
    TM::_allTimers.reserve(room);
    TM::workingTimers.reserve(room);
    TM::freeTimers.reserve(room);
    TM::toRemove.reserve(room);
    // Counts free timers only, so ones already running do not reduce how many are made.
    while (static_cast<int>(TM::freeTimers.size()) < count) {
        TM::_allTimers.emplace_back(new Timer());
        Timer* t = TM::_allTimers.back().get();
        t->BeginUse();  // its listener list grown once
        t->WasDestroyed = true;  // as a released timer waits
        TM::freeTimers.push_back(t);
    }
    // kind must name the type that make returns, since GetBehavior casts by that key without
    // checking.
    auto warm = [&](auto make, std::type_index kind) {
        auto& list = TM::behaviors[kind];
        list.reserve(room);
        while (static_cast<int>(list.size()) < count) {
            TM::_allBehaviors.emplace_back(make());
            list.push_back(TM::_allBehaviors.back().get());
        }
    };
    TM::_allBehaviors.reserve(TM::_allBehaviors.size() + room * 2);
    warm([] { return new CountdownBehavior(); }, std::type_index(typeid(CountdownBehavior)));
    warm([] { return new RepeaterBehavior(); }, std::type_index(typeid(RepeaterBehavior)));
}

TimerHandle Timer::Countdown(float exitTime, TimerCallback callback) {
    return StartTimer<CountdownBehavior>([&](CountdownBehavior& b) {
        b.f1 = exitTime;
        // StartTimer runs setUp once, before returning, so the captured reference is still alive
        // and can be moved from.
        b.c1 = std::move(callback);
    });
}

TimerHandle Timer::Repeater(float interval, TimerCallback callback) {
    return StartTimer<RepeaterBehavior>([&](RepeaterBehavior& b) {
        b.f1 = interval;
        b.c1 = std::move(callback);
    });
}

TimerHandle Timer::RepeaterParam(float interval, TimerParamCallback callback, std::vector<std::any> parameters) {
    return StartTimer<RepeaterBehavior>([&](RepeaterBehavior& b) {
        b.f1 = interval;
        b.paramC1 = std::move(callback);
        b.parameters = std::move(parameters);
        // Selects paramC1 over c1 in the update and in TestCallbacks, even when the parameter list
        // is empty.
        b.hasParameters = true;
    });
}

void Timer::KillAll() {
    // Releasing never changes workingTimers itself (the pass drops the
    // entries), so walking it here is safe even from inside a callback.
    const size_t n = TimerManager::workingTimers.size();
    for (size_t i = 0; i < n; ++i) {
        auto e = TimerManager::workingTimers[i];
        // A stale entry is skipped; if its timer is in use again, the newer entry further on
        // releases it. Paused timers are killed too.
        if (e.timer->_generation == e.generation) e.timer->Destroy();
    }
}

// ---- Operations --------------------------------------------------------------------------

void Timer::Destroy() { TimerManager::Release(*this); }

Timer& Timer::Pause() {
    // UpdateAll then skips the timer entirely: its progress is kept, and a destroyed owner goes
    // unnoticed until it runs again.
    Paused = true;
    return *this;
}

Timer& Timer::Unpause() {
    Paused = false;
    return *this;
}

Timer& Timer::Reset() {
    // Restarts a finished countdown that DontDisposeOnComplete kept. ElapsedCycles and
    // TotalTimeActive carry on.
    if (behaviorBase) {
        behaviorBase->TimePassed = 0.f;
        behaviorBase->Completed = false;
    }
    return *this;
}

Timer& Timer::SetIgnoreTimeScale(bool ignore) {
    // Lasts for this use only: BeginUse returns to scaled time.
    type = ignore ? TimeDeltaType::TimeScaleIndependent : TimeDeltaType::TimeScaleDependent;
    return *this;
}

Timer& Timer::SetCallbacks(TimerCallback a, TimerCallback b, TimerCallback c, TimerCallback d) {
    if (behaviorBase) {
        // All four slots are replaced, so an omitted argument empties its slot.
        behaviorBase->c1 = std::move(a);
        behaviorBase->c2 = std::move(b);
        behaviorBase->c3 = std::move(c);
        behaviorBase->c4 = std::move(d);
    }
    return *this;
}

// ---- Driving -----------------------------------------------------------------------------

void Timer::TestCallbacks() const {
    // Relies on UpdateTimer having checked behaviorBase.
    const TimerBehaviorBase& b = *behaviorBase;
    if (!b.hasParameters) {
        if (!b.c1.fn && !b.c2.fn && !b.c3.fn && !b.c4.fn) Hob::DebugBreakIfAttached(kZeroCallbacks);
    } else if (!b.paramC1.fn && !b.paramC2.fn) {
        Hob::DebugBreakIfAttached(kZeroParamCallbacks);
    }
}

namespace {
/// Drops callbacks whose owner is gone. Answers true when the timer had owned
/// callbacks and none is left.
bool OnlyDeadOwnersLeft(Timer::TimerBehaviorBase& b) {
    // One dead owner alone gives true; a dead owner beside a live or unowned callback gives false,
    // and so does a timer with no callbacks, which TestCallbacks then reports.
    bool anyOwned = false, anyLive = false;
    auto visit = [&](auto& cb) {
        if (!cb.fn) return;
        if (cb.owner) anyOwned = true;
        if (cb.OwnerGone())
            cb = {};
        else
            anyLive = true;
    };
    visit(b.c1);
    visit(b.c2);
    visit(b.c3);
    visit(b.c4);
    visit(b.paramC1);
    visit(b.paramC2);
    return anyOwned && !anyLive;
}
}  // namespace

void Timer::UpdateTimer(float unscaledDeltaTime, float deltaTime) {
    TimerBehaviorBase* b = behaviorBase;
    if (!b || b->Completed) return;
    if (OnlyDeadOwnersLeft(*b)) {
        // Whoever it would have called is gone: it ends without a call.
        Destroy();
        return;
    }
    TestCallbacks();
    ++_busy;
    behavior->Update(type == TimeDeltaType::TimeScaleIndependent ? unscaledDeltaTime : deltaTime);
    // Checked before b is read again: after a release the behaviour is cleared and may already
    // serve another timer.
    if (WasDestroyed) {  // its callback destroyed it (or killed all)
        --_busy;
        return;
    }
    TimePassedTotal = b->TotalTimeActive;
    TimePassed = b->TimePassed;
    // Can end below zero: a 0.1 countdown that completes at 0.12 leaves -0.02.
    TimeLeft = MainInterval() - TimePassed;
    if (OnUpdate.Count() > 0) OnUpdate.Raise();
    // WasDestroyed is tested again, and before b, because an OnUpdate listener may have released
    // the timer.
    if (!WasDestroyed && b->Completed && !DontDisposeOnComplete) OnStopped.Raise(*this);
    // Lowered only after OnStopped, so a listener that starts a timer cannot get this one while
    // its events are still being raised.
    --_busy;
}

void Timer::TimerManager::UpdateAll(float unscaledDeltaTime, float deltaTime) {
    // 1. Over the count taken now: timers started by callbacks wait for the
    //    next pass. Entries are copied, as callbacks may append.
    const size_t n = workingTimers.size();
    for (size_t i = 0; i < n; ++i) {
        Entry e = workingTimers[i];
        Timer* t = e.timer;
        if (t->_generation != e.generation || t->WasDestroyed || t->Paused) continue;
        t->UpdateTimer(unscaledDeltaTime, deltaTime);
    }
    // 2. Drop the released timers' entries (first occurrence each).
    for (const Entry& r : toRemove)
        for (size_t i = 0; i < workingTimers.size(); ++i)
            if (workingTimers[i].timer == r.timer && workingTimers[i].generation == r.generation) {
                // Both fields must match, or a timer restarted during the pass could lose its new
                // entry. Erasing in place keeps the start order.
                workingTimers.erase(workingTimers.begin() + static_cast<long>(i));
                break;
            }
    toRemove.clear();
    // 3. The inspection counts.
    if (TimerHelper* h = TimerHelper::Instance(); h && h->UpdateViewer) {
        // Counted after the drop; earlier, a released timer would count as both free and working.
        h->viewer.FreeTimers = FreeCount();
        h->viewer.WorkingTimers = WorkingCount();
        h->viewer.AllTimers = h->viewer.FreeTimers + h->viewer.WorkingTimers;
    }
}
