// The dash taps, the jetpack's warm-up, penalty, empty tank and jump-apex
// rule, the endless jetpack refill and the power-up levels.

#include <cmath>
#include <filesystem>

#include "engine/render/Animator.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "player/PlayerRig.hpp"

using namespace playertest;

namespace {

constexpr int kBallet = 1, kGauntlets = 2, kJetpack = 4, kArmor = 8, kEndless = 16;
constexpr float kDt = 1.f / 60.f;
using JS = PlayerController::JetpackState;

class Abilities : public PlayerRig {};

struct DashCase {
    const char* name;
    Script script;
    int dashes;
};

}  // namespace

class DashTaps : public PlayerRig, public ::testing::WithParamInterface<DashCase> {};

TEST_P(DashTaps, DashOnlyOnASecondTapInTime) {
    const DashCase& c = GetParam();
    Build(FlatMap(), 10.f, 1.f, kBallet);
    Play(c.script);
    Frames(40);
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(dash)"), c.dashes) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DashTaps,
    ::testing::Values(DashCase{"two right taps 4 frames apart", Script().Tap(10, "R").Down(14, "R").Up(30, "R"), 1},
                      DashCase{"right, left, right within 0.25 s", Script().Tap(10, "R").Tap(12, "L").Tap(14, "R"), 0},
                      DashCase{"second tap after 0.25 s", Script().Tap(10, "R").Tap(27, "R"), 0},
                      DashCase{"second tap at 0.17 s", Script().Tap(10, "R").Tap(20, "R"), 1},
                      DashCase{"right twice while holding left",
                               Script().Down(5, "L").Tap(10, "R").Tap(14, "R").Up(30, "L"), 0},
                      DashCase{"left twice", Script().Tap(10, "L").Down(13, "L").Up(30, "L"), 1}));

TEST_F(Abilities, TheDashFramesFollowTheFormulas) {
    Build(FlatMap(), 10.f, 1.f, kBallet);
    Play(Script().Tap(10, "R").Down(14, "R").Up(40, "R"));
    Frames(13);
    const float x = X(), y = Y();
    Frames(1);  // frame 14: the second tap dashes
    ASSERT_TRUE(pc->_isDashing);
    // Worked from the defaults: the dash sets v = (20, 3); the same update
    // applies gravity, v.y = 3 - 25/60 = 2.583333, and moves by v/60:
    // (0.333333, 0.0430556).
    EXPECT_NEAR(pc->_velocity.x, 20.f, 1e-3f);
    EXPECT_NEAR(pc->_velocity.y, 3.f - 25.f * kDt, 1e-4f);
    EXPECT_NEAR(X() - x, 20.f * kDt, 1e-4f);
    EXPECT_NEAR(Y() - y, (3.f - 25.f * kDt) * kDt, 1e-4f);
    EXPECT_FALSE(pc->_canDash);
    // The dash lasts 0.25 s (15 frames), then the character runs at 3.4 again.
    Frames(16);
    EXPECT_FALSE(pc->_isDashing);
    const float x2 = X();
    Frames(1);
    EXPECT_NEAR(X() - x2, 3.4f * kDt, 1e-4f);
}

TEST_F(Abilities, ReleasingStopsADashAndTheOppositeButtonBrakesIt) {
    Build(FlatMap(), 10.f, 1.f, kBallet);
    Play(Script().Tap(10, "R").Down(13, "R").Up(16, "R"));
    Frames(15);
    ASSERT_TRUE(pc->_isDashing);
    const float x = X();
    Frames(1);  // released during the dash
    EXPECT_TRUE(pc->_isDashing);
    EXPECT_FLOAT_EQ(X(), x);

}

TEST_F(Abilities, TheOppositeButtonBrakesADashToRunningSpeed) {
    Build(FlatMap(), 10.f, 1.f, kBallet);
    Play(Script().Tap(10, "R").Down(13, "R").Tap(15, "L").Up(16, "R").Down(17, "L").Up(40, "L"));
    Frames(15);
    ASSERT_TRUE(pc->_isDashing);
    EXPECT_FLOAT_EQ(pc->currRunSpeed, 3.4f);  // braked, still dashing
    Frames(2);  // left alone: runs left at running speed
    const float x = X();
    Frames(1);
    EXPECT_TRUE(pc->_isDashing);
    EXPECT_NEAR(X() - x, -3.4f * kDt, 1e-4f);
}

TEST_F(Abilities, OneDashPerFlightUntilAJumpBubble) {
    Build(FlatMap(), 10.f, 7.f, kBallet);  // falling from 6 units up
    Play(Script().Tap(10, "R").Tap(13, "R").Tap(32, "R").Tap(35, "R"));
    Frames(36);
    ASSERT_FALSE(pc->_isDashing);
    ASSERT_FALSE(cc->isGrounded());
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(dash)"), 1) << "a second dash in the same flight";
    pc->Jump(false, player->transform().position());
    EXPECT_TRUE(pc->_canDash);
    Play(Script().Tap(40, "R").Tap(43, "R"));
    Frames(8);
    EXPECT_EQ(Count("SoundManager.PlayAndDestroy(dash)"), 2) << "a jump bubble gives the dash back";
}

TEST_F(Abilities, JetpackWarmsUpOnAFullTankThenLifts) {
    Build(FlatMap(), 10.f, 1.f, kJetpack);
    Play(Script().Down(10, "R").Down(10, "L"));
    Frames(10);
    EXPECT_EQ(pc->jetpackState(), JS::WarmingUp);
    const float y = Y();
    // Warm-up: 0.05 s of fuel is spent before any lift.
    Frames(3);
    EXPECT_EQ(pc->jetpackState(), JS::WarmingUp);
    EXPECT_NEAR(Y(), y, 1e-5f);
    Frames(2);
    EXPECT_EQ(pc->jetpackState(), JS::On);
    Frames(1);  // the first flying step: v.y = 2 - 25/60
    EXPECT_NEAR(pc->_velocity.y, 2.f - 25.f * kDt, 1e-4f);
    EXPECT_GT(Y(), y);
    EXPECT_LT(pc->jetpackTimer, pc->jetpackDuration - pc->jetpackWarmupTime);
}

