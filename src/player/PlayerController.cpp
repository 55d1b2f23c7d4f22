// PlayerController: registration, life cycle, the step drivers and the
// animator push. Movement, abilities and contacts are in their own files.

#include "player/PlayerController.hpp"
#include "player/input/Remapping.hpp"

#include <cmath>

#include "audio/SoundManager.hpp"
#include "camera/CameraController.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Reflect.hpp"
#include "player/PlayerHitbox.hpp"
#include "player/input/InputSettings.hpp"
#include "player/input/PlayerControllerActions.hpp"
#include "ui/UIManager.hpp"
#include "world/InteractionsManager.hpp"

namespace {
/// The player controller enabled last (and not disabled since).
engine::Handle<PlayerController> gLive;
}  // namespace

// The constructor and destructor are defined here because the header only forward-declares
// PlayerControllerActions. Destroying the unique_ptr that holds it needs the full type, which this
// file includes.
PlayerController::PlayerController() = default;
PlayerController::~PlayerController() = default;

// Ties each authored name to its member. Runtime values such as _initialGravity, currRunSpeed and
// jetpackTimer are not registered: OnFirstFrame derives them from the registered fields, so a new
// authored field needs its own entry here.
void PlayerController::Register() {
    engine::ComponentRegistry::Get()
        .Register<PlayerController>("PlayerController")
        .Field("gravity", &PlayerController::gravity)
        .Field("groundRunSpeed", &PlayerController::groundRunSpeed)
        .Field("jumpHeight", &PlayerController::jumpHeight)
        .Field("jumpDestroyHeight", &PlayerController::jumpDestroyHeight)
        .Field("yVelocityMax", &PlayerController::yVelocityMax)
        .Field("yVelocityMin", &PlayerController::yVelocityMin)
        .Field("HackMaxOffset", &PlayerController::HackMaxOffset)
        .Field("dashXspeed", &PlayerController::dashXspeed)
        .Field("dashYSpeed", &PlayerController::dashYSpeed)
        .Field("dashTWindow", &PlayerController::dashTWindow)
        .Field("dashBufferTimeLimit", &PlayerController::dashBufferTimeLimit)
        .Field("jetpackDuration", &PlayerController::jetpackDuration)
        .Field("jetpackWarmupTime", &PlayerController::jetpackWarmupTime)
        .Field("jetpackParticles", &PlayerController::jetpackParticles)
        .Field("NakedAnimator", &PlayerController::NakedAnimator)
        .Field("BalletSuitAnimator", &PlayerController::BalletSuitAnimator)
        .Field("InvisibleGauntletAnimator", &PlayerController::InvisibleGauntletAnimator)
        .Field("JetPackAnimator", &PlayerController::JetPackAnimator)
        .Field("ArmoredSuitAnimator", &PlayerController::ArmoredSuitAnimator)
        .Field("DEBUG_INVINCIBLE", &PlayerController::DEBUG_INVINCIBLE)
        .Field("breakerClip", &PlayerController::breakerClip)
        .Field("tractorRayClip", &PlayerController::tractorRayClip)
        .Field("dashClip", &PlayerController::dashClip)
        .Field("jumpDestroyClip", &PlayerController::jumpDestroyClip)
        .Field("jumpClip", &PlayerController::jumpClip)
        .Field("deathClip", &PlayerController::deathClip)
        .Field("deathPunchClip", &PlayerController::deathPunchClip)
        .Field("respawnClip", &PlayerController::respawnClip)
        .Field("dvdCollectedClip", &PlayerController::dvdCollectedClip)
        .Field("gloomwarpClip", &PlayerController::gloomwarpClip)
        .Field("groundPoundingClip", &PlayerController::groundPoundingClip)
        .Field("jetpackClip", &PlayerController::jetpackClip)
        .Field("awakeFireballClip", &PlayerController::awakeFireballClip)
        .Field("wakeUp", &PlayerController::wakeUp);
    PlayerHitbox::Register();
}

// ---- Life cycle ----------------------------------------------------------------------

void PlayerController::Awake() { _boxCollider = GetComponent<engine::BoxCollider2D>(); }

