#pragma once
// The player character: running and falling (PlayerMovement.cpp), the dash,
// the jetpack and the power-ups (PlayerAbilities.cpp), and every contact it
// reacts to with its death and respawn (PlayerContacts.cpp). Life cycle and
// registration are in PlayerController.cpp.
//
// Stepping: the player update runs once per frame (Update) while
// ApplicationManager::HackForceFixed() is false and once per physics step
// (FixedUpdate) while it is true, each time by ApplicationManager's
// CurrDeltaTime. The animator parameters are pushed once per frame either
// way, after the update.
//
// It moves through the CharacterController2D on its own object and listens
// to that controller's contact events and to the PlayerHitbox on its first
// child.

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "core/frame/GameEvents.hpp"
#include "core/frame/GameManager.hpp"
#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Event.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/tween/Tween.hpp"
#include "player/motion/CharacterController2D.hpp"
#include "player/PlayerTypes.hpp"
#include "player/input/GloomInputState.hpp"
#include "timers/Timer.hpp"

namespace engine {
class Animator;
class BoxCollider2D;
class Collider2D;
class GameObject;
class SpriteRenderer;
struct RaycastHit2D;
}  // namespace engine
class CameraController;
class EffectSoundSource;
class InteractionsManager;
class SoundManager;
class UIManager;
class PlayerControllerActions;
class PlayerHitbox;

class PlayerController : public engine::Component {
public:
    enum class JetpackState : int32_t { Off = 0, WarmingUp = 1, On = 2, Overheat = 3 };

    static inline const Hob::LogSystem::HobLog<PlayerController> Log{};

    PlayerController();
    ~PlayerController() override;

    // ---- Events ------------------------------------------------------------------
    /// Raised at the end of PlayerDies (the game state counts the death, the
    /// camera shakes).
    static inline engine::Event<>& OnPlayerDies = GameEvents::OnPlayerDies;
    /// Raised near the end of Respawn (the registry undoes uncommitted changes).
    static inline engine::Event<> OnPlayerRespawn;
    engine::Event<GameManager::GameMode> OnGameOver;
    engine::Event<> OnImpossibleEnder;

    // ---- Movement fields (authored where noted) ---------------------------------------
    float gravity = -25.f;  ///< units/s², authored
    float _initialGravity = -25.f;
    float groundRunSpeed = 3.4f;  ///< units/s, authored
    float currRunSpeed = 3.4f;
    float jumpHeight = 3.f;         ///< upward speed of a normal jump bubble, authored
    float jumpDestroyHeight = 0.f;  ///< upward speed of a destroying bubble, authored
    float yVelocityMax = 8.f;       ///< authored
    float yVelocityMin = -8.f;      ///< terminal falling speed, authored
    float normalizedHorizontalSpeed = 0.f;
    /// normalizedHorizontalSpeed as the last move used it (before its reset), for the trace.
    float appliedHorizontalSpeed = 0.f;
    engine::Vec3 _velocity;
    float _lastJumpTime = 0.f;
    bool _waitJumpApex = false;
    bool _inJumper = false;
    TimerHandle inJumperTimer;
    bool _canMove = true;
    bool inputLocked = false;
    bool HACKjustUnlockedInput = false;
    bool _isDead = false;
    float _lastGroundPoundSound = 0.f;
    bool _ignoreFirstGroundPoundAudio = true;
    float HackMaxOffset = 0.35f;  ///< authored
    float HackWorldPlayerWidth = 0.f, HackWorldPlayerHalfWidth = 0.f;
    float HackWorldPlayerHeight = 0.f, HackWorldPlayerHalfHeight = 0.f;
    Gloom::PlayerAnimationState _playerAnimationState, _lastPlayerAnimationState;
    Gloom::GloomInputState _inputState, _lastInputState;

    // ---- Dash ----------------------------------------------------------------------------
    float dashXspeed = 20.f;           ///< authored
    float dashYSpeed = 3.f;            ///< authored
    float dashTWindow = 0.25f;         ///< dash duration, authored
    float dashBufferTimeLimit = 0.25f; ///< longest time between the two taps, authored
    MOVE_DIR dashBuffer = MOVE_DIR::NONE;
    MOVE_DIR lastDashDir = MOVE_DIR::NONE;
    float _dashTimer = 0.f;
    float _bothHeldTime = 0.f;     ///< how long both buttons have been held (the jetpack's grace)
    bool _jetpackToggledOn = false;  ///< the jetpack switched on in the toggle mode
    bool _canDash = true;
    bool _isDashing = false;
    bool _justBrokeTile = false;

