// Staged routines driven through a real Runtime on a virtual 60 fps clock.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/runtime/Runtime.hpp"

using namespace engine;

namespace {

/// Records what happened, with the frame it happened in.
struct Journal {
    std::vector<std::string> lines;
    // The frame number goes in front, giving lines such as "2:update"; what happens before the
    // first frame is stamped 0.
    void Add(const std::string& s) { lines.push_back(std::to_string(Time::frameCount()) + ":" + s); }
    bool Has(const std::string& s) const {
        for (const auto& l : lines)
            if (l == s) return true;
        return false;
    }
    // A missing line answers -1, which compares as earlier than any real one. The ordering tests
    // therefore assert that the resumption was found before they compare positions.
    int IndexOf(const std::string& s) const {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == s) return static_cast<int>(i);
        return -1;
    }
};

/// Counts destructions of routine locals: a stopped routine must destroy
/// its frame (and so its locals) exactly once.
struct Guard {
    int* count;
    explicit Guard(int* c) : count(c) {}
    // Writes through the pointer, so the counter has to outlive the routine whose frame holds the
    // guard.
    ~Guard() { ++*count; }
};

// Journals the update passes of a frame, so tests can see where between them a routine resumed.
// Journal and callback are both optional.
class Probe : public Component {
public:
    Journal* journal = nullptr;
    std::function<void()> onUpdate;
    void FixedUpdate() override {
        if (journal) journal->Add("fixed");
    }
    void Update() override {
        if (journal) journal->Add("update");
        // Runs after "update" is journalled, so lines from a routine started in the callback come
        // after that entry.
        if (onUpdate) onUpdate();
    }
    void LateUpdate() override {
        if (journal) journal->Add("late");
    }
};

class RoutineTest : public ::testing::Test {
protected:
    // Declared before the Runtime: routines still running when a test ends
    // are destroyed with it and write to these.
    Journal j;
    int guards = 0;
    Runtime rt{RuntimeConfig{1.0 / 60.0}};
    // Get() answers the scheduler of the current Runtime, so this member has to be initialised
    // after rt.
    RoutineScheduler& sched = RoutineScheduler::Get();

    void Frames(int n) { rt.RunFrames(n); }
    int Frame() const { return static_cast<int>(rt.frame()); }
};

// The name is taken by value because a coroutine keeps its parameters in its frame; a reference to
// the caller's temporary string would dangle after the first wait.
Routine Mark(Journal* j, std::string name) {
    j->Add(name + ".start");
    co_await WaitForNextFrame{};
    j->Add(name + ".end");
}

// Has no end of its own, so its guard is counted only when something stops it or the Runtime goes
// away.
Routine Forever(Journal* j, std::string name, int* guards) {
    Guard g(guards);
    for (;;) {
        co_await WaitForNextFrame{};
        j->Add(name);
    }
}

}  // namespace

TEST_F(RoutineTest, FirstStageRunsInsideTheStartingCall) {
    RoutineHandle h = sched.Start(Mark(&j, "a"));
    ASSERT_EQ(j.lines.size(), 1u);
    // Frame 0 in the stamp shows that the body ran up to its first co_await inside Start, before
    // any frame.
    EXPECT_EQ(j.lines[0], "0:a.start");
    EXPECT_TRUE(h.IsRunning());
    Frames(1);
    EXPECT_TRUE(j.Has("1:a.end"));
    EXPECT_TRUE(h.IsFinished());
    // A finished routine leaves the count in the same frame in which it ends.
    EXPECT_EQ(sched.runningCount(), 0);
}

// The co_return makes R a coroutine although it never suspends; Start runs it to its end and hands
// back a handle that already reads finished.
TEST_F(RoutineTest, RoutineThatNeverWaitsIsFinishedAtOnce) {
    struct L {
        static Routine R(int* n) {
            ++*n;
            co_return;
        }
    };
    int n = 0;
    RoutineHandle h = sched.Start(L::R(&n));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(h.IsFinished());
}

// Every wait kind: the frame a routine started between frames 1 and 2
// resumes in, counted at 60 frames per second.
namespace {
struct WaitCase {
    const char* name;
    // A factory rather than a finished routine, because the journal to write to is made anew for
    // each case.
    std::function<Routine(Journal*)> make;
    int framesLater;
};

Routine AwaitFrames(Journal* j, int n) {
    co_await WaitForFrames(n);
    j->Add("resumed");
}
// Waits in scaled time, unless the routine is started with StartRealtime.
Routine AwaitSeconds(Journal* j, float s) {
    co_await WaitForSeconds(s);
    j->Add("resumed");
}
// Waits in real time however the routine is started, so it goes on at time scale 0.
Routine AwaitRealSeconds(Journal* j, float s) {
    co_await WaitForSecondsRealtime(s);
    j->Add("resumed");
}
Routine AwaitNext(Journal* j) {
    co_await WaitForNextFrame{};
    j->Add("resumed");
}
}  // namespace

