#pragma once
// Doors and the switches that open them: plain doors the player bumps open,
// locked doors with their switch, sequential doors whose switches must be
// hit in order, and timed doors that close again after a while.
//
// Each door object is a child of an object carrying a DoorCheckPlayer, the
// doorway sensor. A door's routines (the close routine, the doorway watch,
// a pending timed close) and its tweens belong to the door: they are held by
// their own handles, stopped by them, and end when the door is disabled or
// destroyed, so one door never stops another door's work.
//
// Units: world units and seconds.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/object/Event.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/tween/Ease.hpp"

namespace engine {
class BoxCollider2D;
class Collider2D;
class Sprite;
class SpriteRenderer;
}  // namespace engine
class EffectSoundSource;
class PlayerController;

/// True for the player character's own box collider (not its hitbox child,
/// not a zombie, a fireball or any other collider).
bool IsPlayerBox(const engine::Collider2D& c);

/// The doorway sensor on a door's parent object. It raises its events from
/// its own trigger callbacks (inside the physics step), with the other
/// collider; listeners must not destroy objects from them.
class DoorCheckPlayer : public engine::Component {
public:
    engine::Event<engine::Collider2D&> OnTriggerEnterEvent;
    engine::Event<engine::Collider2D&> OnTriggerStayEvent;
    engine::Event<engine::Collider2D&> OnTriggerExitEvent;

    /// Sizes the own box to the sprite of the first child (the door's
    /// picture), so the doorway is exactly the door.
    void Start() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override { OnTriggerEnterEvent.Raise(other); }
    void OnTriggerStay2D(engine::Collider2D& other) override { OnTriggerStayEvent.Raise(other); }
    void OnTriggerExit2D(engine::Collider2D& other) override { OnTriggerExitEvent.Raise(other); }
};

/// A plain door ("DoorUnlocked"): opens when the player bumps into it and
/// closes again once the doorway is clear; never closes on the player.
class DoorBehaviour : public engine::Component {
public:
    float openTime = 1.3f;  ///< s, opening of a plain door
    int32_t doorId = 0;     ///< the door's id within its level
    std::string DoorOpenClip = "Sounds/SFX/dooropening";
    /// Fully open (or held open while the player stands in the doorway).
    bool _isOpen = false;

    /// Closed and ready to open.
    bool IsClosed() const { return _isClosed; }
    bool IsPlayerInBounds() const { return _isPlayerInBounds; }
    engine::Vec3 InitialPos() const { return _initalPos; }
    engine::Vec3 EndPos() const { return _endPos; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    /// The player's respawn event (subscribed while enabled).
    virtual void OnPlayerRespawn();
    virtual void Open(bool playAudio);
    /// Stops every move and routine of this door and snaps it closed.
    virtual void ForceClose();

protected:
    virtual void SetTweenPos();
    virtual engine::Routine CloseDoorCoroutine();
    virtual engine::Routine CheckForPlayerWhileClosing();
    /// Whether the door listens to the player's respawn event.
    virtual bool ClosesOnRespawn() const { return true; }
    /// Leaves no move half done when the door is disabled: a plain door
    /// snaps closed.
    virtual void SettleOnDisable() { ForceClose(); }
    void CloseDoor();
    void StopTweens();
    void StopRoutines();
    void Place(engine::Vec3 p);
    engine::BoxCollider2D* Collider() const;
    static void PlayClip(const std::string& clip);

    bool _isClosed = true;
    bool _isPlayerInBounds = false;
    engine::Vec3 _initalPos, _endPos;
    engine::Handle<engine::BoxCollider2D> _collider;
    engine::Handle<DoorCheckPlayer> _doorCheckPlayer;
    engine::RoutineHandle _closeRoutine;
    engine::RoutineHandle _playerCheck;
    engine::Connection _respawnConnection;
    engine::Connection _sensorEnter, _sensorStay, _sensorExit;
};

/// The shared base of doors opened by a switch: they slide along
/// `tweenOrientation` by `targetOffset` and stay open.
class DoorLockedBaseBehaviour : public DoorBehaviour {
public:
    bool isLocked = true;
    float tweenDuration = 1.f;  ///< s
    engine::Vec3 tweenOrientation{0.f, 1.f, 0.f};
    float targetOffset = 0.64f;  ///< world units

    virtual void Unlock();
    virtual void ResetDoor();
    virtual void ForceOpen();
    void Open(bool playAudio) override;

protected:
    void SetTweenPos() override;
    /// A switch-opened door stays open through deaths; the registry resets
    /// the ones not yet committed.
    bool ClosesOnRespawn() const override { return false; }
    /// An opening under way is finished: the door was opened for good.
    void SettleOnDisable() override;
};

class DoorLockedBehaviour : public DoorLockedBaseBehaviour {
public:
};

class DoorSeqBehaviour : public DoorLockedBaseBehaviour {
public:
    /// The order number of the switch expected next (1 at the first frame).
    int32_t lastDoorSwitch = 1;
    bool isBeaten = false;