    // ---- Jetpack ---------------------------------------------------------------------------
    float jetpackDuration = 1.4f;  ///< authored
    float jetpackTimer = 1.4f;
    float jetpackWarmupTime = 0.05f;  ///< authored
    static constexpr float JetpackReUsePunishment = 0.025f;
    JetpackState _jetpackState = JetpackState::Off;
    engine::Handle<EffectSoundSource> jetpackSource;  ///< the looping jetpack sound
    engine::Handle<engine::GameObject> jetpackParticles;  ///< authored exhaust

    // ---- Power-ups -------------------------------------------------------------------------
    int32_t pupLevel = 0;
    std::string NakedAnimator = "NakedAnimator";  ///< authored controller names
    std::string BalletSuitAnimator = "BalletSuitAnimator";
    std::string InvisibleGauntletAnimator = "InvisibleGauntletAnimator";
    std::string JetPackAnimator = "JetPackAnimator";
    std::string ArmoredSuitAnimator = "ArmoredSuitAnimator";

    // ---- Contacts ----------------------------------------------------------------------------
    bool DEBUG_INVINCIBLE = false;  ///< authored
    bool _ignoreFirstQuickRespawnerAfterDeath = false;
    bool _inTractorRay = false;
    float _currTractorRaySpeed = 0.f;
    engine::Handle<EffectSoundSource> tractorRaySource;
    bool _inDontAwakeZombieArea = false;

    // Clips (authored).
    std::string breakerClip, tractorRayClip, dashClip, jumpDestroyClip, jumpClip, deathClip, deathPunchClip,
        respawnClip, dvdCollectedClip, gloomwarpClip, groundPoundingClip, jetpackClip, awakeFireballClip, wakeUp;

    // ---- Movement ------------------------------------------------------------------------------
    virtual void CalcMoveVelocity();
    virtual void SetMoveDir(int dir);
    /// Launches the character from a bubble; answers false (and does nothing)
    /// while dead or within 0.05 s of the last launch.
    virtual bool Jump(bool destroy, engine::Vec3 jumpPos);
    void LockInput();
    void UnlockInput();
    void IgnoreNextGroundPoundAudio() { _ignoreFirstGroundPoundAudio = true; }
    void HackFixPosition(engine::Vec2 offset);
    void OnLevelTransition();
    /// Ends a dash at once (direction, timer and the broken-tile guard cleared).
    void AfterDash();
    bool CheckGrounded() const;

    // ---- Abilities -------------------------------------------------------------------------------
    int32_t PupLevel() const { return pupLevel; }
    /// The game state restoring a save: SetPupLevel(value, false), then pupLevel = value exactly.
    void SetPupLevelProperty(int32_t value);
    void SetPupLevel(int pupLevel, bool showHint);
    /// Grants one power-up: its animator controller, its bit, its hint.
    void OnPickPowerUp(PUP_TYPE type, bool showHint);

    /// The power-ups: the pickup kind, the bit it grants, the animator
    /// controller it wears (the one table every mapping reads).
    struct PowerUp {
        PUP_TYPE type;
        PowerUpLevels bit;
        std::string PlayerController::*animator;
    };
    static const std::array<PowerUp, 5>& PowerUps();
    /// The PowerUpLevels bit a pickup kind grants.
    static int32_t PupBit(PUP_TYPE type);
    void OnPickBalletsuit(bool showHint);
    void OnPickGauntlets(bool showHint);
    void OnPickJetpack(bool showHint);
    void OnPickArmor(bool showHint);
    void OnPickEndlessJetpack(bool showHint);
    void OnPickNone();
    void SetNaked();
    void CancelJetpack();
    void ResetJetpack();
    bool GotBalletsuit() const { return (pupLevel & PowerUpLevels::BalletSuit) != 0; }
    bool GotGauntlets() const { return (pupLevel & PowerUpLevels::InvisibleGauntlets) != 0; }
    bool GotJetpack() const { return (pupLevel & PowerUpLevels::JetPack) != 0; }
    bool GotArmor() const { return (pupLevel & PowerUpLevels::ArmoredSuit) != 0; }
    bool GotEndlessJetpack() const { return (pupLevel & PowerUpLevels::EndlessJetpack) != 0; }

    // ---- Contacts, death and respawn -----------------------------------------------------------------
    virtual void OnControllerCollider(const engine::RaycastHit2D& hit);
    virtual void OnTriggerEnterEvent(engine::Collider2D& col);
    virtual void OnTriggerExitEvent(engine::Collider2D& col);
    virtual void OnTriggerStayEvent(engine::Collider2D& col);
    virtual void OnHitboxTriggerEnterEvent(engine::Collider2D& col);
    virtual void ExitTractorRay();
    void PlayerDies();
    void Respawn();