// A wait ends in the first frame in which enough time has passed. One frame is 0.0167 s, so 0.01 s
// is over after one, while 0.02 s needs a second (0.0333 s). A wait of 0 s still gives up one
// frame.
TEST_F(RoutineTest, EveryTimedWaitResumesInTheExpectedFrame) {
    const WaitCase cases[] = {
        {"next frame", [](Journal* jj) { return AwaitNext(jj); }, 1},
        {"3 frames", [](Journal* jj) { return AwaitFrames(jj, 3); }, 3},
        {"0.5 s scaled", [](Journal* jj) { return AwaitSeconds(jj, 0.5f); }, 30},
        {"0.25 s real", [](Journal* jj) { return AwaitRealSeconds(jj, 0.25f); }, 15},
        {"0 s waits one frame", [](Journal* jj) { return AwaitSeconds(jj, 0.f); }, 1},
        {"0.01 s waits one frame", [](Journal* jj) { return AwaitSeconds(jj, 0.01f); }, 1},
        {"0.02 s waits two frames", [](Journal* jj) { return AwaitSeconds(jj, 0.02f); }, 2},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        Journal jj;
        Frames(1);
        // The cases share one running clock, so the expected stamp is relative. The second case
        // starts after frame 3 and waits 3 frames, giving "6:resumed".
        int start = Frame();
        sched.Start(c.make(&jj));
        // Stops one frame short to catch an early resumption; for a one-frame wait this runs no
        // frame at all.
        Frames(c.framesLater - 1);
        EXPECT_TRUE(jj.lines.empty()) << "resumed early: " << (jj.lines.empty() ? "" : jj.lines[0]);
        Frames(1);
        ASSERT_EQ(jj.lines.size(), 1u);
        EXPECT_EQ(jj.lines[0], std::to_string(start + c.framesLater) + ":resumed");
    }
}

TEST_F(RoutineTest, FrameWaitBegunInUpdateResumesNextFrameAfterUpdates) {
    GameObject* go = GameObject::Create("probe");
    auto* p = go->AddComponent<Probe>();
    p->journal = &j;
    bool started = false;
    // The callback runs in every frame, so the flag limits it to starting one routine.
    p->onUpdate = [&] {
        if (!started) {
            started = true;
            sched.Start(Mark(&j, "r"));
        }
    };
    Frames(3);
    // Started in frame 1's Update (Start runs before the first Update, so
    // the first Update is in frame 1), resumed in frame 2 after its Update
    // and before its LateUpdate.
    int upd2 = j.IndexOf("2:update"), end = j.IndexOf("2:r.end"), late2 = j.IndexOf("2:late");
    ASSERT_GE(end, 0);
    EXPECT_FALSE(j.Has("1:r.end"));
    EXPECT_LT(upd2, end);
    EXPECT_LT(end, late2);
}

namespace {
// Waits twice in a row to show that the second wait is not served by the pass that resumed the
// first.
Routine AwaitEndOfFrame(Journal* j) {
    co_await WaitForEndOfFrame{};
    j->Add("eof");
    co_await WaitForEndOfFrame{};
    j->Add("eof2");
}
Routine AwaitFixed(Journal* j) {
    co_await WaitForFixedUpdate{};
    // The text depends on whether the clock is inside a fixed step, so a resumption at the wrong
    // point gives a line the test does not look for.
    j->Add(Time::inFixedTimeStep() ? "fixed-wait(in step)" : "fixed-wait(outside)");
}
}  // namespace

TEST_F(RoutineTest, EndOfFrameWaitResumesAfterLateUpdateOfTheSameFrame) {
    GameObject* go = GameObject::Create("probe");
    auto* p = go->AddComponent<Probe>();
    p->journal = &j;
    bool started = false;
    p->onUpdate = [&] {
        if (!started) {
            started = true;
            sched.Start(AwaitEndOfFrame(&j));
        }
    };
    Frames(3);
    int late1 = j.IndexOf("1:late"), eof = j.IndexOf("1:eof"), upd2 = j.IndexOf("2:update");
    ASSERT_GE(eof, 0);
    // Within frame 1 the order is Update, LateUpdate, then the end-of-frame resumption; frame 2's
    // Update comes only after that.
    EXPECT_LT(late1, eof);
    EXPECT_LT(eof, upd2);
    // A second end-of-frame wait begun inside the end-of-frame pass waits for
    // the next frame's end.
    EXPECT_TRUE(j.Has("2:eof2"));
}

