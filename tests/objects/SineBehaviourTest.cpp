// Sine movers stepped by their manager through the frame loop, with the game
// state's play time as their clock.

#include <cmath>

#include "world/RegistryFixture.hpp"

namespace registry_test {
namespace {

// Tests share one manager and place the movers themselves. At() sets the clock and runs a single
// frame, so a test can jump straight to any phase without running the frames in between.
class SineMovers : public RegistryFixture {
protected:
    SineMovers() { manager = engine::GameObject::Create("Sines")->AddComponent<SineBehaviourManager>(); }
    SineBehaviour* AddMover(const std::string& name, float period, float magnitude, engine::Vec3 direction,
                            engine::Vec3 at = {2, 3, 0}) {
        // The object stays inactive while its fields are set, so the mover comes alive with its
        // position, period, magnitude and direction already in place. Activating it first would
        // have it start from the component's defaults.
        engine::GameObject* go = engine::GameObject::Create(name);
        go->SetActive(false);
        go->transform().SetPosition(at);
        auto* s = go->AddComponent<SineBehaviour>();
        s->period = period;
        s->magnitude = magnitude;
        s->direction = direction;
        go->SetActive(true);
        return s;
    }
    /// Runs one frame at play time `playTime` (the game state is paused, so
    /// its clock stays where it is set, whatever the update order).
    void At(float playTime) {
        gm->paused = true;
        gm->playTime = playTime;
        rt.RunFrame();
    }
    SineBehaviourManager* manager = nullptr;
};

TEST_F(SineMovers, APositionIsAFunctionOfPlayTime) {
    SineBehaviour* s = AddMover("Mover", 2.f, 1.f, {0, 1, 0});
    // Puts the phase origin at play time 0, so the case times below are also the times into the
    // cycle.
    s->SetTime(0.f);
    struct Case {
        float t, y;
    } cases[] = {{0.5f, 4.f}, {1.f, 3.f}, {1.5f, 2.f}, {2.5f, 4.f}};
    // With a period of 2 and a magnitude of 1 around y = 3, a quarter period (0.5) gives 3 + 1 =
    // 4, half gives 3 and three quarters give 2. 2.5 is one full period after 0.5, so it gives 4
    // again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        At(c.t);
        EXPECT_NEAR(s->transform().position().x, 2.f, 1e-5f);
        EXPECT_NEAR(s->transform().position().y, c.y, 1e-4f);
    }
}

// A level's movers start as authored whatever the play time when the level
// is made: the phase origin is the mover's creation.
TEST_F(SineMovers, AMoverMadeLateStartsAtItsAuthoredPhase) {
    for (const float made : {0.f, 7.f, 61.3f}) {
        SCOPED_TRACE(made);
        At(made);
        SineBehaviour* s = AddMover("Mover", 2.f, 1.f, {0, 1, 0});
        EXPECT_FLOAT_EQ(s->GetTime(), made);
        At(made + 0.5f);
        EXPECT_NEAR(s->transform().position().y, 4.f, 1e-3f) << "a quarter period on: the top";
        // Each round removes its mover, so the next one is made at a new play time with no earlier
        // mover still being stepped.
        engine::Destroy(s->gameObject());
    }
}

TEST_F(SineMovers, ATimeSavedAndSetAgainGivesTheSamePlace) {
    SineBehaviour* s = AddMover("Mover", 3.f, 0.7f, {1, 0, 0});
    At(5.f);
    s->GotoStartingPos();  // phase origin 5
    At(6.3f);
    // GetTime gives the phase origin rather than the current play time, which is why handing it to
    // ResumeAt restores the place. Here the mover is 1.3 s into a 3 s period, about 0.28 to the
    // right of its start.
    const float saved = s->GetTime();
    const engine::Vec3 p = s->transform().position();
    s->StopMovement();
    EXPECT_EQ(s->transform().position(), s->startPos);
    s->ResumeAt(saved);
    EXPECT_NEAR(s->transform().position().x, p.x, 1e-5f) << "in place at once";
    // ResumeAt sets the position at once, but registration with the manager is checked only after
    // another frame has run.
    At(6.3f + 1.f / 60.f);
    EXPECT_TRUE(manager->IsRegistered(*s));
}

TEST_F(SineMovers, AStoppedMoverIsAtItsStartAndNoLongerStepped) {
    SineBehaviour* s = AddMover("Dvd", 1.f, 1.f, {0, 1, 0});
    // At 0.3 of a one-second period the mover is about 0.95 above its start, so the later
    // comparisons with startPos show a real return.
    At(0.3f);
    ASSERT_TRUE(manager->IsRegistered(*s));
    s->StopMovement();  // a DVD taken
    At(0.6f);
    EXPECT_FALSE(manager->IsRegistered(*s));
    EXPECT_EQ(s->transform().position(), s->startPos);
    At(0.8f);
    EXPECT_EQ(s->transform().position(), s->startPos);
    s->SetEnabled(false);
    s->SetEnabled(true);  // a shown note that floats does not sign up again
    At(0.9f);
    EXPECT_FALSE(manager->IsRegistered(*s));
}

TEST_F(SineMovers, ALevelChangeStopsEveryRunningMover) {
    SineBehaviour* running = AddMover("Running", 1.f, 1.f, {0, 1, 0});
    SineBehaviour* justShown = AddMover("Shown", 1.f, 1.f, {1, 0, 0});
    At(0.3f);
    justShown->ChangeState(false);
    justShown->ChangeState(true);  // waiting to run again at the next tick
    // The two movers cover both states a level change can meet: one registered and running, the
    // other switched off and on with its return still pending. No frame runs before the checks, so
    // the handlers must have stopped both during Raise itself.
    LevelManager::OnWillChangeLevel.Raise();
    for (SineBehaviour* s : {running, justShown}) {
        SCOPED_TRACE(s->name());
        EXPECT_FALSE(s->started());
        EXPECT_FALSE(manager->IsRegistered(*s));
        EXPECT_EQ(s->transform().position(), s->startPos);
    }
    At(0.5f);
    EXPECT_EQ(running->transform().position(), running->startPos);
}

TEST_F(SineMovers, APeriodOfZeroIsRefusedNamingTheMover) {
    SineBehaviour* s = AddMover("Broken mover", 0.f, 1.f, {0, 1, 0});
    // The message is looked for before any frame has run, so the period is checked when the mover
    // is activated, not when it is first stepped.
    EXPECT_TRUE(capture.Contains("\"Broken mover\": period 0 is not a positive number of seconds"));
    At(0.25f);
    // Dividing the time by a period of 0 would give an infinite or NaN phase, so finiteness is
    // checked separately from the mover staying at its start.
    EXPECT_TRUE(std::isfinite(s->transform().position().y));
    EXPECT_EQ(s->transform().position(), s->startPos);
}

TEST_F(SineMovers, WithoutAGameStateChangesApplyAndNothingMoves) {
    SineBehaviour* s = AddMover("Mover", 1.f, 1.f, {0, 1, 0});
    // The game state supplies the clock. Without it the manager must still apply pending additions
    // and removals while leaving positions alone.
    engine::Destroy(gm->gameObject());
    rt.RunFrame();
    const engine::Vec3 p = s->transform().position();
    s->SetEnabled(false);
    rt.RunFrame();
    EXPECT_FALSE(manager->IsRegistered(*s)) << "the removal applied";
    s->SetEnabled(true);
    rt.RunFrames(3);
    EXPECT_TRUE(manager->IsRegistered(*s));
    EXPECT_EQ(s->transform().position(), p);
}

TEST_F(SineMovers, ManyMoversCulledAndShownAtOnceEndRegisteredOnceInAnyOrder) {
    std::vector<SineBehaviour*> movers;
    for (int i = 0; i < 200; ++i) movers.push_back(AddMover("M" + std::to_string(i), 1.f + i * 0.01f, 1.f, {0, 1, 0}));
    At(0.1f);
    ASSERT_EQ(manager->RuntimeSines().size(), 200u);
    // Hiding the even movers leaves the 100 odd ones registered.
    for (int i = 0; i < 200; i += 2) movers[i]->ChangeState(false);
    At(0.2f);
    EXPECT_EQ(manager->RuntimeSines().size(), 100u);
    // Showing runs in reverse and includes the odd movers that are already running, so a repeated
    // request must not register one twice. Destroying mover 7 then leaves 200 - 1 = 199.
    for (int i = 199; i >= 0; --i) movers[i]->ChangeState(true);
    engine::Destroy(movers[7]->gameObject());
    At(0.3f);
    EXPECT_EQ(manager->RuntimeSines().size(), 199u);
    // The pointer at index 7 refers to a destroyed object by now, so it must not be dereferenced.
    for (int i = 0; i < 200; ++i)
        if (i != 7) EXPECT_TRUE(manager->IsRegistered(*movers[i])) << i;
}

}  // namespace
}  // namespace registry_test

