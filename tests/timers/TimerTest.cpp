// The timer library, driven through a real Runtime. The virtual clock runs
// at 64 frames per second: 1/64 s is exact in binary, so "more than 0.1 s"
// and "exactly 0.125 s" fall on known frames without float guesswork.

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>
#include <vector>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"
#include "engine/runtime/Runtime.hpp"
#include "timers/Timer.hpp"
#include "timers/TimerHelper.hpp"

using namespace engine;

namespace {

// One frame adds 0.015625 s, so the expected frame of a countdown is the first n with n/64 above
// its duration: 0.05 s needs 4 frames (0.0625) and 0.1 s needs 7 (0.109).
constexpr double kFrame = 1.0 / 64.0;

// Every test gets its own Runtime and an empty list of calls, but the timer pool is shared with
// earlier tests. Expectations on the pool are therefore differences between two counts, or concern
// one particular timer. Callbacks made by Record keep a pointer to the fixture, and `calls` is
// declared before `rt` so that it outlives the runtime.
class TimerTest : public ::testing::Test {
protected:
    std::vector<std::string> calls;
    Runtime rt{RuntimeConfig{kFrame}};

    void Frames(int n) { rt.RunFrames(n); }
    int Frame() const { return static_cast<int>(rt.frame()); }
    std::function<void()> Record(const std::string& what) {
        // The frame number is read when the callback runs, not when it is made, so an entry such
        // as "8:fired" tells in which frame the timer called it.
        return [this, what] { calls.push_back(std::to_string(Frame()) + ":" + what); };
    }
};

class Dummy : public Component {};

/// Starts countdowns until the pool hands out `pooled` again (the free list
/// is first in, first out, and earlier tests leave timers in it).
TimerHandle CountdownOn(Timer* pooled, float seconds, TimerCallback cb) {
    // `pooled` must already be back in the pool, or the loop does not end. Each wrong timer is
    // destroyed at once and goes to the back of the free list, which brings the wanted one nearer
    // to the front. No frame runs in between, so the discarded countdowns do not call `cb`.
    for (;;) {
        TimerHandle h = Timer::Countdown(seconds, cb);
        if (h.Get() == pooled) return h;
        h.Destroy();
    }
}

}  // namespace

TEST_F(TimerTest, CountdownFiresInTheFirstPassPastItsTimeAndReturnsToThePool) {
    Frames(1);
    TimerHandle h = Timer::Countdown(0.1f, Record("fired"));
    // Counted after the countdown has taken its timer, so the one more expected below is exactly
    // that timer coming back.
    int freeBefore = Timer::TimerManager::FreeCount();
    Frames(6);  // 6/64 = 0.09375 s
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(h.IsAlive());
    Frames(1);  // 7/64 = 0.109 s
    EXPECT_EQ(calls, std::vector<std::string>{"8:fired"});
    EXPECT_FALSE(h.IsAlive());
    EXPECT_EQ(Timer::TimerManager::FreeCount(), freeBefore + 1);
    Frames(10);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TimerTest, ComparisonIsStrictlyGreater) {
    // 0.125 is exact as a float and so is the sum of eight frames, so frame 8 compares two equal
    // numbers. A comparison with >= would fire there instead of in frame 9.
    Timer::Countdown(0.125f, Record("fired"));  // exactly 8 frames
    Frames(8);
    EXPECT_TRUE(calls.empty()) << "0.125 s accumulated is not more than 0.125 s";
    Frames(1);
    EXPECT_EQ(calls, std::vector<std::string>{"9:fired"});
}

TEST_F(TimerTest, TimeScaleZeroHoldsACountdownUnlessItIgnoresTheTimeScale) {
    Time::SetTimeScale(0.f);
    TimerHandle scaled = Timer::Countdown(0.1f, Record("scaled"));
    Timer::Countdown(0.1f, Record("real")).SetIgnoreTimeScale(true);
    Frames(7);
    EXPECT_EQ(calls, std::vector<std::string>{"7:real"});
    Frames(200);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_TRUE(scaled.IsAlive());
    EXPECT_EQ(scaled->TimePassed, 0.f);
    Time::SetTimeScale(1.f);
    // The scaled countdown starts from 0 here, since 207 frames at scale 0 added nothing to it.
    // Seven more frames take it past 0.1 s, in frame 207 + 7 = 214.
    Frames(7);
    EXPECT_EQ(calls.back(), "214:scaled");
}