TEST_F(RoutineTest, FixedStepWaitResumesInsideTheNextFixedStepAfterItsHandlers) {
    GameObject* go = GameObject::Create("probe");
    go->AddComponent<Probe>()->journal = &j;
    Frames(1);  // frame 1 has no fixed step (1/60 < 0.02)
    sched.Start(AwaitFixed(&j));
    Frames(1);  // frame 2: the accumulator reaches 0.033, one step
    int fixed = j.IndexOf("2:fixed"), resumed = j.IndexOf("2:fixed-wait(in step)"), upd = j.IndexOf("2:update");
    ASSERT_GE(resumed, 0) << ::testing::PrintToString(j.lines);
    // Three things are ordered within frame 2: the FixedUpdate handlers, the routine waiting for
    // the step, then Update.
    EXPECT_LT(fixed, resumed);
    EXPECT_LT(resumed, upd);
}

TEST_F(RoutineTest, TimeScaleZeroHoldsScaledWaitsButNotRealTimeOnes) {
    Journal frameSeg, realSeg, realWait, nextFrame, fixed;
    Time::SetTimeScale(0.f);
    sched.Start(AwaitSeconds(&frameSeg, 0.25f));
    // The routine body is the same as the one above; StartRealtime alone makes its WaitForSeconds
    // count real time.
    sched.StartRealtime(AwaitSeconds(&realSeg, 0.25f));
    sched.Start(AwaitRealSeconds(&realWait, 0.25f));
    sched.Start(AwaitNext(&nextFrame));
    sched.Start(AwaitFixed(&fixed));
    // 0.25 s at 60 frames per second is 15 frames, so after 14 nothing may have resumed.
    Frames(14);
    EXPECT_TRUE(realSeg.lines.empty());
    Frames(1);
    EXPECT_EQ(realSeg.lines, std::vector<std::string>{"15:resumed"});
    EXPECT_EQ(realWait.lines, std::vector<std::string>{"15:resumed"});
    EXPECT_EQ(nextFrame.lines, std::vector<std::string>{"1:resumed"}) << "frame waits go on while paused";
    Frames(100);
    EXPECT_TRUE(frameSeg.lines.empty()) << "scaled seconds do not pass at time scale 0";
    EXPECT_TRUE(fixed.lines.empty()) << "no fixed step runs at time scale 0";
    Time::SetTimeScale(1.f);
    // The held wait has lost nothing and gained nothing during the pause: it needs its full 15
    // frames now. The same frames also bring the first fixed step.
    Frames(15);
    EXPECT_EQ(frameSeg.lines.size(), 1u);
    EXPECT_EQ(fixed.lines.size(), 1u);
}

TEST_F(RoutineTest, HalfTimeScaleDoublesScaledWaits) {
    // Each frame now adds 1/120 s of scaled time, so 0.25 s takes 30 frames.
    Time::SetTimeScale(0.5f);
    sched.Start(AwaitSeconds(&j, 0.25f));
    Frames(29);
    EXPECT_TRUE(j.lines.empty());
    Frames(1);
    EXPECT_EQ(j.lines, std::vector<std::string>{"30:resumed"});
}

// ---- Tags -------------------------------------------------------------------------

TEST_F(RoutineTest, StopByTagStopsOnlyThatTagAndDestroysTheirFrames) {
    RoutineHandle a = sched.Start(Forever(&j, "a", &guards), "death-flash");
    RoutineHandle b = sched.Start(Forever(&j, "b", &guards), "death-flash");
    RoutineHandle c = sched.Start(Forever(&j, "c", &guards), "dash_reset_coroutine");
    // A real-time routine shares the tags of the others, so it is counted and stopped along with a
    // and b.
    RoutineHandle d = sched.StartRealtime(Forever(&j, "d", &guards), "death-flash");
    Frames(1);
    EXPECT_EQ(sched.CountByTag("death-flash"), 3);
    EXPECT_EQ(sched.StopByTag("death-flash"), 3);
    // No frame has run since the stop, so the three routine frames were destroyed inside StopByTag
    // itself.
    EXPECT_EQ(guards, 3);
    EXPECT_TRUE(a.IsFinished());
    EXPECT_TRUE(b.IsFinished());
    EXPECT_TRUE(d.IsFinished());
    EXPECT_TRUE(c.IsRunning());
    EXPECT_EQ(sched.CountByTag("death-flash"), 0);
    EXPECT_EQ(sched.StopByTag("no-such-tag"), 0);
    j.lines.clear();
    Frames(1);
    EXPECT_EQ(j.lines, std::vector<std::string>{"2:c"});
    // Only c was left; its guard brings the count from 3 to 4.
    EXPECT_EQ(sched.StopAll(), 1);
    EXPECT_EQ(guards, 4);
}

