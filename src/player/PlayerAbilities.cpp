// PlayerController: the dash (a double tap of one button), block breaking,
// the jetpack (both buttons held) and the power-up levels.

#include "audio/EffectSoundSource.hpp"
#include "audio/SoundManager.hpp"
#include "camera/CameraController.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "player/PlayerController.hpp"
#include "player/input/InputSettings.hpp"
#include "ui/UIManager.hpp"

namespace {
// Turns two buttons into a dash and a jetpack, and grants the power-ups that allow them. A first
// tap is kept in dashBuffer while _dashTimer measures its age; a second tap in time starts the
// dash, and _canDash then stays off until a landing, the jetpack or leaving a tractor ray gives it
// back. The jetpack is a state machine stepped by HandleJetpack, with jetpackTimer as the fuel
// left. A flying jetpack blocks new dashes and clears the buffered tap. Power-ups are bits in
// pupLevel, granted through one table that also picks the animator.
constexpr const char* kDashResetTag = "dash_reset_coroutine";
constexpr float kDashResetPoll = 0.02f;   // s
constexpr float kJustBrokeTileTime = 0.2f;  // s
constexpr float kJetpackLift = 2.f;       // units/s, before the step's gravity
}  // namespace

// ---- Dash ----------------------------------------------------------------------------

void PlayerController::HandleDashInput() {
    // No new dash starts while the jetpack flies or a dash runs, so taps made in that time are not
    // buffered either. Warming up does not block here, but HandleJetpack clears the buffer then.
    if (_jetpackState == JetpackState::On || _isDashing) {
        if (_isDashing && ((_inputState.RightWasPressed && lastDashDir == MOVE_DIR::LEFT) ||
                           (_inputState.LeftWasPressed && lastDashDir == MOVE_DIR::RIGHT)))
            currRunSpeed = groundRunSpeed;  // the opposite button brakes the dash to running speed
        return;
    }
    if (!GotBalletsuit()) return;
    if (_inputState.RightWasPressed)
        CheckDash(MOVE_DIR::RIGHT);
    else if (_inputState.LeftWasPressed)
        CheckDash(MOVE_DIR::LEFT);
}

void PlayerController::CheckDash(MOVE_DIR dir) {
    // Pressing one button while the other is held is the start of a jetpack hold, so earlier taps
    // are dropped and this press counts as a first tap.
    if ((dir == MOVE_DIR::LEFT && _inputState.RightIsPressed) || (dir == MOVE_DIR::RIGHT && _inputState.LeftIsPressed)) {
        dashBuffer = lastDashDir = MOVE_DIR::NONE;
        _dashTimer = 0.f;
    }
    if (dashBuffer == dir) {
        if (_dashTimer <= InputSettings::Get().DoubleTapWindow(dashBufferTimeLimit) && _canDash) {
            if (!_inTractorRay) DoDash();
            // Set after DoDash because the reset routine started there clears lastDashDir before
            // its first wait. HandleDashInput needs the direction to recognise the braking button.
            lastDashDir = dir;
            return;
        }
        lastDashDir = MOVE_DIR::NONE;
    } else {
        lastDashDir = MOVE_DIR::NONE;
        _dashTimer = 0.f;
    }
    dashBuffer = dir;
}

// Ages the buffered tap by one frame's time, so a second call in the same frame would shorten the
// double-tap window.
void PlayerController::AdvanceDashBuffer() {
    if (dashBuffer == MOVE_DIR::NONE) return;
    _dashTimer += ApplicationManager::CurrDeltaTime();
    if (_dashTimer > InputSettings::Get().DoubleTapWindow(dashBufferTimeLimit)) {
        _dashTimer = 0.f;
        dashBuffer = MOVE_DIR::NONE;
    }
}