    void Start() override { lastDoorSwitch = 1; }
    void Open(bool playAudio) override;
    /// Back to the first switch; every sequential switch of this door resets.
    virtual void ResetSwitchOrder();
};

/// On which side a closing timed door pushes the player out.
enum class HackedFixPosition : int32_t { Any = 0, LeftOrDown = 1, RightOrUp = 2, None = 3 };

/// A door its switch opens for `timeOpen` seconds. It moves in the physics
/// step (its tweens advance with the fixed step), so `deltaMove` is the
/// movement of one physics step, which the character motion controller
/// reads to carry or hold the player against it.
class DoorTimedBehaviour : public DoorLockedBaseBehaviour {
public:
    float timeOpen = 3.f;  ///< s the door stays open
    std::string doorTimerSfx;
    /// The running ticking loop, or none.
    engine::Handle<EffectSoundSource> timerSfxSrc;
    engine::Ease openEaseType = engine::Ease::OutQuart;
    engine::Ease closeEaseType = engine::Ease::InQuart;
    /// The door's position at the last physics step and its movement since then.
    engine::Vec3 lastFramePos;
    engine::Vec3 deltaMove;
    HackedFixPosition _hackedFixPosition = HackedFixPosition::Any;

    bool IsOpening() const { return _isOpening; }
    bool IsClosing() const { return _isClosing; }
    bool CanOpen() const { return _canOpen; }

    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;

    virtual void _Open(bool noWaitToClose, bool playSound);
    void ResetDoor() override;
    void OnPlayerRespawn() override { ResetDoor(); }
    /// The push (world units) that takes a player at `playerPos` out of the
    /// closing door; `playerHalf` is its half width (pushed sideways) or half
    /// height (pushed vertically).
    engine::Vec2 CalcExpelOffset(engine::Vec3 playerPos, float playerHalf) const;

protected:
    bool ClosesOnRespawn() const override { return true; }
    /// Stops the ticking loop, a pending close and the move; closed when enabled again.
    void SettleOnDisable() override;
    void FinishOpening(bool noWaitToClose);
    void Close();
    void FinishClosing();
    void StopTimerSound();
    void TrackMovement();
    void PushPlayerOut();
    engine::Routine CloseAfter(float seconds);

    bool _canOpen = true;
    bool _isOpening = false;
    bool _isClosing = false;
    bool _hackedFixPositionHorizontally = false;
    float _hackedHalfDoor = 0.f;
    bool _wasDisabled = false;
    engine::RoutineHandle _pendingClose;
};

/// Marks an object that works but is never drawn: at creation its sprite
/// renderer is destroyed. A door switch carrying one makes no sound.
class HideSprite : public engine::Component {
public:
    void Awake() override;
};

class DoorSwitch : public engine::Component {
public:
    int32_t doorId = 0;
    std::vector<engine::Handle<DoorLockedBaseBehaviour>> doorsToOpen;
    /// Not yet pressed.
    bool locked = true;
    std::string unlockedSprite;  ///< art name shown once pressed
    std::string doorSwitchClip;  ///< press sound

    /// Hidden switches (with a HideSprite) make no sound.
    bool IsVisible() const { return GetComponent<HideSprite>() == nullptr; }
    void Awake() override;
    void OnDisable() override;
    virtual void UnlockDoor(bool playSound);
    virtual void Reset();
    virtual void ForceOpen();

protected:
    /// The switch's sprite renderer, or none for a hidden switch (whose
    /// renderer is gone or going): every sprite access goes through here.
    engine::SpriteRenderer* SwitchRenderer() const;
    engine::Routine Flash();
    static void PlayClip(const std::string& clip);

    const engine::Sprite* _initialSprite = nullptr;
    engine::RoutineHandle _flash;
};

class DoorLockedSwitch : public DoorSwitch {
public:
};

class DoorSeqSwitch : public DoorSwitch {
public:
    int32_t seqOrder = 1;      ///< this switch's place in the order, from 1
    int32_t switchAmount = 1;  ///< how many switches the door has
    std::string wrongSwitchAudio;
    bool canWrongSwitch = true;

    void Start() override { canWrongSwitch = true; }
    void OnDisable() override;
    /// Blinks and sounds, at most once per half second.
    virtual void WrongSwitch();

private:
    engine::Routine ReArm();
    engine::RoutineHandle _reArm;
};

class DoorTimedSwitch : public DoorSwitch {
public:
    /// A timed switch never plays the press sound.
    void UnlockDoor(bool playSound) override;
    virtual void Lock();
};

/// Registers the doors, switches, the doorway sensor and HideSprite for content.
void RegisterDoorComponents();