namespace {
// The game's restart pattern: stop whatever runs under the tag, start anew.
Routine DashReset(Journal* j, int id) {
    j->Add("dash" + std::to_string(id) + ".start");
    co_await WaitForSeconds(0.1f);
    j->Add("dash" + std::to_string(id) + ".end");
}
// The order matters: starting first would let the stop catch the new routine as well, since both
// carry the same tag.
void RestartDash(RoutineScheduler& s, Journal* j, int id) {
    s.StopByTag("dash_reset_coroutine");
    s.Start(DashReset(j, id), "dash_reset_coroutine");
}
// Stops itself while running. Its frame cannot be destroyed under the running code, so the end
// comes at the co_await, where the guard is counted.
Routine StopsOwnTag(Journal* j, int* guards) {
    Guard g(guards);
    j->Add("before");
    RoutineScheduler::Get().StopByTag("self");
    j->Add("after-stop");  // runs on until the next co_await
    co_await WaitForNextFrame{};
    j->Add("never");
}
}  // namespace

TEST_F(RoutineTest, StopByTagThenStartKeepsOneRoutineUnderTheTag) {
    RestartDash(sched, &j, 1);
    Frames(3);
    RestartDash(sched, &j, 2);
    Frames(3);
    RestartDash(sched, &j, 3);
    // Each restart comes 3 frames into a wait of 6 (0.1 s), so the earlier routine is still
    // waiting when it is replaced. The third starts at frame 6 and ends at 12.
    EXPECT_EQ(sched.CountByTag("dash_reset_coroutine"), 1);
    Frames(10);
    // dash1 would have ended in frame 6 and dash2 in frame 9; only the last runs out.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"0:dash1.start", "3:dash2.start", "6:dash3.start", "12:dash3.end"}));
}

TEST_F(RoutineTest, RoutineStoppingItsOwnTagEndsAtItsNextWait) {
    // The body stops its own tag inside this call, so the tag has to be in place before the first
    // stage runs, and the handle comes back finished.
    RoutineHandle h = sched.Start(StopsOwnTag(&j, &guards), "self");
    EXPECT_TRUE(h.IsFinished());
    EXPECT_EQ(guards, 1);
    Frames(2);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"0:before", "0:after-stop"}));
}

// ---- Owners -----------------------------------------------------------------------

namespace {
// A component whose routine uses its members. The tests set journal and guards before starting
// Walk, which uses both without a null check.
class Walker : public Component {
public:
    Journal* journal = nullptr;
    int* guards = nullptr;
    int steps = 0;
    // A member coroutine keeps only the `this` pointer in its frame, not the component, so the
    // frame has to be gone before the component is.
    Routine Walk() {
        Guard g(guards);
        for (;;) {
            co_await WaitForNextFrame{};
            ++steps;  // touches `this`: must never run after teardown
            journal->Add(gameObject()->name() + ".step");
        }
    }
};
}  // namespace

TEST_F(RoutineTest, OwnerBoundRoutineEndsWhenItsObjectIsDeactivatedNotWhenDisabled) {
    GameObject* go = GameObject::Create("walker");
    auto* w = go->AddComponent<Walker>();
    w->journal = &j;
    w->guards = &guards;
    RoutineHandle h = w->StartCoroutine(w->Walk());
    Frames(2);
    EXPECT_EQ(w->steps, 2);
    w->SetEnabled(false);
    Frames(2);
    EXPECT_EQ(w->steps, 4) << "disabling the component alone keeps its routines";
    EXPECT_TRUE(h.IsRunning());
    // Takes effect within the call: the handle reads finished and the guard is counted without
    // another frame.
    go->SetActive(false);
    EXPECT_TRUE(h.IsFinished());
    EXPECT_EQ(guards, 1);
    go->SetActive(true);
    Frames(2);
    EXPECT_EQ(w->steps, 4) << "reactivation does not bring it back";
}