void PlayerController::DoDash() {
    // With the endless jetpack a dash also fills the tank, and Off makes the next start go through
    // the warm-up.
    if (GotEndlessJetpack()) {
        _jetpackState = JetpackState::Off;
        jetpackTimer = jetpackDuration;
    }
    PlayClip(dashClip);
    dashBuffer = MOVE_DIR::NONE;
    _canDash = false;
    if (_animator) _animator->SetTrigger("Dash");
    normalizedHorizontalSpeed = 0.f;
    _isDashing = true;
    // No direction is passed in, and the speed set here is the same for a left and a right dash.
    _velocity = {dashXspeed, dashYSpeed, 0.f};
    currRunSpeed = dashXspeed;
    if (gameObject()->activeInHierarchy()) StartCoroutine(AfterDashRoutine(dashTWindow));
    StartDashReset(true);
}

engine::Routine PlayerController::AfterDashRoutine(float delay) {
    co_await engine::WaitForSeconds(delay);
    AfterDash();
}

// Runs dashTWindow seconds after the dash began, even when a broken tile ended the dash earlier.
// It leaves _canDash alone: that waits for the ground.
void PlayerController::AfterDash() {
    lastDashDir = MOVE_DIR::NONE;
    _dashTimer = 0.f;
    _isDashing = false;
    _justBrokeTile = false;
}

void PlayerController::PrepareDashResetTag() { engine::RoutineScheduler::Get().PrepareTag(kDashResetTag); }

void PlayerController::StartDashReset(bool stopRunning) {
    auto& sched = engine::RoutineScheduler::Get();
    // A new dash must drop the routine of the previous one, which could otherwise find the ground
    // and set _canDash too early.
    if (stopRunning) sched.StopByTag(kDashResetTag);
    if (gameObject()->activeInHierarchy()) sched.StartOwned(*this, DashResetRoutine(), kDashResetTag);
}

engine::Routine PlayerController::DashResetRoutine() {
    lastDashDir = MOVE_DIR::NONE;
    // Waiting one frame first keeps the ground the dash starts from from counting as the landing.
    co_await engine::WaitForNextFrame{};
    while (!(_controller && _controller->isGrounded())) co_await engine::WaitForSeconds(kDashResetPoll);
    _canDash = true;
}

void PlayerController::ClearDashState() {
    lastDashDir = MOVE_DIR::NONE;
    _dashTimer = 0.f;
    _isDashing = false;
    _justBrokeTile = false;
}

void PlayerController::OnBreaker() {
    PlayClip(breakerClip);
    _isDashing = false;
    // OnControllerCollider breaks no tile while this is set, so a new dash within the 0.2 s does
    // not break the next one. The end of the dash window clears it too, if that comes first.
    _justBrokeTile = true;
    currRunSpeed = groundRunSpeed;
    _velocity = {groundRunSpeed, 0.f, 0.f};
    Timer::Countdown(kJustBrokeTileTime, {this, [this] { _justBrokeTile = false; }});
    if (CameraController* cam = Cam()) cam->ShakeCamera(0.1f, 0.25f, 5, 90.f, true);
    // Passing false keeps the dash's own reset routine waiting; this one waits beside it, and both
    // do no more than set _canDash on landing.
    StartDashReset(false);
    inputLocked = false;
    normalizedHorizontalSpeed = 0.f;
    dashBuffer = MOVE_DIR::NONE;
}

// ---- Jetpack ------------------------------------------------------------------------------

void PlayerController::HandleJetpackInput() {
    // Leaves everything as it is, the held time and the jetpack state included. A jetpack that
    // must stop for one of these reasons has to be cancelled by whoever sets the flag, as the
    // tractor ray does.
    if (_waitJumpApex || !GotJetpack() || _inTractorRay) return;
    const InputSettingsSource& assists = InputSettings::Get();
    const bool both = _inputState.RightIsPressed && _inputState.LeftIsPressed;
    // Adds up over frames with both buttons down and drops to 0 on release. With a grace of 0.1 s
    // and frames of 0.016 s, the sixth frame gives 0.096 and still waits, and the seventh gives
    // 0.112 and fires.
    _bothHeldTime = both ? _bothHeldTime + ApplicationManager::CurrDeltaTime() : 0.f;
    bool fire = both;
    if (assists.JetpackToggle()) {
        // Both buttons down (the second pressed while the first is held) switch it on, and again off.
        if (both && (_inputState.RightWasPressed || _inputState.LeftWasPressed)) _jetpackToggledOn = !_jetpackToggledOn;
        fire = _jetpackToggledOn;
    }
    // The grace: both buttons held that long before the jetpack starts (not once it flies).
    const bool starting = _jetpackState == JetpackState::Off;
    if (fire && starting && !assists.JetpackToggle() && _bothHeldTime < assists.JetpackGrace()) fire = false;
    if (fire)
        HandleJetpack();
    else
        CancelJetpack();
    // Out of fuel (fired, yet off again), the toggle is off too: the next press of both starts anew.
    if (fire && _jetpackState == JetpackState::Off) _jetpackToggledOn = false;
}