    // ---- Input ---------------------------------------------------------------------------------
    PlayerControllerActions& CharacterInput();
    /// The player's action set if it has been made (nothing is created).
    PlayerControllerActions* CharacterInputIfMade() const { return _characterInput.get(); }
    void UpdatePlayerInputSetup();

    /// The live player controller (the one on "Player1" in the game), or none.
    static PlayerController* Live();
    /// The level loader's reset: input unlocked, normalized horizontal speed
    /// 0, dash buffer NONE, at rest (no velocity).
    void ResetForLevelLoad();
    /// Inside a jump bubble (the motion controller then casts every
    /// horizontal ray and climbs no slope).
    bool InJumper() const { return _inJumper; }

    // ---- Read-outs ----------------------------------------------------------------------------------
    JetpackState jetpackState() const { return _jetpackState; }
    CharacterController2D* motionController() const { return _controller; }
    engine::BoxCollider2D* BoxCollider() const { return _boxCollider; }
    /// +1 facing right, -1 left (the sign of the horizontal scale).
    float Facing() const;
    bool isDead() const { return _isDead; }
    bool isDashing() const { return _isDashing; }
    bool canDash() const { return _canDash; }
    /// Runs after every player update (the run trace listens); the flag says
    /// whether the update ran in a physics step.
    engine::Event<const PlayerController&, bool> OnAfterPlayerUpdate;

    /// Pushes the four animation parameters; `force` sends all of them.
    void SendAnimationParameters(bool force);

    // ---- Life cycle -------------------------------------------------------------------------------------
    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnApplicationPause(bool paused) override;

    static void Register();

protected:
    virtual void OnFirstFrame();

private:
    // Movement.
    /// One player update (also while paused, when it stops at once), then
    /// OnAfterPlayerUpdate and the trace row.
    void PlayerUpdate(bool fixedStep);
    void PlayerUpdateSteps();
    void HandleInput();
    void HandleMovementInput();
    void UpdateWalkAnimation();
    void LandingSound();
    void PlayClip(const std::string& clip);

    // Abilities.
    void HandleJetpackInput();
    void HandleDashInput();
    void CheckDash(MOVE_DIR dir);
    void AdvanceDashBuffer();
    void DoDash();
    void HandleJetpack();
    void UpdateJetpack();
    void RefillJetpack();
    void ClearDashState();
    void StartDashReset(bool stopRunning);
    /// The dash reset's routine tag, interned at the first frame.
    static void PrepareDashResetTag();
    void OnBreaker();
    void SetAnimatorController(const std::string& name);
    engine::Routine DashResetRoutine();
    engine::Routine AfterDashRoutine(float delay);

    // Contacts.
    /// The enter dispatch, in order: jump bubbles, the tagged areas and
    /// pickups, the logo showers, then the single tags (TriggerSingles).
    void EnterJumpBubble(engine::GameObject& other);
    void EnterTaggedArea(engine::GameObject& other);
    void EnterLogoShower(engine::GameObject& other);
    bool TriggerSingles(engine::GameObject& other);
    void HandleGloomwarp(engine::GameObject& other);
    void ApplyTractorRay();
    void StartTractorRaySound();
    void OnCompleteRespawn();
    void BreakTile(engine::GameObject& tile);
    void Vibrate();
    bool SafetyNetAllowed() const;
    bool FellOutOfTheMap();
    engine::Routine DeathFlash();
    engine::Routine UnlockAfterRespawn();

    GameManager* GM() const;
    CameraController* Cam() const;
    static InteractionsManager* World();
    static UIManager* UI();
    static SoundManager* Sound();

    engine::BoxCollider2D* _boxCollider = nullptr;
    CharacterController2D* _controller = nullptr;
    engine::Animator* _animator = nullptr;
    engine::SpriteRenderer* _spriteRenderer = nullptr;
    PlayerHitbox* _hitbox = nullptr;
    engine::Handle<CameraController> _cameraController;
    std::unique_ptr<PlayerControllerActions> _characterInput;
    // Listeners on the motion controller, the hitbox and the level loader;
    // they end with this component.
    engine::Connection _collidedConnection, _enterConnection, _stayConnection, _exitConnection, _hitboxConnection;
    engine::Connection _levelConnection;
    bool _firstFrameDone = false;
    /// The lowest y the character may reach (the map's bottom less a margin), refreshed by the countdown (updates).
    std::optional<float> _mapBottom;
    int _mapBottomCountdown = 0;
    /// The blink of the last respawn (its completion frees collisions).
    engine::Tween _respawnBlink;
};