TEST_F(RoutineTest, OwnerBoundRoutineEndsWhenAParentIsDeactivated) {
    GameObject* parent = GameObject::Create("parent");
    GameObject* child = GameObject::Create("child");
    child->transform().SetParent(&parent->transform());
    auto* w = child->AddComponent<Walker>();
    w->journal = &j;
    w->guards = &guards;
    RoutineHandle h = w->StartCoroutine(w->Walk());
    // The child's own active flag is not touched; being inactive through its parent is enough to
    // end the routine.
    parent->SetActive(false);
    EXPECT_TRUE(h.IsFinished());
    EXPECT_EQ(guards, 1);
}

TEST_F(RoutineTest, OwnerBoundRoutineEndsWhenItsObjectIsDestroyed) {
    GameObject* go = GameObject::Create("walker");
    auto* w = go->AddComponent<Walker>();
    w->journal = &j;
    w->guards = &guards;
    RoutineHandle h = w->StartCoroutine(w->Walk());
    Frames(1);
    Destroy(go);
    // The object lives to the end of the frame; its routine with it.
    Frames(1);
    EXPECT_TRUE(h.IsFinished());
    EXPECT_EQ(guards, 1);
    // The routine may still step in the frame that tears the object down, so the length is taken
    // afterwards and must then stay the same.
    size_t seen = j.lines.size();
    Frames(3);
    EXPECT_EQ(j.lines.size(), seen);
}

TEST_F(RoutineTest, OwnerBoundRoutineEndsWhenOnlyTheComponentIsDestroyed) {
    GameObject* go = GameObject::Create("walker");
    auto* w = go->AddComponent<Walker>();
    w->journal = &j;
    w->guards = &guards;
    RoutineHandle h = w->StartCoroutine(w->Walk());
    // The game object stays; destroying the owning component is enough to end the routine.
    Destroy(w);
    Frames(1);
    EXPECT_TRUE(h.IsFinished());
    EXPECT_EQ(guards, 1);
}

TEST_F(RoutineTest, StartingOnAnInactiveObjectIsRefusedWithAWarning) {
    LogCapture cap(true);
    GameObject* go = GameObject::Create("sleeper");
    auto* w = go->AddComponent<Walker>();
    w->journal = &j;
    w->guards = &guards;
    go->SetActive(false);
    // Calling Walk() only creates the routine. Its guard is made in the body, so a count of 0
    // shows that the body was never entered.
    RoutineHandle h = w->StartCoroutine(w->Walk());
    EXPECT_TRUE(h.IsFinished());
    EXPECT_EQ(guards, 0) << "the body never ran";
    // The warning has to name the object, so the reader of a log can find which one was inactive.
    EXPECT_EQ(cap.Count(LogLevel::Warning, "sleeper"), 1) << cap.Dump();
}

TEST_F(RoutineTest, StopCoroutineAndStopAllCoroutinesTouchOnlyTheirOwner) {
    GameObject* a = GameObject::Create("a");
    GameObject* b = GameObject::Create("b");
    auto* wa = a->AddComponent<Walker>();
    auto* wb = b->AddComponent<Walker>();
    for (Walker* w : {wa, wb}) {
        w->journal = &j;
        w->guards = &guards;
    }
    RoutineHandle a1 = wa->StartCoroutine(wa->Walk());
    RoutineHandle a2 = wa->StartCoroutine(wa->Walk());
    RoutineHandle b1 = wb->StartCoroutine(wb->Walk());
    // Stopping through a component that does not own the routine must leave it untouched, even
    // though the handle is valid.
    wb->StopCoroutine(a1);  // not b's routine
    EXPECT_TRUE(a1.IsRunning());
    wa->StopCoroutine(a1);
    EXPECT_TRUE(a1.IsFinished());
    // Of the two routines on the same component only the one named by the handle has gone.
    EXPECT_EQ(sched.CountOwnedBy(*wa), 1);
    wa->StopAllCoroutines();
    EXPECT_TRUE(a2.IsFinished());
    EXPECT_TRUE(b1.IsRunning());
    EXPECT_EQ(sched.StopAll(), 0) << "StopAll leaves owner-bound routines to their owners";
    EXPECT_TRUE(b1.IsRunning());
}

namespace {
// The handle is kept by value in the routine's frame and turns false once the object is destroyed,
// so it can be tested after that; a plain pointer could not.
Routine Outlives(Journal* j, Handle<GameObject> watched) {
    for (int i = 0; i < 3; ++i) {
        co_await WaitForNextFrame{};
        j->Add(watched ? "alive" : "gone");
    }
}
}  // namespace