TEST_F(TimerTest, DestroyStopsItAndTwiceIsHarmless) {
    TimerHandle h = Timer::Countdown(0.1f, Record("fired"));
    Frames(3);
    int freeBefore = Timer::TimerManager::FreeCount();
    h.Destroy();
    // A handle gives null once its timer is destroyed, and that is how the second Destroy below
    // finds nothing to release.
    Timer* t = h.Get();
    EXPECT_EQ(t, nullptr);
    h.Destroy();
    EXPECT_EQ(Timer::TimerManager::FreeCount(), freeBefore + 1) << "released once";
    Frames(20);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TimerTest, DestroyOnTheTimerObjectTwiceReleasesItOnce) {
    TimerHandle h = Timer::Countdown(0.1f, Record("fired"));
    Timer* t = h.Get();
    int freeBefore = Timer::TimerManager::FreeCount();
    // The bare pointer goes past the handle's check, so the timer itself has to notice the second
    // call. Released twice, one object would stand in the free list two times and could be handed
    // to two users.
    t->Destroy();
    t->Destroy();
    EXPECT_EQ(Timer::TimerManager::FreeCount(), freeBefore + 1);
    EXPECT_TRUE(t->WasDestroyed);
}

TEST_F(TimerTest, RepeaterFiresAtMostOncePerUpdateAndKeepsTheRemainder) {
    // The limit is raised above 1.2 s so that the long frame reaches the timer whole.
    rt.clock().maximumDeltaTime = 2.f;
    rt.clock().SetVirtualFrameTime(1.2);
    int fired = 0;
    TimerHandle h = Timer::Repeater(0.5f, [&] { ++fired; });
    Frames(1);
    EXPECT_EQ(fired, 1);
    ASSERT_TRUE(h.IsAlive());
    // 1.2 s holds two intervals of 0.5 s, yet there is one call and the count keeps 1.2 - 2 * 0.5
    // = 0.2, not 0.7: the second interval is dropped, not saved for later. The next frame makes
    // 0.2 + 1.2 = 1.4, which again fires once and leaves 0.4.
    EXPECT_NEAR(h.TimePassed(), 0.2f, 1e-5f);
    EXPECT_NEAR(h->TimePassedTotal, 1.2f, 1e-5f);
    EXPECT_NEAR(h.TimeLeft(), 0.3f, 1e-5f);
    EXPECT_EQ(h.ElapsedCycles(), 1);
    Frames(1);
    EXPECT_EQ(fired, 2);
    EXPECT_NEAR(h.TimePassed(), 0.4f, 1e-5f);
    h.Destroy();
}

TEST_F(TimerTest, RepeaterWithZeroIntervalKeepsFiring) {
    int fired = 0;
    // With an interval of 0 there is no remainder to keep. A float remainder by 0 is NaN, which
    // compares false with everything and would silence the repeater after its first call, so five
    // calls in five frames are expected.
    TimerHandle h = Timer::Repeater(0.f, [&] { ++fired; });
    Frames(5);
    EXPECT_EQ(fired, 5);
    h.Destroy();
}

TEST_F(TimerTest, RepeaterParamPassesItsParameters) {
    std::vector<std::string> got;
    // The parameters travel as std::any, and any_cast needs the exact type. The text is therefore
    // wrapped in std::string, because a plain literal would be stored as a const char* and the
    // cast would throw.
    TimerHandle h = Timer::RepeaterParam(
        0.01f, [&](const std::vector<std::any>& p) { got.push_back(std::any_cast<std::string>(p.at(0))); },
        {std::string("door"), 3});
    Frames(2);
    EXPECT_EQ(got, (std::vector<std::string>{"door", "door"}));
    h.Destroy();
}

