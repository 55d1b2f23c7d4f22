#pragma once
// What the player controller needs of the character motion controller
// (CharacterController2D): one move per step, the collision state of the last
// move, the achieved velocity, and the contact events it forwards.
//
// The motion controller component implements this interface (or a small
// adapter over it does); the player looks it up on its own object at its
// first frame. Events:
//   onControllerCollidedEvent: every ray hit of a move, in order, before the
//                              body is translated by that move;
//   onTriggerEnter/Stay/ExitEvent: the body's trigger contacts, raised before
//                              the controller handles its own areas.
// Listeners must not destroy the controller's object from inside a raise.

#include <cstdint>

#include "engine/math/Vector.hpp"
#include "engine/object/Event.hpp"
#include "engine/physics/RaycastHit2D.hpp"

namespace engine {
class Collider2D;
class BoxCollider2D;
}  // namespace engine

/// The sides the last move touched (CharacterController2D.CharacterCollisionState2D).
struct CharacterCollisionState2D {
    bool right = false;
    bool left = false;
    bool above = false;
    bool below = false;
    bool becameGroundedThisFrame = false;
    bool wasGroundedLastFrame = false;
    bool movingDownSlope = false;
    float slopeAngle = 0.f;  ///< degrees

    bool hasCollision() const { return below || right || left || above; }
};

class ICharacterMotion {
public:
    virtual ~ICharacterMotion() = default;

    /// Moves the body by `deltaMovement` (world units), stopping at what it hits.
    virtual void move(engine::Vec3 deltaMovement) = 0;
    virtual bool isGrounded() const = 0;
    virtual CharacterCollisionState2D& collisionState() = 0;
    /// Velocity achieved by the last move (units/s).
    virtual engine::Vec3 velocity() const = 0;
    virtual void SetVelocity(engine::Vec3 v) = 0;
    /// A horizontal ray of the last move hit a vertical surface.
    virtual bool hitWall() const = 0;
    virtual bool isOnOneWayPlatform() const = 0;
    virtual float skinWidth() const = 0;
    /// Solid layers, one-way layers included.
    virtual uint32_t platformMask() const = 0;
    /// While set the controller skips its moving-block pass and does not
    /// report becoming grounded (dead and blinking player).
    virtual bool ignoreCollisions() const = 0;
    virtual void SetIgnoreCollisions(bool v) = 0;
    virtual void ResetCollisionFlags() = 0;
    virtual void UnparentMovingBlock() = 0;
    virtual void UnparentOneWayMoving() = 0;
    /// The body's collision box.
    virtual engine::BoxCollider2D* boxCollider() const = 0;

    virtual engine::Event<const engine::RaycastHit2D&>& onControllerCollidedEvent() = 0;
    virtual engine::Event<engine::Collider2D&>& onTriggerEnterEvent() = 0;
    virtual engine::Event<engine::Collider2D&>& onTriggerStayEvent() = 0;
    virtual engine::Event<engine::Collider2D&>& onTriggerExitEvent() = 0;
};

/// What the motion controller reads of its owner: the player's `_inJumper`
/// flag (inside a jump bubble all horizontal rays are cast and no slope is
/// climbed). The player controller implements it; zombies have none.
class IJumperOwner {
public:
    virtual ~IJumperOwner() = default;
    virtual bool InJumper() const = 0;
};