TEST_F(RoutineTest, SchedulerWideRoutineOutlivesTheObjectThatStartedIt) {
    GameObject* go = GameObject::Create("starter");
    sched.Start(Outlives(&j, go));
    // Only marks the object: it is still there during frame 1, and the routine sees it gone from
    // frame 2 on.
    Destroy(go);
    Frames(3);
    // Destroyed at the end of frame 1.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"1:alive", "2:gone", "3:gone"}));
}

namespace {
class SelfDeactivator : public Component {
public:
    int* guards = nullptr;
    int after = 0;
    Routine Run() {
        Guard g(guards);
        co_await WaitForNextFrame{};
        gameObject()->SetActive(false);  // stops this very routine
        ++after;                         // still inside the stage
        co_await WaitForNextFrame{};
        ++after;  // never
    }
};
}  // namespace

TEST_F(RoutineTest, RoutineDeactivatingItsOwnObjectEndsAtItsNextWait) {
    GameObject* go = GameObject::Create("s");
    auto* c = go->AddComponent<SelfDeactivator>();
    c->guards = &guards;
    RoutineHandle h = c->StartCoroutine(c->Run());
    Frames(3);
    EXPECT_TRUE(h.IsFinished());
    // The first increment ran after the deactivation, the second never did: the stage is
    // completed, then the routine ends at its wait.
    EXPECT_EQ(c->after, 1);
    EXPECT_EQ(guards, 1);
}

// ---- Waiting on routines, stopping across routines --------------------------------

namespace {
// Journals before and after the wait, so equal stamps show that the wait took no frame.
Routine WaitsOn(Journal* j, RoutineHandle other) {
    j->Add("waiter.start");
    co_await other;
    j->Add("waiter.end");
}
Routine Child(Journal* j, int* guards) {
    Guard g(guards);
    j->Add("child.start");
    co_await WaitForFrames(2);
    j->Add("child.end");
}
Routine Parent(Journal* j, int* guards) {
    j->Add("parent.start");
    // Awaiting a routine instead of a handle makes it a stage of this one: it starts at once, and
    // stopping the parent takes it along.
    co_await Child(j, guards);
    j->Add("parent.after-child");
    co_await WaitForNextFrame{};
    j->Add("parent.end");
}
// Takes a pointer to the caller's handle, which therefore has to live until the next frame, when
// it is used.
Routine Stopper(Journal* j, RoutineHandle* victim) {
    co_await WaitForNextFrame{};
    victim->Stop();
    j->Add("stopper");
}
}  // namespace

TEST_F(RoutineTest, RoutineWaitsForAnotherRoutineToEnd) {
    RoutineHandle worker = sched.Start(AwaitFrames(&j, 3));
    sched.Start(WaitsOn(&j, worker));
    Frames(2);
    EXPECT_FALSE(j.Has("2:waiter.end"));
    Frames(1);
    // The waiter resumes in the same frame in which the worker ends, after the worker's last line.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"0:waiter.start", "3:resumed", "3:waiter.end"}));
}

TEST_F(RoutineTest, WaitingOnAFinishedOrEmptyHandleDoesNotWait) {
    RoutineHandle done = sched.Start(AwaitFrames(&j, 1));
    Frames(1);
    ASSERT_TRUE(done.IsFinished());
    j.lines.clear();
    sched.Start(WaitsOn(&j, done));
    sched.Start(WaitsOn(&j, RoutineHandle{}));
    EXPECT_EQ(j.lines, (std::vector<std::string>{"1:waiter.start", "1:waiter.end", "1:waiter.start", "1:waiter.end"}));
}

TEST_F(RoutineTest, WaiterOfAStoppedRoutineResumes) {
    RoutineHandle worker = sched.Start(Forever(&j, "w", &guards));
    sched.Start(WaitsOn(&j, worker));
    Frames(1);
    // Stopped between frames 1 and 2, the worker never reaches an end of its own; the waiter must
    // still be released, in frame 2.
    worker.Stop();
    Frames(1);
    EXPECT_TRUE(j.Has("2:waiter.end"));
}