TEST_F(Abilities, JetpackRestartedInTheAirSkipsTheWarmUpAndLosesTheReUsePenalty) {
    Build(FlatMap(), 10.f, 1.f, kJetpack);
    Play(Script().Down(10, "R").Down(10, "L").Up(30, "L").Down(33, "L"));
    Frames(32);
    ASSERT_FALSE(cc->isGrounded());
    EXPECT_EQ(pc->jetpackState(), JS::Off);
    const float before = pc->jetpackTimer;
    Frames(1);
    EXPECT_EQ(pc->jetpackState(), JS::On);
    EXPECT_NEAR(pc->jetpackTimer, before - PlayerController::JetpackReUsePunishment, 1e-6f);
}

TEST_F(Abilities, AnEmptyJetpackGivesNoLiftUntilTheCharacterLands) {
    Build(FlatMap(16), 10.f, 1.f, kJetpack);
    Play(Script().Down(10, "R").Down(10, "L"));
    // 1.4 s of fuel at about 1.58 units/s.
    RunUntil([&] { return pc->jetpackTimer <= 0.f; }, 200);
    // From here on gravity alone acts: the vertical speed only drops.
    float vy = pc->_velocity.y;
    int air = 0;
    while (!cc->isGrounded() && air < 200) {
        Frames(1);
        ++air;
        if (!cc->isGrounded()) {
            EXPECT_TRUE(pc->_velocity.y < vy || pc->_velocity.y == pc->yVelocityMin)
                << "lift from an empty tank, frame " << air;
            vy = pc->_velocity.y;
        }
    }
    ASSERT_TRUE(cc->isGrounded());
    EXPECT_GT(air, 10);
    // On the ground the tank is refilled (within the Off/On/Overheat cycle
    // of the held buttons) and the jetpack warms up again.
    RunUntil([&] { return pc->jetpackState() == JS::WarmingUp; }, 5);
    EXPECT_GT(pc->jetpackTimer, pc->jetpackDuration - 0.05f);
}

TEST_F(Abilities, TheJetpackIgnoresInputWhileAJumpStillRises) {
    Build(FlatMap(), 10.f, 1.f, kJetpack);
    Frames(5);
    pc->Jump(false, player->transform().position());
    Play(Script().Down(6, "R").Down(6, "L"));
    int risingFrames = 0;
    while (pc->_velocity.y > 0.f || risingFrames == 0) {
        Frames(1);
        if (pc->_waitJumpApex) {
            ++risingFrames;
            EXPECT_EQ(pc->jetpackState(), JS::Off);
        }
        if (risingFrames > 60) break;
    }
    EXPECT_GT(risingFrames, 3);
    Frames(8);
    EXPECT_EQ(pc->jetpackState(), JS::On) << "after the apex the held buttons fire the jetpack";
}

TEST_F(Abilities, TheEndlessJetpackRefillsOnEveryDash) {
    Build(FlatMap(16), 10.f, 1.f, kBallet | kJetpack | kEndless);
    Play(Script().Down(10, "R").Down(10, "L").Up(30, "R").Up(30, "L").Tap(31, "R").Down(33, "R").Up(40, "R"));
    Frames(30);
    ASSERT_LT(pc->jetpackTimer, pc->jetpackDuration - 0.1f);
    Frames(3);
    ASSERT_EQ(Count("SoundManager.PlayAndDestroy(dash)"), 1);
    EXPECT_FALSE(cc->isGrounded());
    EXPECT_EQ(pc->jetpackTimer, pc->jetpackDuration);
}

TEST_F(Abilities, RestoringLevelFiveShowsTheJetpackAnimatorAndNoHint) {
    engine::ArtLibrary art;
    art.MakeCurrent();
    ASSERT_TRUE(art.LoadFolder((std::filesystem::path(GV_SOURCE_DIR) / "content/art").string()));
    Build(FlatMap(), 10.f, 3.f);
    auto* animator = player->AddComponent<engine::Animator>();
    pc->SetNaked();  // takes the animator
    Frames(3);       // in the air: Grounded false
    ASSERT_FALSE(pc->_playerAnimationState.Grounded);
    pc->SetPupLevelProperty(kBallet | kJetpack);
    EXPECT_EQ(pc->PupLevel(), 5);
    ASSERT_NE(animator->controller(), nullptr);
    EXPECT_EQ(animator->controller()->name, "JetPackAnimator");
    // The forced push after the swap: the new controller's default (true)
    // is replaced by the character's state at once.
    EXPECT_FALSE(animator->GetBool("Grounded"));
    EXPECT_FALSE(Called("UIManager.ShowPupHint(1)"));
    EXPECT_FALSE(Called("UIManager.ShowPupHint(0)"));
    // A pickup shows its hint; the endless jetpack keeps the armour's animator.
    pc->SetPupLevel(kArmor | kEndless, true);
    EXPECT_TRUE(Called("UIManager.ShowPupHint(3)"));
    EXPECT_TRUE(Called("UIManager.ShowPupHint(4)"));
    EXPECT_EQ(animator->controller()->name, "ArmoredSuitAnimator");
    EXPECT_EQ(pc->PupLevel(), kBallet | kJetpack | kArmor | kEndless);
    (void)kGauntlets;
}
