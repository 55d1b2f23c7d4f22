#pragma once
// What the player's contact handlers read and call on the objects they
// touch. The world objects (doors, switches, zombies, bubbles, pickups,
// portals, warps...) live in higher folders and implement these interfaces
// on their components; the player finds them on the touched object with
// GetComponent<I...>(). A touched object without the expected component is
// content the handler skips (nothing is called).

#include <cstdint>
#include <string>

#include "engine/math/Vector.hpp"
#include "player/PlayerTypes.hpp"

namespace engine {
class BoxCollider2D;
}

/// C2Object: the persistent id of an object within its level.
struct IPersistentObject {
    virtual ~IPersistentObject() = default;
    virtual int32_t Uid() const = 0;
};

/// A jump bubble ("Jump", "JumpDestroy").
struct IJumpBubble {
    virtual ~IJumpBubble() = default;
    virtual void PlayJumpAnimation() = 0;
};

/// DoorSwitch, DoorSeqSwitch, DoorTimedSwitch.
struct IDoorSwitch {
    virtual ~IDoorSwitch() = default;
    virtual bool locked() const = 0;
    virtual int32_t doorId() const = 0;
};

/// A plain door bumped by the player ("DoorUnlocked").
struct IBumpDoor {
    virtual ~IBumpDoor() = default;
    virtual bool IsClosed() const = 0;
    virtual void Open(bool playAudio) = 0;
};

/// PortalScript.
struct IPortal {
    virtual ~IPortal() = default;
    virtual std::string nextTrack() const = 0;
    virtual int32_t destinationSpawner() const = 0;
    virtual void GotoDestLevel() = 0;
};

/// JumpMoveActivator: starts its moving jump bubble.
struct IJumpMoveActivator {
    virtual ~IJumpMoveActivator() = default;
    virtual bool BubbleIsActive() const = 0;
    virtual void ActivateBubble() = 0;
    virtual int32_t jumpId() const = 0;
};

/// PupBaseBehaviour: a power-up pickup.
struct IPupPickup {
    virtual ~IPupPickup() = default;
    virtual PUP_TYPE pup_type() const = 0;
    virtual bool picked() const = 0;
    virtual void PickedUp(bool playSound) = 0;
};

/// AutoFireballPauser.
struct IAutoFireballPauser {
    virtual ~IAutoFireballPauser() = default;
    virtual bool unpauseAll() const = 0;
};

/// GloomwarpScript.
struct IGloomwarp {
    virtual ~IGloomwarp() = default;
    virtual std::string type() const = 0;
};

/// FireballTileId.
struct IFireballTileId {
    virtual ~IFireballTileId() = default;
    virtual int32_t id() const = 0;
};

/// CollectibleScript (a DVD).
struct ICollectible {
    virtual ~ICollectible() = default;
    virtual bool Collected() const = 0;
    virtual void Collect() = 0;
};

/// AutoSaveTriggerScript.
struct IAutoSaveTrigger {
    virtual ~IAutoSaveTrigger() = default;
    virtual bool used() const = 0;
    virtual void SetUsed(bool v) = 0;
    virtual bool isDisposble() const = 0;
    virtual int32_t Uid() const = 0;
};

/// TractorRayData.
struct ITractorRay {
    virtual ~ITractorRay() = default;
    /// Authored in hundredths: (speed - 25) × 0.01 units/s upwards.
    virtual float speed() const = 0;
};

/// TorchBehaviour.
struct ITorch {
    virtual ~ITorch() = default;
    virtual void LightUp() = 0;
};

/// ZombieBehaviour.
struct IZombie {
    virtual ~IZombie() = default;
    virtual engine::Vec3 velocity() const = 0;
    /// `hitDirection`: the zombie's position minus the character's.
    virtual void ZombieDies(engine::Vec3 hitDirection) = 0;
};

/// Components the contact dispatch calls after its tag handling (the area
/// sound triggers).
struct ITriggerable {
    virtual ~ITriggerable() = default;
    virtual void OnTrigger(engine::BoxCollider2D& playerBox) = 0;
};