TEST_F(RoutineTest, SubRoutineRunsAsAStageAndStopsWithItsParent) {
    RoutineHandle p = sched.Start(Parent(&j, &guards), "parent");
    // Both first stages run inside Start, so the child's line also carries frame 0.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"0:parent.start", "0:child.start"}));
    Frames(2);
    EXPECT_TRUE(j.Has("2:child.end"));
    // The child's two-frame wait ends in frame 2 and the parent goes on in that same frame; its
    // own wait then ends in frame 3.
    EXPECT_TRUE(j.Has("2:parent.after-child"));
    Frames(1);
    EXPECT_TRUE(j.Has("3:parent.end"));
    EXPECT_TRUE(p.IsFinished());

    j.lines.clear();
    // The first child ended normally and was counted too, so the counter is cleared before the
    // stop is measured.
    guards = 0;
    sched.Start(Parent(&j, &guards), "parent");
    // Parent and child are counted as one routine each.
    EXPECT_EQ(sched.runningCount(), 2);
    sched.StopByTag("parent");
    EXPECT_EQ(guards, 1) << "the sub-stage went with its parent";
    EXPECT_EQ(sched.runningCount(), 0);
    Frames(3);
    EXPECT_FALSE(j.Has("2:child.end"));
}

TEST_F(RoutineTest, RoutineStopsAnotherWaitingRoutine) {
    RoutineHandle victim = sched.Start(Forever(&j, "v", &guards));
    // Routines waiting for the same frame resume in the order they were started, so the victim
    // gets its turn before the stopper.
    sched.Start(Stopper(&j, &victim));
    Frames(1);
    EXPECT_TRUE(victim.IsFinished());
    EXPECT_EQ(guards, 1);
    Frames(2);
    // The victim ran once in frame 1, before the stopper's turn, never again.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"1:v", "1:stopper"}));
}

namespace {
// Stops every scheduler-wide routine from inside one of them, during the pass that resumes them.
// It runs on to its next co_await and ends there.
Routine StopsAll(Journal* j, int* guards) {
    Guard g(guards);
    co_await WaitForNextFrame{};
    j->Add("stopping all");
    RoutineScheduler::Get().StopAll();  // includes itself
    co_await WaitForNextFrame{};
    j->Add("never");
}
struct StartsInDestructor {
    ~StartsInDestructor() {
        // Asks for the current scheduler and checks for null, so a destructor that runs while none
        // is current starts nothing.
        if (RoutineScheduler* s = RoutineScheduler::Current()) s->Start(AwaitNext(j), "late");
    }
    Journal* j;
};
// The local's destructor runs when the stopped frame is destroyed, so a new routine is started in
// the middle of the stop.
Routine SpawnsOnStop(Journal* j) {
    StartsInDestructor s{j};
    for (;;) co_await WaitForNextFrame{};
}
}  // namespace

TEST_F(RoutineTest, StopAllFromInsideARoutineIsSafe) {
    sched.Start(StopsAll(&j, &guards));
    sched.Start(Forever(&j, "x", &guards));
    sched.Start(Forever(&j, "y", &guards));
    Frames(3);
    // Three guards: the routine that called StopAll and the two started after it, each destroyed
    // once.
    EXPECT_EQ(guards, 3);
    EXPECT_EQ(sched.runningCount(), 0);
    EXPECT_FALSE(j.Has("2:never"));
}

TEST_F(RoutineTest, RoutineStartedByAStoppedRoutinesDestructorSurvivesTheStop) {
    sched.Start(SpawnsOnStop(&j), "late");
    // The stop reports 1 although a second routine with the same tag appears while it is working;
    // a stop that also took newcomers might never come to an end.
    EXPECT_EQ(sched.StopByTag("late"), 1);
    EXPECT_EQ(sched.CountByTag("late"), 1) << "the newcomer is not caught by the stop in progress";
    Frames(1);
    EXPECT_TRUE(j.Has("1:resumed"));
}

TEST_F(RoutineTest, StaleHandleOfAReusedSlotReadsFinished) {
    RoutineHandle old = sched.Start(AwaitNext(&j));
    // The first routine ends here, so its slot is free for the next one before that is started.
    Frames(1);
    RoutineHandle fresh = sched.Start(Forever(&j, "f", &guards));
    EXPECT_TRUE(old.IsFinished());
    old.Stop();
    EXPECT_TRUE(fresh.IsRunning()) << "a stale handle must not stop the slot's next user";
    EXPECT_FALSE(old == fresh);
}