namespace registry_test {
namespace {

// Unlike the sine movers, these tweens advance with the frames that are run, not with a play time
// set by the test.
class SineTweens : public RegistryFixture {
protected:
    SineTween* AddTween(const std::string& name, engine::Vec3 at) {
        engine::GameObject* go = engine::GameObject::Create(name);
        go->SetActive(false);
        go->transform().SetPosition(at);
        auto* t = go->AddComponent<SineTween>();
        t->period = 0.5f;
        t->magnitude = 1.f;
        t->direction = {0, 1, 0};
        // Linear easing makes the distance covered proportional to time, so half a leg is exactly
        // half the way.
        t->easeType = engine::Ease::Linear;
        go->SetActive(true);
        return t;
    }
};

TEST_F(SineTweens, ATweenRunsBetweenItsEndsAndRestartsAfterARespawnOnlyOnceStarted) {
    SineTween* started = AddTween("Started", {0, 5, 0});
    SineTween* idle = AddTween("Idle", {3, 5, 0});
    // The ends lie one magnitude either side of the authored place along the direction: 5 - 1 = 4
    // and 5 + 1 = 6.
    EXPECT_EQ(started->initialPos, (engine::Vec3{0, 4, 0}));
    EXPECT_EQ(started->maxPos, (engine::Vec3{0, 6, 0}));
    // Moves the tween from its authored middle to its low end, where the timed legs below begin.
    started->GotoStartingPos();
    started->DoTween();  // a fire-tile group's activation
    rt.RunFrames(15);    // 0.25 s: half a leg
    EXPECT_NEAR(started->transform().position().y, 5.f, 0.1f);
    rt.RunFrames(15);
    EXPECT_NEAR(started->transform().position().y, 6.f, 0.1f) << "at the far end after one leg";
    rt.RunFrames(15);
    EXPECT_NEAR(started->transform().position().y, 5.f, 0.1f) << "and on its way back";
    PlayerController::OnPlayerRespawn.Raise();
    // Checked with no frame in between, so the respawn event itself puts the tween back.
    EXPECT_EQ(started->transform().position(), started->initialPos) << "a started tween starts again from its end";
    rt.RunFrames(15);
    EXPECT_NEAR(started->transform().position().y, 5.f, 0.1f) << "and runs";
    EXPECT_EQ(idle->transform().position(), (engine::Vec3{3, 5, 0})) << "a tween never started stays put";
    started->GotoStartingPos();
    // Ten frames of a running tween would cover about 0.67 units, so an unchanged position shows
    // that GotoStartingPos also ended the motion.
    rt.RunFrames(10);
    EXPECT_EQ(started->transform().position(), started->initialPos) << "sent to its start, it stops";
}

}  // namespace
}  // namespace registry_test