// One step per frame while firing. From a full tank it goes Off, WarmingUp, On, and once empty
// Overheat and back to Off; a release returns it to Off from anywhere through CancelJetpack.
void PlayerController::HandleJetpack() {
    const float dt = ApplicationManager::CurrDeltaTime();
    switch (_jetpackState) {
        case JetpackState::Off:
            // The exact comparison works because refills assign jetpackDuration itself; a refill
            // that adds up fuel could miss it. A tank already used skips the warm-up but pays
            // JetpackReUsePunishment.
            if (jetpackTimer == jetpackDuration) {
                _jetpackState = JetpackState::WarmingUp;
            } else {
                _jetpackState = JetpackState::On;
                jetpackTimer -= JetpackReUsePunishment;
            }
            break;
        case JetpackState::WarmingUp:
            dashBuffer = MOVE_DIR::NONE;
            _dashTimer = 0.f;
            jetpackTimer -= dt;
            // The warm-up burns fuel without lifting. With a duration of 2 s and a warm-up of 0.2
            // s, flight begins once the timer falls below 1.8.
            if (jetpackDuration - jetpackTimer > jetpackWarmupTime) _jetpackState = JetpackState::On;
            break;
        case JetpackState::On:
            dashBuffer = MOVE_DIR::NONE;
            _dashTimer = 0.f;
            if (jetpackTimer > 0.f)
                UpdateJetpack();
            else
                _jetpackState = JetpackState::Overheat;
            break;
        case JetpackState::Overheat:
            CancelJetpack();
            break;
    }
}

void PlayerController::UpdateJetpack() {
    if (_inTractorRay || _waitJumpApex) return;
    // Flying gives the dash back without a landing, ready for when the jetpack is let go.
    _canDash = true;
    if (engine::GameObject* ex = jetpackParticles.Get()) {
        ex->SetActive(true);
        if (auto* ps = ex->GetComponent<engine::ParticleSystem>(); ps && !ps->isPlaying()) ps->Play();
    }
    if (!jetpackSource && !jetpackClip.empty())
        if (SoundManager* sm = Sound()) jetpackSource = sm->PlayAndLoop(jetpackClip, 1.f);
    _playerAnimationState.Jetpacking = true;
    _jetpackState = JetpackState::On;
    // Overwrites the vertical speed on each flying step, so a fast fall turns into a climb at
    // once.
    _velocity.y = kJetpackLift;
    jetpackTimer -= ApplicationManager::CurrDeltaTime();
    if (UIManager* ui = UI()) ui->ActivateJetpackBar();
}

// Runs on each frame without firing, so it must stay harmless when nothing is on. The fuel left is
// kept; RefillJetpack is what restores it.
void PlayerController::CancelJetpack() {
    _jetpackState = JetpackState::Off;
    if (EffectSoundSource* source = jetpackSource.Get()) {
        if (SoundManager* sm = Sound()) sm->StopSound(source);
    }
    jetpackSource = nullptr;
    if (engine::GameObject* ex = jetpackParticles.Get())
        if (auto* ps = ex->GetComponent<engine::ParticleSystem>(); ps && ps->isPlaying()) ps->Stop();
    if (GotJetpack()) _playerAnimationState.Jetpacking = false;
}