TEST_F(RoutineTest, HandlesOfAnEndedRuntimeReadFinishedInTheNext) {
    RoutineHandle h;
    {
        // While this inner Runtime lives, Get() answers its scheduler; when the scope closes, the
        // fixture's is current again. The handle is declared outside so it can be asked
        // afterwards.
        Runtime other{RuntimeConfig{1.0 / 60.0}};
        h = RoutineScheduler::Get().Start(Forever(&j, "o", &guards));
        EXPECT_TRUE(h.IsRunning());
        EXPECT_NE(&RoutineScheduler::Get(), &sched);
    }
    EXPECT_EQ(&RoutineScheduler::Get(), &sched);
    EXPECT_TRUE(h.IsFinished());
    EXPECT_EQ(guards, 1) << "the ended Runtime's routines were destroyed with it";
}

// ---- Conditions ---------------------------------------------------------------------

namespace {
Routine Until(Journal* j, const bool* flag) {
    // The lambda holds a copy of the pointer, so the bool itself must outlive the wait.
    co_await WaitUntil([flag] { return *flag; });
    j->Add("until");
}
Routine While(Journal* j, const int* counter) {
    // The reverse of WaitUntil: the routine goes on once the condition is false, here when the
    // counter has reached 3.
    co_await WaitWhile([counter] { return *counter < 3; });
    j->Add("while");
}
Routine Throws(Journal* j) {
    co_await WaitForNextFrame{};
    j->Add("throwing");
    throw std::runtime_error("boom");
}
// Throws on the second check of the condition. The first happens at the co_await, inside Start, so
// the exception arises in a later check by the scheduler and not in the routine's body. The
// captured n lives in the routine's frame for as long as the wait does.
Routine ThrowsInCondition() {
    int n = 0;
    co_await WaitUntil([&n]() -> bool {
        if (++n == 2) throw std::runtime_error("bad condition");
        return false;
    });
}
}  // namespace

TEST_F(RoutineTest, ConditionWaitsResumeInTheFrameTheConditionChanges) {
    bool flag = false;
    int counter = 0;
    sched.Start(Until(&j, &flag));
    sched.Start(While(&j, &counter));
    GameObject* go = GameObject::Create("probe");
    auto* p = go->AddComponent<Probe>();
    p->onUpdate = [&] {
        ++counter;
        if (Time::frameCount() == 4) flag = true;
    };
    Frames(5);
    // Conditions are checked after the frame's Update. The counter grows by one per Update and
    // reaches 3 in frame 3; the flag is set in frame 4's Update and seen in frame 4.
    EXPECT_EQ(j.lines, (std::vector<std::string>{"3:while", "4:until"}));
}

TEST_F(RoutineTest, ConditionAlreadyTrueDoesNotWait) {
    bool flag = true;
    sched.Start(Until(&j, &flag));
    // The condition is checked at the co_await itself, so the line is stamped 0 and no frame is
    // needed.
    EXPECT_EQ(j.lines, std::vector<std::string>{"0:until"});
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutineAndIsLogged) {
    LogCapture cap(true);
    RoutineHandle bad = sched.Start(Throws(&j));
    RoutineHandle badCond = sched.Start(ThrowsInCondition());
    // Started after the two failing routines, so it also shows that the pass goes on past an
    // exception.
    RoutineHandle good = sched.Start(Forever(&j, "good", &guards));
    Frames(3);
    EXPECT_TRUE(bad.IsFinished());
    EXPECT_TRUE(badCond.IsFinished());
    EXPECT_TRUE(good.IsRunning());
    EXPECT_EQ(cap.Count(LogLevel::Error, "boom"), 1) << cap.Dump();
    EXPECT_EQ(cap.Count(LogLevel::Error, "bad condition"), 1) << cap.Dump();
    EXPECT_TRUE(j.Has("3:good"));
}

TEST_F(RoutineTest, SceneUnloadEndsTheLevelsOwnerBoundRoutinesButNotSchedulerWideOnes) {
    Scene* level = rt.world().CreateScene("Level2");
    // Created in the level's scene, so unloading that scene takes the object and its routine with
    // it.
    GameObject* go = GameObject::Create("walker", level);
    auto* w = go->AddComponent<Walker>();
    w->journal = &j;
    w->guards = &guards;
    RoutineHandle owned = w->StartCoroutine(w->Walk());
    RoutineHandle wide = sched.Start(Forever(&j, "wide", &guards), "across-loads");
    Frames(1);
    rt.world().UnloadScene(level);
    EXPECT_TRUE(owned.IsFinished());
    // Only the walker's guard is counted; the routine started on the scheduler has no owner in the
    // level and keeps its frame.
    EXPECT_EQ(guards, 1);
    EXPECT_TRUE(wide.IsRunning());
    Frames(1);
    EXPECT_TRUE(j.Has("2:wide"));
}