TEST_F(TimerTest, CountdownStartedInsideACallbackWaitsForTheNextPass) {
    Timer::Countdown(0.01f, [this] {
        Record("outer")();
        Timer::Countdown(0.f, Record("inner"));  // would fire at its first update
    });
    // If the running pass also updated timers started during it, the inner countdown would have
    // counted 1/64 s, which is more than 0, and "1:inner" would be listed too.
    Frames(1);
    EXPECT_EQ(calls, std::vector<std::string>{"1:outer"});
    Frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:outer", "2:inner"}));
}

TEST_F(TimerTest, StaleHandleNeverReachesTheTimersNextUser) {
    TimerHandle first = Timer::Countdown(0.01f, Record("first"));
    // Taken while the timer is still alive, because the handle gives null after the countdown has
    // ended.
    Timer* pooled = first.Get();
    Frames(1);
    ASSERT_FALSE(first.IsAlive());
    TimerHandle second = CountdownOn(pooled, 0.05f, Record("second"));
    ASSERT_TRUE(second.IsAlive());
    // Each call on the old handle has to do nothing. If one got through to the reused timer, Pause
    // or Destroy would lose the "5:second" expected below and SetCallbacks would replace it with
    // "hijacked".
    first.Pause();
    first.SetIgnoreTimeScale(true);
    first.SetCallbacks(Record("hijacked"));
    first.Destroy();
    Frames(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:first", "5:second"}));
}

TEST_F(TimerTest, ReusedTimerCarriesNothingOfItsPreviousUser) {
    int updates = 0;
    TimerHandle first = Timer::Countdown(0.01f, Record("first"));
    first->OnUpdate.Add([&] { ++updates; });
    first->DontDisposeOnComplete = false;
    first.SetIgnoreTimeScale(true);
    Timer* pooled = first.Get();
    Frames(1);
    EXPECT_EQ(updates, 1);
    updates = 0;
    // The checks mean something only on the very same object. Another timer from the pool would
    // not have had the listener or the time setting in the first place.
    TimerHandle second = CountdownOn(pooled, 0.05f, Record("second"));
    EXPECT_EQ(second->type, Timer::TimeDeltaType::TimeScaleDependent);
    EXPECT_FALSE(second->DontDisposeOnComplete);
    EXPECT_EQ(second->OnStopped.Count(), 1) << "only the pool's release handler";
    Frames(1);
    EXPECT_EQ(updates, 0) << "the old OnUpdate listener is gone";
}

TEST_F(TimerTest, DestroyFromInsideItsOwnCallbackIsSafe) {
    TimerHandle self;
    int stopped = 0;
    // The handle is captured by reference because it receives its value only after the lambda has
    // been made; a copy would still be empty when the callback runs.
    self = Timer::Countdown(0.01f, [&] {
        Record("fired")();
        self.Destroy();
        Timer::Countdown(0.01f, Record("next"));  // may take the timer just released
    });
    self->OnStopped.Add([&](Timer&) { ++stopped; });
    // After the callback returns, the timer may already belong to "next". Whatever the update
    // still does must leave it alone, or "next" would be stopped or completed before its turn in
    // frame 2.
    Frames(1);
    EXPECT_EQ(calls, std::vector<std::string>{"1:fired"});
    EXPECT_EQ(stopped, 0) << "a destroyed timer raises no OnStopped";
    Frames(1);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:fired", "2:next"}));
}

TEST_F(TimerTest, RepeaterDestroyedInItsCallbackLeavesItsSuccessorUntouched) {
    TimerHandle rep, next;
    rep = Timer::Repeater(0.01f, [&] {
        rep.Destroy();
        next = Timer::Repeater(1.f, Record("next"));  // may take the repeater behaviour just released
    });
    // The first repeater counts 0.0156 s against 0.01 s, so 0.0056 s would be left over to write
    // back after its callback. By then the behaviour may belong to `next`, whose count must still
    // be 0.
    Frames(1);
    ASSERT_TRUE(next.IsAlive());
    EXPECT_EQ(next.TimePassed(), 0.f);
    EXPECT_EQ(next->behaviorBase->TimePassed, 0.f) << "the old remainder must not land on the new user";
    EXPECT_EQ(next.MainInterval(), 1.f);
    next.Destroy();
}

TEST_F(TimerTest, KillAllFromInsideACallbackStopsEveryOtherTimerOfThePass) {
    // The killer is started first, and the single "1:killer" below relies on timers being updated
    // in the order they were started. The other two would also be due in frame 1, so only KillAll
    // keeps them quiet, while "after", started once KillAll has returned, survives it.
    Timer::Countdown(0.01f, [this] {
        Record("killer")();
        Timer::KillAll();
        Timer::Countdown(0.01f, Record("after"));
    });
    Timer::Countdown(0.01f, Record("victim"));
    TimerHandle rep = Timer::Repeater(0.01f, Record("repeater"));
    Frames(1);
    EXPECT_EQ(calls, std::vector<std::string>{"1:killer"});
    EXPECT_FALSE(rep.IsAlive());
    Frames(3);
    EXPECT_EQ(calls, (std::vector<std::string>{"1:killer", "2:after"}));
}

TEST_F(TimerTest, KillAllOutsideAPassStopsEverything) {
    Timer::Countdown(0.01f, Record("a"));
    Timer::Repeater(0.01f, Record("b"));
    Timer::KillAll();
    Frames(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(Timer::TimerManager::WorkingCount(), 0);
}

TEST_F(TimerTest, ZeroCallbacksAreReportedEveryUpdateAndTheCountdownStillCompletes) {
    LogCapture cap(true);
    TimerHandle h = Timer::Countdown(0.04f, nullptr);
    // 0.04 s needs three frames (0.047), so these two updates each report the error while the
    // countdown is still running.
    Frames(2);
    EXPECT_EQ(cap.Count(LogLevel::Error,
                        "Timer cant have zero callbacks, such timer is useless. Make sure to add a callback before the "
                        "timerstarts execution"),
              2)
        << cap.Dump();
    EXPECT_TRUE(h.IsAlive());
    Frames(1);
    EXPECT_FALSE(h.IsAlive()) << "completes without calling anything";

    cap.Clear();
    TimerHandle p = Timer::RepeaterParam(0.5f, nullptr, {1});
    // One frame is far short of 0.5 s, so the report comes from the update itself and does not
    // wait for the interval to end.
    Frames(1);
    EXPECT_EQ(cap.Count(LogLevel::Error,
                        "PARAMETER Timer cant have zero parameter callbacks, such timer is useless. Make sure to add a "
                        "callback before the timerstarts execution"),
              1)
        << cap.Dump();
    p.Destroy();
}

TEST_F(TimerTest, CallbackOfADestroyedOwnerIsNeverCalled) {
    LogCapture cap(true);
    GameObject* go = GameObject::Create("owner");
    auto* owner = go->AddComponent<Dummy>();
    TimerHandle h = Timer::Countdown(0.1f, {owner, Record("owned")});
    // The countdown without an owner has the same duration and serves as the control: its call in
    // frame 7 proves that the time ran out, so the missing "owned" is due to the destroyed owner.
    TimerHandle unowned = Timer::Countdown(0.1f, Record("free"));
    Frames(2);
    Destroy(go);
    Frames(10);
    EXPECT_EQ(calls, std::vector<std::string>{"7:free"});
    EXPECT_FALSE(unowned.IsAlive());
    EXPECT_FALSE(h.IsAlive()) << "ended, back in the pool";
    // A callback that is skipped because its owner is gone still counts as having been given, so
    // the error for timers without callbacks must not appear.
    EXPECT_EQ(cap.Count(LogLevel::Error, "zero callbacks"), 0) << cap.Dump();
}

TEST_F(TimerTest, PauseSkipsUpdatesAndResetRestartsTheCount) {
    TimerHandle h = Timer::Countdown(0.1f, Record("fired"));
    Frames(3);
    h.Pause();
    Frames(20);
    EXPECT_TRUE(calls.empty());
    EXPECT_NEAR(h.TimePassed(), 3 * kFrame, 1e-6);
    h.Unpause().Reset();
    // Without the reset, the 3 frames counted before the pause would let it fire after 4 more. Six
    // quiet frames show that the count began again from 0.
    Frames(6);
    EXPECT_TRUE(calls.empty()) << "Reset put the count back to 0";
    Frames(1);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(TimerTest, DontDisposeOnCompleteKeepsTheTimerForAReset) {
    int stopped = 0;
    TimerHandle h = Timer::Countdown(0.01f, Record("fired"));
    h->DontDisposeOnComplete = true;
    h->OnStopped.Add([&](Timer&) { ++stopped; });
    // The time has run out in frame 1 and stays so, yet the later updates must not call again.
    // Completed holds the kept timer back until Reset.
    Frames(3);
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(stopped, 0);
    ASSERT_TRUE(h.IsAlive());
    EXPECT_TRUE(h->behaviorBase->Completed);
    h.Reset();
    Frames(1);
    EXPECT_EQ(calls.size(), 2u);
    h.Destroy();
}

TEST_F(TimerTest, OnUpdateAndOnStoppedAreRaised) {
    int updates = 0;
    Timer* stoppedWith = nullptr;
    TimerHandle h = Timer::Countdown(0.05f, Record("fired"));
    Timer* t = h.Get();
    t->OnUpdate.Add([&] { ++updates; });
    t->OnStopped.Add([&](Timer& s) { stoppedWith = &s; });
    Frames(4);
    // The update in which the countdown fires raises OnUpdate as well: frames 1 to 4 give 4, with
    // the call in frame 4 (0.0625 s).
    EXPECT_EQ(updates, 4);
    EXPECT_EQ(stoppedWith, t);
}

TEST_F(TimerTest, DriverKeepsRunningAcrossSceneUnloadsAndTheHelperShowsTheCounts) {
    Scene* level = rt.world().CreateScene("Level2");
    // The level is made the active scene before the first timer starts, so a helper that simply
    // joined the active scene would be destroyed along with it below.
    rt.world().SetActiveScene(level);
    GameObject::Create("level-object", level);
    TimerHandle h = Timer::Countdown(0.1f, Record("fired"));
    TimerHelper* helper = TimerHelper::Instance();
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->gameObject()->name(), "TimerHelper");
    EXPECT_TRUE(helper->gameObject()->scene()->isPersistent());
    Frames(2);
    EXPECT_EQ(helper->viewer.WorkingTimers, 1);
    EXPECT_EQ(helper->viewer.AllTimers, helper->viewer.FreeTimers + 1);
    rt.world().UnloadScene(level);
    EXPECT_TRUE(h.IsAlive());
    Frames(5);
    EXPECT_EQ(calls, std::vector<std::string>{"7:fired"});
    EXPECT_EQ(helper->viewer.WorkingTimers, 0);
}

TEST_F(TimerTest, TimersOfAnEndedRuntimeDoNotFireInTheNext) {
    {
        Runtime other{RuntimeConfig{kFrame}};
        Timer::Countdown(0.05f, Record("orphan"));
        other.RunFrames(1);
    }
    // These frames belong to the fixture's own runtime, which was built before the inner one and
    // runs on after it. Ten frames are 0.156 s, well past the orphan's 0.05 s, so a timer left
    // over from the ended runtime would show itself.
    Frames(10);
    EXPECT_TRUE(calls.empty());
}

TEST_F(TimerTest, FirstTimerMakesNoSceneOfItsOwn) {
    ASSERT_TRUE(rt.world().scenes().empty());
    Timer::Countdown(0.01f, Record("fired"));
    ASSERT_EQ(rt.world().scenes().size(), 1u);
    EXPECT_TRUE(rt.world().scenes()[0]->isPersistent()) << "the helper lives in the persistent scene";
    // Starting a timer must not make or choose an active scene as a side effect; the only scene is
    // the one that holds the helper.
    EXPECT_EQ(rt.world().activeScene(), nullptr);
    Frames(1);
    EXPECT_EQ(calls, std::vector<std::string>{"1:fired"});
}
