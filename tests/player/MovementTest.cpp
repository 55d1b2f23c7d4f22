// Running, falling, jumping off bubbles, facing, landing sounds and the
// collision-skin correction, through the real frame loop and motion
// controller on small maps, with scripted input.

#include <cmath>

#include "core/frame/ApplicationManager.hpp"
#include "player/PlayerRig.hpp"

using namespace playertest;

namespace {

// 30 × 12 cells, floor top at y = 1.
constexpr float kDt = 1.f / 60.f;

class Movement : public PlayerRig {};

}  // namespace

TEST_F(Movement, BothButtonsHeldOnTheGroundWithoutJetpackStandsStill) {
    Build(FlatMap(12, 30), 5.f, 1.f);
    Frames(5);
    const float x0 = X();
    Play(Script().Down(6, "R").Down(6, "L").Up(40, "R").Up(40, "L"));
    Frames(30);
    EXPECT_FLOAT_EQ(X(), x0);
    EXPECT_EQ(pc->_velocity.x, 0.f);
    EXPECT_TRUE(cc->isGrounded());
}

TEST_F(Movement, RunsAtGroundSpeedAndStopsInTheStepTheButtonIsReleased) {
    Build(FlatMap(12, 30), 5.f, 1.f);
    Play(Script().Down(10, "R").Up(40, "R"));
    Frames(20);  // frames 1..20: right held since frame 10
    const float x20 = X();
    Frames(1);
    // One frame of running: 3.4 units/s × 1/60 s.
    EXPECT_NEAR(X() - x20, 3.4f * kDt, 1e-5f);
    EXPECT_NEAR(pc->_velocity.x, 3.4f, 1e-3f);
    Frames(18);  // up to frame 39, still held
    const float x39 = X();
    Frames(1);   // frame 40: released
    EXPECT_FLOAT_EQ(X(), x39);
    EXPECT_EQ(pc->_velocity.x, 0.f);
    Frames(5);
    EXPECT_FLOAT_EQ(X(), x39);
}

TEST_F(Movement, FreeFallFollowsGravityAndStaysAtTheTerminalSpeed) {
    Build(FlatMap(40, 30), 5.f, 30.f);
    const float y0 = Y();
    // Worked from the defaults: each update v += -25 × 1/60, then the body
    // moves by v/60. After k updates v = -25k/60 and the drop is
    // 25/3600 × k(k+1)/2. For k = 6: v = -2.5, drop = 0.1458333.
    Frames(6);
    EXPECT_NEAR(pc->_velocity.y, -2.5f, 1e-4f);
    EXPECT_NEAR(y0 - Y(), 25.f / 3600.f * 21.f, 1e-4f);
    // -8 is reached after 19.2 updates and kept.
    Frames(20);
    EXPECT_FLOAT_EQ(pc->_velocity.y, -8.f);
    const float y = Y();
    Frames(10);
    EXPECT_FLOAT_EQ(pc->_velocity.y, -8.f);
    EXPECT_NEAR(y - Y(), 10.f * 8.f * kDt, 1e-4f);
}

TEST_F(Movement, FacingFollowsTheLastDirectionWhileStandingStill) {
    Build(FlatMap(12, 30), 8.f, 1.f);
    Play(Script().Down(5, "L").Up(10, "L"));
    Frames(30);
    EXPECT_EQ(player->transform().localScale().x, -1.f);
    EXPECT_EQ(pc->Facing(), -1.f);
    EXPECT_EQ(pc->_playerAnimationState.Walk, 0.f);
}

