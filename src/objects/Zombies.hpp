#pragma once
// Zombies and their companion areas. A zombie stands still until the
// registry wakes it (the player came within 8 units); awake, it walks at the
// player while the player is within 3.7 units on both axes, jumps at a
// player just above it and when it walks into a wall. It dies on lethal
// objects and spikes and to a gauntlet dash, floats up in tractor rays, and
// comes back on the player's respawn unless its death was committed.
//
// Units: world units and seconds. Zombies do not move while the game is
// paused.

#include <cstdint>
#include <string>

#include "core/log/HobLog.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

namespace engine {
class Animator;
class BoxCollider2D;
class Collider2D;
class SpriteRenderer;
struct RaycastHit2D;
}  // namespace engine
class CharacterController2D;

namespace Gloom {
/// The animation values of one frame; pushed to the animator only where
/// they changed.
struct ZombieAnimationState {
    bool Grounded = true;
    float Walk = 0.f;
    float yVelocity = 0.f;
    /// A state to jump to once (cleared once played); empty for none.
    std::string AnimationPlay;

    void UpdateAnimator(bool force, engine::Animator& anim, const ZombieAnimationState& last);
    void UpdateAnimator(engine::Animator& anim, const ZombieAnimationState& last) { UpdateAnimator(false, anim, last); }
    void ForceUpdateAnim(engine::Animator& anim) { UpdateAnimator(true, anim, *this); }
};
}  // namespace Gloom

class ZombieBehaviour : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<ZombieBehaviour> Log{};

    int32_t enemyId = 0;
    /// Set by the registry when the zombie's death is committed: Reset is ignored.
    bool isBeaten = false;
    /// Awake (the registry wakes and puts to sleep).
    bool isActive = false;
    engine::Vec3 initialPosition;
    /// The registry moved the zombie to a saved place before its first frame.
    bool modifiedInitialPos = false;
    std::string tractorRayClip;
    std::string deathPunchClip;
    /// Shown where the zombie dies near the player; removes itself. One copy
    /// is made, switched off, as the zombie starts, so the first death near
    /// the player makes no object in the middle of play.
    engine::PrefabAsset deathBloodGfx;
    float gravity = -25.f;        ///< units/s²
    float currRunSpeed = 3.4f;    ///< units/s, authored
    float groundRunSpeed = 3.4f;  ///< units/s
    float groundDamping = 20.f;
    float inAirDamping = 5.f;
    float jumpHeight = 3.f;  ///< the upward velocity of a jump, units/s
    float yVelocityMax = 8.f;
    float yVelocityMin = -8.f;
    float normalizedHorizontalSpeed = 0.f;
    bool canJumpArea = true;

    virtual bool IsDead() const { return _isDead; }
    bool InTractorRay() const { return _inTractorRay; }
    bool CanMove() const { return _canMove; }
    /// The zombie's velocity of its last step (units/s).
    engine::Vec3 velocity() const { return _velocity; }

    void Awake() override;
    void Start() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;

    virtual void AwakeZombie();
    virtual void DisableZombie();
    virtual void Stop();
    virtual void ResetPosition();
    virtual void Reset();
    /// `contactDir`: the zombie's position minus the killer's.
    virtual void ZombieDies(engine::Vec3 contactDir);
    /// Shown dead without dying again: its death is already waiting for a
    /// commit (a level re-entered before the checkpoint).
    void LoadDead();
    void ExitTractorRay();

protected:
    void Tick();
    void Follow(engine::Vec3 player);
    void SetMoveDir(float dir);
    void WalkAnimation();
    void MotionStep();
    void JumpTest(engine::Vec3 player);
    void Jump();
    void EnterTractorRay(engine::Collider2D& ray);
    void OnTriggerEnter(engine::Collider2D& c);
    void OnTriggerStay(engine::Collider2D& c);
    void OnTriggerExit(engine::Collider2D& c);
    void OnCollided(const engine::RaycastHit2D& hit);
    void PushAnimation(bool force);
    void MoveByZero();
    void SetFlipX(bool on);
    bool HasWallHit() const;

    bool _isDead = false;
    bool _canMove = true;
    bool _inTractorRay = false;
    int _raysInside = 0;  ///< rays the zombie stands in (overlapping rays are one stay)
    bool _idle = false;
    float _initialGravity = -25.f;
    float _currTractorRaySpeed = 0.f;
    float _lastJumpTime = -1000.f;
    float _wallJumpTime = 0.f;
    engine::Vec3 _velocity;
    Gloom::ZombieAnimationState _anim, _lastAnim;
    CharacterController2D* _controller = nullptr;  ///< own object's, lives as long as this
    engine::Animator* _animator = nullptr;         ///< own object's
    engine::SpriteRenderer* _sprite = nullptr;     ///< own object's
    engine::Connection _collided, _enter, _stay, _exit;
    engine::Handle<engine::GameObject> _spareBlood;  ///< made at the start, switched off until a death uses it
};

/// On a trigger tagged "TractorRay": what is inside rises at
/// (speed - 25) × 0.01 units/s.
class TractorRayData : public engine::Component {
public:
    float speed = 25.f;
};

/// On a trigger tagged "ZombieSpeedSetter": a zombie entering it runs at
/// targetSpeed × 0.01 units/s.
class ZombieSpeedSetter : public engine::Component {
public:
    float targetSpeed = 340.f;  ///< hundredths of a unit per second
};

/// Marks a trigger tagged "ZombieAwakener" (the player's contacts react to the tag).
class ZombieAwakener : public engine::Component {};

/// Changes one zombie's collision skin while the player is about; back to
/// its default when the player dies.
class ZombieSkinWidthModifier : public engine::Component {
public:
    engine::Handle<CharacterController2D> zombie;
    float newSkinWidth = 0.03f;
    float defaultSkinWidth = 0.02f;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override { _diesConnection.Disconnect(); }
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void ResetZombieDefaultSkinWidth();

private:
    engine::Connection _diesConnection;
};

/// Registers the zombie and its companion areas for content.
void RegisterZombieComponents();
