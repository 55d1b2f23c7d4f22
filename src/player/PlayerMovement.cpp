// PlayerController: the per-step update, input handling, running, gravity,
// jumps off bubbles, facing, the walk animation, the landing sound and the
// collision-skin correction of timed doors.

#include <cmath>

#include "core/frame/ApplicationManager.hpp"
#include "audio/SoundManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/time/Time.hpp"
#include "engine/tween/Tweens.hpp"
#include "player/PlayerController.hpp"
#include "ui/UIManager.hpp"
#include "player/PlayerTrace.hpp"
#include "player/input/InputSettings.hpp"
#include "player/input/PlayerControllerActions.hpp"
#include "player/input/PlayerInputRules.hpp"

using engine::Vec3;

namespace {
constexpr float kJumpRepeatGuard = 0.05f;  // s: one bubble touched by several callbacks jumps once
// Used twice in Jump: for the length of the pull to the bubble's height and for the countdown that
// clears _inJumper, so both end together.
constexpr float kInJumperTime = 0.1f;      // s
constexpr float kLandingSoundGap = 0.1f;   // s
}  // namespace

// The event and the trace row come after the steps even when those return early, so a paused
// update still notifies listeners and still yields a row with unchanged state.
void PlayerController::PlayerUpdate(bool fixedStep) {
    PlayerUpdateSteps();
    OnAfterPlayerUpdate.Raise(*this, fixedStep);
    if (PlayerTrace* t = PlayerTrace::Active()) t->Write(*this, fixedStep);
}

void PlayerController::PlayerUpdateSteps() {
    GameManager* gm = GM();
    if (gm && gm->paused) return;
    if (!_controller) return;
    // A dead player keeps the last Grounded value, so the animator does not react to where the
    // body ends up.
    if (!_isDead) _playerAnimationState.Grounded = _controller->isGrounded();

    // The previous state goes in along with this frame's input. _lastInputState is replaced only
    // at the end of the steps, so an update cut short by the pause leaves it as it was.
    _inputState = Gloom::GloomInputState::Take(CharacterInput(), engine::Time::frameCount(), _lastInputState);

    if (_controller->isGrounded() || _controller->isOnOneWayPlatform) {
        // The refill is held back while the jetpack warms up or runs, because the player may still
        // touch the ground then and the fuel would never go down.
        if (_jetpackState != JetpackState::WarmingUp && _jetpackState != JetpackState::On) RefillJetpack();
        _canDash = true;
        _justBrokeTile = false;
    }

    PlayerInputRules::VibrateOnPress(_inputState, InputSettings::Get().TouchVibration());

    if (_canMove) {
        // The order matters: input sets normalizedHorizontalSpeed, the walk animation reads it,
        // and CalcMoveVelocity uses it and resets it to 0. Animating after the move would always
        // show a standing player. LandingSound comes last because it needs the collision state of
        // this move.
        if (!inputLocked) HandleInput();
        if (GotJetpack())
            if (UIManager* ui = UI()) ui->UpdateJetpackBar(jetpackTimer);
        if (GotBalletsuit() && _jetpackState != JetpackState::On) AdvanceDashBuffer();
        if (_inTractorRay) ApplyTractorRay();
        UpdateWalkAnimation();
        CalcMoveVelocity();
        LandingSound();
    } else {
        // Both velocities are cleared, since CalcMoveVelocity copies the controller's back into
        // _velocity and a leftover would return once movement is allowed. The animation is forced
        // to a grounded idle pose, even in mid-air.
        _velocity = Vec3::Zero();
        _controller->velocity = Vec3::Zero();
        _playerAnimationState.Grounded = true;
        _playerAnimationState.Walk = 0.f;
        _playerAnimationState.yVelocity = 0.f;
    }
    _lastInputState = _inputState;
}

void PlayerController::HandleInput() {
    const GeneralControlActions* general = nullptr;
    if (ApplicationManager* app = ApplicationManager::Existing()) general = app->Input();
    // While the gate answers false, none of the three handlers runs. Movement comes last because
    // it depends on the jetpack and dash states that the other two deal with.
    if (!PlayerInputRules::PassUnpauseGate(HACKjustUnlockedInput, general, Log)) return;
    HandleJetpackInput();
    HandleDashInput();
    HandleMovementInput();
}