TEST_F(Movement, OneJumpForTwoTouchesWithinAFiftiethAndTheInJumperCountdownRestarts) {
    Build(FlatMap(12, 30), 5.f, 1.f);
    // A bubble out of the character's reach: its contacts are handed over as
    // the motion controller would.
    engine::GameObject* bubble = AddTrigger("Jump", 12.f, 6.f, 0.5f, 0.5f, "Bubble");
    auto* col = bubble->GetComponent<engine::Collider2D>();
    Frames(10);
    const float y0 = Y();
    pc->OnTriggerEnterEvent(*col);  // jump 1, countdown 1
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(jump)"), 1);
    EXPECT_TRUE(pc->_inJumper);
    EXPECT_TRUE(pc->_waitJumpApex);
    Frames(2);                      // 0.033 s later
    pc->OnTriggerEnterEvent(*col);  // dropped
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(jump)"), 1);
    Frames(2);                      // 0.067 s after the first
    pc->OnTriggerEnterEvent(*col);  // jump 2: countdown 1 destroyed, countdown 2 started
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(jump)"), 2);
    Frames(4);  // 0.133 s after the first touch: the first countdown would have fired
    EXPECT_TRUE(pc->_inJumper);
    Frames(4);  // 0.133 s after the second
    EXPECT_FALSE(pc->_inJumper);
    // The bubble pulls the character towards its height while it rises.
    EXPECT_GT(Y(), y0 + 0.5f);
}

TEST_F(Movement, LandingSoundSkipsTheFirstLandingAndRepeatsNotWithinATenth) {
    Build(FlatMap(12, 30), 5.f, 1.3f);  // starts a little in the air
    auto jump = [&](float height) {
        pc->jumpHeight = height;
        pc->Jump(false, player->transform().position());
    };
    RunUntil([&] { return cc->isGrounded(); });
    Frames(2);
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(land)"), 0) << "the first landing of the level is silent";
    jump(3.f);
    RunUntil([&] { return cc->collisionState.becameGroundedThisFrame; });
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(land)"), 1);
    Frames(3);  // a tiny hop lands again 0.1 s after the first landing at most
    jump(0.5f);
    RunUntil([&] { return cc->collisionState.becameGroundedThisFrame; });
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(land)"), 1);
    // After the UI reset the next landing is silent again.
    Frames(20);
    pc->IgnoreNextGroundPoundAudio();
    jump(3.f);
    Frames(2);
    RunUntil([&] { return cc->collisionState.becameGroundedThisFrame; });
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(land)"), 1);
    Frames(5);
    jump(3.f);
    Frames(2);
    RunUntil([&] { return cc->collisionState.becameGroundedThisFrame; });
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(land)"), 2);
}

TEST_F(Movement, HackFixPositionClampsABigOffsetAndLogsOnce) {
    Build(FlatMap(12, 30), 5.f, 1.f);
    Frames(3);
    const float x = X(), y = Y();
    pc->HackFixPosition({0.5f, 0.f});
    EXPECT_NEAR(X(), x + 0.35f, 1e-6f);
    EXPECT_FLOAT_EQ(Y(), y);
    EXPECT_EQ(capture.Count("HackFixPostion received a big offeset, something seems wrong! offset:(0.5,0)"), 1)
        << capture.Dump();
    pc->HackFixPosition({-0.1f, 0.2f});
    EXPECT_NEAR(X(), x + 0.25f, 1e-6f);
    EXPECT_NEAR(Y(), y + 0.2f, 1e-6f);
    EXPECT_EQ(capture.Count("HackFixPostion"), 1);
}

TEST_F(Movement, UnderHackForceFixedThePlayerStepsPerPhysicsStepAndEdgesAreSeenOnce) {
    Build(FlatMap(12, 30), 5.f, 1.f);
    int frameUpdates = 0, fixedUpdates = 0;
    pc->OnAfterPlayerUpdate.Add([&](const PlayerController&, bool fixed) { (fixed ? fixedUpdates : frameUpdates)++; });
    Frames(10);
    EXPECT_EQ(fixedUpdates, 0);
    EXPECT_EQ(frameUpdates, 10);
    ApplicationManager::SetHackForceFixed(true);
    frameUpdates = 0;
    // With 1/60 s frames and 0.02 s steps, 60 frames hold 50 physics steps.
    Frames(60);
    EXPECT_EQ(frameUpdates, 0);
    EXPECT_EQ(fixedUpdates, 50);
    // Each physics step moves by the step's time: 3.4 × 0.02.
    Play(Script().Down(80, "R").Up(140, "R"));
    Frames(30);
    const float x = X();
    int before = fixedUpdates;
    Frames(12);
    EXPECT_NEAR(X() - x, 3.4f * 0.02f * static_cast<float>(fixedUpdates - before), 1e-4f);
}