void PlayerController::RefillJetpack() {
    jetpackTimer = jetpackDuration;
    _jetpackState = JetpackState::Off;
    if (GotJetpack())
        if (UIManager* ui = UI()) ui->DeactivateJetpackBar();
}

void PlayerController::ResetJetpack() { RefillJetpack(); }

// ---- Power-up levels --------------------------------------------------------------------------

void PlayerController::SetAnimatorController(const std::string& name) {
    if (_animator) {
        _animator->SetController(name);
        SendAnimationParameters(true);  // a swapped controller starts from its defaults
    }
}

// The order decides the look: each grant sets its animator, so the last bit granted by SetPupLevel
// wins. Ballet suit plus jetpack ends with the jetpack animator.
const std::array<PlayerController::PowerUp, 5>& PlayerController::PowerUps() {
    // In the order SetPupLevel grants them. The endless jetpack keeps the
    // armoured suit's look.
    static const std::array<PowerUp, 5> table{{
        {PUP_TYPE::BalletSuit, PowerUpLevels::BalletSuit, &PlayerController::BalletSuitAnimator},
        {PUP_TYPE::InvisbleGauntlets, PowerUpLevels::InvisibleGauntlets, &PlayerController::InvisibleGauntletAnimator},
        {PUP_TYPE::JetPack, PowerUpLevels::JetPack, &PlayerController::JetPackAnimator},
        {PUP_TYPE::Armor, PowerUpLevels::ArmoredSuit, &PlayerController::ArmoredSuitAnimator},
        {PUP_TYPE::EndlessJetpack, PowerUpLevels::EndlessJetpack, &PlayerController::ArmoredSuitAnimator},
    }};
    return table;
}

// A type outside the table gives 0, which changes nothing when combined with a level.
int32_t PlayerController::PupBit(PUP_TYPE type) {
    for (const PowerUp& p : PowerUps())
        if (p.type == type) return static_cast<int32_t>(p.bit);
    return 0;
}

void PlayerController::OnPickPowerUp(PUP_TYPE type, bool showHint) {
    for (const PowerUp& p : PowerUps()) {
        if (p.type != type) continue;
        SetAnimatorController(this->*p.animator);
        pupLevel |= static_cast<int32_t>(p.bit);
        if (showHint)
            if (UIManager* ui = UI()) ui->ShowPupHint(type);
        return;
    }
}

void PlayerController::OnPickBalletsuit(bool showHint) { OnPickPowerUp(PUP_TYPE::BalletSuit, showHint); }
void PlayerController::OnPickGauntlets(bool showHint) { OnPickPowerUp(PUP_TYPE::InvisbleGauntlets, showHint); }
void PlayerController::OnPickJetpack(bool showHint) { OnPickPowerUp(PUP_TYPE::JetPack, showHint); }
void PlayerController::OnPickArmor(bool showHint) { OnPickPowerUp(PUP_TYPE::Armor, showHint); }
void PlayerController::OnPickEndlessJetpack(bool showHint) { OnPickPowerUp(PUP_TYPE::EndlessJetpack, showHint); }

void PlayerController::SetPupLevel(int bits, bool showHint) {
    for (const PowerUp& p : PowerUps())
        if (bits & p.bit) OnPickPowerUp(p.type, showHint);
}

// The grants run first for their animators, then the plain assignment also removes bits that the
// new value lacks, which SetPupLevel alone cannot do.
void PlayerController::SetPupLevelProperty(int32_t value) {
    SetPupLevel(value, false);
    pupLevel = value;
}

void PlayerController::OnPickNone() {
    SetAnimatorController(NakedAnimator);
    CancelJetpack();
    ClearDashState();
    if (UIManager* ui = UI()) ui->DeactivateJetpackBar();
    // Cleared last, so that CancelJetpack and its GotJetpack test still run with the old level in
    // place.
    pupLevel = 0;
}

// Changes the look and leaves pupLevel as it is. Fetching the animator here lets it be called
// before _animator has been set.
void PlayerController::SetNaked() {
    if (!_animator) _animator = GetComponent<engine::Animator>();
    SetAnimatorController(NakedAnimator);
}