void PlayerController::HandleMovementInput() {
    if (_jetpackState == JetpackState::On) return;  // no steering while flying
    const bool right = _inputState.RightIsPressed, left = _inputState.LeftIsPressed;
    if (right && left) {
        // Opposite directions cancel out: the speed is 0 and the facing stays as it was.
        normalizedHorizontalSpeed = 0.f;
    } else if (right) {
        SetMoveDir(1);
    } else if (left) {
        SetMoveDir(-1);
    } else {
        if (_isDashing) return;  // keep what the dash set
        normalizedHorizontalSpeed = 0.f;
    }
}

// Sets direction and facing together. The x scale is overwritten with 1 or -1, so any other width
// set on the transform is lost, while y and z are kept.
void PlayerController::SetMoveDir(int dir) {
    normalizedHorizontalSpeed = static_cast<float>(dir);
    Vec3 s = transform().localScale();
    s.x = static_cast<float>(dir);
    transform().SetLocalScale(s);
}

// Turns the chosen direction into a displacement and moves the controller. For example, with
// gravity -50, dt 0.02 and a y speed of 10, the new y speed is 10 - 1 = 9 and the step rises 0.18,
// provided 9 lies within the clamp limits.
void PlayerController::CalcMoveVelocity() {
    const float dt = ApplicationManager::CurrDeltaTime();
    // Outside a dash the run speed returns to the ground speed at every step; during one, the
    // value already in currRunSpeed is kept.
    if (!_isDashing) currRunSpeed = groundRunSpeed;
    _velocity.x = normalizedHorizontalSpeed * currRunSpeed;
    if (_justBrokeTile && _velocity.y > 0.f)
        _velocity.y = 0.f;  // a block broken with the head stops the rise
    else
        _velocity.y = engine::math::Clamp(_velocity.y + gravity * dt, yVelocityMin, yVelocityMax);
    if (_waitJumpApex && _velocity.y <= 0.f) _waitJumpApex = false;
    _controller->move(_velocity * dt);
    // The controller's velocity is read back so that what the move changed, such as a blocked
    // direction, carries into the next step.
    _velocity = _controller->velocity;
    // Saved before the reset, because the trace is written after the move and would otherwise
    // always show 0.
    appliedHorizontalSpeed = normalizedHorizontalSpeed;
    normalizedHorizontalSpeed = 0.f;
}

// yVelocity is a two-way switch, not a speed: 1 while rising or level, 0 while falling, and
// unchanged on the ground. Walk is 1 for either direction, but 0 when a grounded player pushes
// against a wall.
void PlayerController::UpdateWalkAnimation() {
    const bool grounded = _controller->isGrounded();
    if (!grounded) _playerAnimationState.yVelocity = _velocity.y >= 0.f ? 1.f : 0.f;
    if (grounded && _controller->hitWall)
        _playerAnimationState.Walk = 0.f;
    else
        _playerAnimationState.Walk = std::fabs(normalizedHorizontalSpeed);
}

// The skip flag is consumed by the next landing (not by the next update), so
// the first landing after a level entry or a UI reset is the silent one.
void PlayerController::LandingSound() {
    if (!_controller->collisionState.becameGroundedThisFrame) return;
    if (_ignoreFirstGroundPoundAudio) {
        _ignoreFirstGroundPoundAudio = false;
        return;
    }
    const float now = engine::Time::time();
    // The time is stored only when the clip plays, so silent landings do not extend the gap: after
    // a sound at 2.00 s, a landing at 2.05 is silent and one at 2.11 is heard.
    if (now - _lastGroundPoundSound > kLandingSoundGap) {
        PlayClip(groundPoundingClip);
        _lastGroundPoundSound = now;
    }
}

void PlayerController::PlayClip(const std::string& clip) {
    if (clip.empty()) return;
    if (SoundManager* sm = Sound()) sm->PlayAndDestroy(clip);
}