// Measures the collider in world units, using the box Awake found; without a box the sizes keep
// their previous values. They are taken only here, so a scale change while enabled does not reach
// them until the next enable.
void PlayerController::OnEnable() {
    if (_boxCollider) {
        engine::Vec3 s = transform().lossyScale();
        // The sign of the horizontal scale carries the facing, so it is stripped. A box 0.5 wide
        // at scale -1 gives a width of 0.5 and a half width of 0.25, not negative ones.
        HackWorldPlayerWidth = _boxCollider->size.x * std::fabs(s.x);
        HackWorldPlayerHeight = _boxCollider->size.y * std::fabs(s.y);
        HackWorldPlayerHalfWidth = HackWorldPlayerWidth * 0.5f;
        HackWorldPlayerHalfHeight = HackWorldPlayerHeight * 0.5f;
    }
    gLive = this;
    // The level-transition reset is taken at the first frame; an object
    // switched off and on again takes it back here.
    if (_firstFrameDone && !_levelConnection) _levelConnection = LevelManager::OnLevelLoaded.Connect([this] { OnLevelTransition(); });
}

// Drops only the level-transition listener. The motion controller and hitbox connections stay in
// place, which is why OnEnable has just this one to restore.
void PlayerController::OnDisable() {
    _levelConnection.Disconnect();
    // Another controller may have been enabled since. If A is enabled, then B, disabling A must
    // leave B as the live one; disabling B then leaves none, even if A is still enabled.
    if (gLive.Get() == this) gLive = nullptr;
}

void PlayerController::Start() { OnFirstFrame(); }

// Finds the components first, then connects to their events, then sets the starting state. The
// lookups have to come first because each connection is made only if its source was found.
void PlayerController::OnFirstFrame() {
    _animator = GetComponent<engine::Animator>();
    _controller = GetComponent<CharacterController2D>();
    // Set-up carries on without a controller, so _controller can stay null and later code has to
    // test it, as ResetForLevelLoad does.
    if (!_controller) Log.Error("PlayerController on {0} has no character motion controller; it cannot move", gameObject()->Path());
    _spriteRenderer = GetComponent<engine::SpriteRenderer>();
    if (!_spriteRenderer) _spriteRenderer = GetComponentInChildren<engine::SpriteRenderer>();
    // Only the first child is looked at, so the order of the children matters: with the hitbox on
    // another child, _hitbox stays null and no hitbox contact is heard.
    if (transform().childCount() > 0) _hitbox = transform().GetChild(0)->gameObject()->GetComponent<PlayerHitbox>();

    if (_controller) {
        // The listeners capture this, so their connections are held in members and cannot outlive
        // the component.
        _collidedConnection = _controller->onControllerCollidedEvent.Connect(
            [this](const engine::RaycastHit2D& h) { OnControllerCollider(h); });
        _enterConnection = _controller->onTriggerEnterEvent.Connect([this](engine::Collider2D& c) { OnTriggerEnterEvent(c); });
        _stayConnection = _controller->onTriggerStayEvent.Connect([this](engine::Collider2D& c) { OnTriggerStayEvent(c); });
        _exitConnection = _controller->onTriggerExitEvent.Connect([this](engine::Collider2D& c) { OnTriggerExitEvent(c); });
    }
    if (_hitbox)
        _hitboxConnection = _hitbox->onTriggerEnterEvent.Connect([this](engine::Collider2D& c) { OnHitboxTriggerEnterEvent(c); });
    // The first OnEnable skips this connection because _firstFrameDone is still false. The test
    // prevents a second one, which would run OnLevelTransition twice per load.
    if (!_levelConnection) _levelConnection = LevelManager::OnLevelLoaded.Connect([this] { OnLevelTransition(); });

    if (engine::Camera* cam = engine::Camera::main()) _cameraController = cam->GetComponent<CameraController>();
    if (!_cameraController) _cameraController = engine::FindObjectOfType<CameraController>();

    _isDead = false;
    inputLocked = false;
    _jetpackState = JetpackState::Off;
    _canMove = true;
    _inTractorRay = false;
    _canDash = true;
    _isDashing = false;
    // Keeps the starting gravity as a reference value. It and the two copies below need the
    // authored fields already filled in; the jetpack timer starts at its full duration, 1.4 by
    // default.
    _initialGravity = gravity;
    currRunSpeed = groundRunSpeed;
    jetpackTimer = jetpackDuration;
    _ignoreFirstQuickRespawnerAfterDeath = false;
    _ignoreFirstGroundPoundAudio = true;
    // From now on OnEnable restores the level listener itself.
    _firstFrameDone = true;
    UpdatePlayerInputSetup();
    // The looping effects, ready before their first use in the level.
    SoundManager::Preload(jetpackClip);
    SoundManager::Preload(tractorRayClip);
    PrepareDashResetTag();
}