// Launches the player off a bubble and answers true, or answers false with nothing changed when
// the player is dead or jumped less than 0.05 s ago. `destroy` picks the clip and the launch
// value.
bool PlayerController::Jump(bool destroy, Vec3 jumpPos) {
    const float now = engine::Time::time();
    if (now - _lastJumpTime < kJumpRepeatGuard || _isDead) return false;
    CancelJetpack();
    RefillJetpack();
    if (UIManager* ui = UI()) ui->DeactivateJetpackBar();
    // Pulled to the bubble's height while it starts rising: a relative move
    // that adds to the character's other motion.
    engine::tween::BlendableMoveBy(transform(), {0.f, jumpPos.y - transform().position().y, 0.f}, kInJumperTime);
    // The earlier countdown is dropped first; otherwise a second jump soon after would have
    // _inJumper cleared by the first jump's timer.
    inJumperTimer.Destroy();
    inJumperTimer = Timer::Countdown(kInJumperTime, {this, [this] { _inJumper = false; }});
    float height;
    if (destroy) {
        PlayClip(jumpDestroyClip);
        height = jumpDestroyHeight;
    } else {
        PlayClip(jumpClip);
        height = jumpHeight;
    }
    _waitJumpApex = true;
    // The chosen height is used directly as an upward speed, replacing any fall speed, so the
    // launch is the same however fast the player came down.
    _velocity.y = height;
    // The dash is given back at once, so the tagged routine is stopped before the flag is set.
    engine::RoutineScheduler::Get().StopByTag("dash_reset_coroutine");
    _canDash = true;
    _lastJumpTime = now;
    return true;
}

void PlayerController::LockInput() { inputLocked = true; }

// Direction and buffered dash are dropped so that a press from before the lock does not act once
// input returns.
void PlayerController::UnlockInput() {
    inputLocked = false;
    normalizedHorizontalSpeed = 0.f;
    dashBuffer = MOVE_DIR::NONE;
    _dashTimer = 0.f;
}

void PlayerController::HackFixPosition(engine::Vec2 offset) {
    if (std::fabs(offset.x) > HackMaxOffset || std::fabs(offset.y) > HackMaxOffset)
        Log.Error("HackFixPostion received a big offeset, something seems wrong! offset:({0},{1}) will clamp to try to "
                  "keep things working.",
                  offset.x, offset.y);
    // Each axis is limited by itself: with a limit of 0.5, an offset of (2, -0.1) moves the player
    // by (0.5, -0.1). An offset that is too large is logged but still applied in its clamped form.
    const float x = engine::math::Clamp(offset.x, -HackMaxOffset, HackMaxOffset);
    const float y = engine::math::Clamp(offset.y, -HackMaxOffset, HackMaxOffset);
    transform().Translate({x, y, 0.f});
}

void PlayerController::OnLevelTransition() {
    // A level change ends any tractor ray: its hum stops with it.
    if (_inTractorRay || tractorRaySource.Get()) ExitTractorRay();
    normalizedHorizontalSpeed = 0.f;
    dashBuffer = MOVE_DIR::NONE;
    _dashTimer = 0.f;
    // The dash stays unavailable until the player touches ground or jumps off a bubble.
    _canDash = false;
    currRunSpeed = groundRunSpeed;
    _ignoreFirstGroundPoundAudio = true;
    _ignoreFirstQuickRespawnerAfterDeath = false;
}

// Casts one ray straight down, one skin width long, from the lower left corner of the box. With
// the box centre at (3, 2) and half sizes 0.25 and 0.5 it starts at (2.75, 1.5). It asks the
// physics world directly and leaves the controller's collision state untouched; without a
// controller or box the answer is false.
bool PlayerController::CheckGrounded() const {
    if (!_controller || !_boxCollider) return false;
    const engine::Vec3 p = transform().position();
    const engine::Vec2 o{p.x + _boxCollider->offset.x - HackWorldPlayerHalfWidth,
                         p.y + _boxCollider->offset.y - HackWorldPlayerHalfHeight};
    engine::RaycastHit2D hit;
    return engine::Physics2D::Raycast(o, {0.f, -1.f}, _controller->skinWidth(), _controller->platformMask, hit);
}