// Only going to the background saves; the call for coming back does nothing, and neither does a
// pause while no InteractionsManager exists.
void PlayerController::OnApplicationPause(bool paused) {
    // Sent to the background: save, whatever GameManager.InSaveBlocker says.
    if (paused)
        if (InteractionsManager* im = World()) im->SaveGame();
}

// ---- Step drivers ----------------------------------------------------------------------

void PlayerController::Update() {
    if (!ApplicationManager::HackForceFixed()) PlayerUpdate(false);
    // Also runs when the update is driven by physics steps. Several steps may fall between two
    // frames, and only the last state is compared: Grounded going true, false, true in between
    // sends nothing.
    SendAnimationParameters(false);
}

void PlayerController::FixedUpdate() {
    if (ApplicationManager::HackForceFixed()) PlayerUpdate(true);
}

// Sends only the parameters that differ from the last push, unless force skips the comparison.
// Floats are compared exactly, so the smallest change in Walk or yVelocity is sent.
void PlayerController::SendAnimationParameters(bool force) {
    const Gloom::PlayerAnimationState& s = _playerAnimationState;
    const Gloom::PlayerAnimationState& l = _lastPlayerAnimationState;
    if (_animator) {
        if (force || s.Grounded != l.Grounded) _animator->SetBool("Grounded", s.Grounded);
        if (force || s.Walk != l.Walk) _animator->SetFloat("Walk", s.Walk);
        if (force || s.yVelocity != l.yVelocity) _animator->SetFloat("yVelocity", s.yVelocity);
        if (force || s.Jetpacking != l.Jetpacking) _animator->SetBool("Jetpacking", s.Jetpacking);
    }
    // Copied even when there is no animator, so one assigned later needs a forced push to receive
    // values that have not changed since.
    _lastPlayerAnimationState = _playerAnimationState;
}

// ---- Input set-up and the frame's calls ------------------------------------------------------

PlayerControllerActions& PlayerController::CharacterInput() {
    // Made on first use, so callers always get a valid reference; it lasts as long as this
    // component.
    if (!_characterInput) _characterInput = std::make_unique<PlayerControllerActions>();
    return *_characterInput;
}

// The thumb-control setting is read at each call, so a change to it reaches the bindings only when
// this runs again. The defaults go first, since the stored keys are laid over them.
void PlayerController::UpdatePlayerInputSetup() {
    CharacterInput().BindDefaults(InputSettings::Get().ThumbControl());
    Remapping::ApplyStored(CharacterInput());  // the player's own keys over the defaults
}

void PlayerController::ResetForLevelLoad() {
    inputLocked = false;
    CharacterInput().ForgetUnseenEdges();  // taps made during the load are not replayed
    normalizedHorizontalSpeed = 0.f;
    // A first tap made in the old level must not pair with one in the new level and start a dash.
    dashBuffer = MOVE_DIR::NONE;
    // The character enters at rest, as in a level opened directly: the
    // speed it left the last level with does not come along.
    _velocity = engine::Vec3::Zero();
    // The motion controller holds a velocity of its own, so clearing _velocity alone would leave
    // the old speed there.
    if (_controller) _controller->velocity = engine::Vec3::Zero();
}

// A horizontal scale of exactly 0 counts as facing right.
float PlayerController::Facing() const { return transform().localScale().x >= 0.f ? 1.f : -1.f; }

GameManager* PlayerController::GM() const { return GameManager::Existing(); }

// Falls back to a scene search when the stored handle is empty. The result is not stored, so each
// call searches again until then, and it may still be null.
CameraController* PlayerController::Cam() const {
    if (CameraController* c = _cameraController.Get()) return c;
    return engine::FindObjectOfType<CameraController>();
}

PlayerController* PlayerController::Live() { return gLive.Get(); }
// This and the two accessors below can answer null, so test the result before use, as
// OnApplicationPause does.
InteractionsManager* PlayerController::World() { return InteractionsManager::Existing(); }
UIManager* PlayerController::UI() { return UIManager::Existing(); }
SoundManager* PlayerController::Sound() { return SoundManager::Existing(); }
