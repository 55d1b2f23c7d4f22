#pragma once
// Zombies and their companion areas. The base keeps what the world-state
// registry and the player read and call (awake, dead, the start position,
// the velocity); waking, chasing and dying fill it in.

#include <cstdint>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"

class ZombieBehaviour : public engine::Component {
public:
    int32_t enemyId = 0;
    /// Awake or to be woken (cleared for uncommitted dead zombies of a restore).
    bool isActive = true;
    bool isBeaten = false;
    bool modifiedInitialPos = false;
    engine::Vec3 initialPosition;
    virtual bool IsDead() const { return _dead; }
    /// The zombie's velocity of its last step (units/s).
    engine::Vec3 velocity() const { return _velocity; }
    virtual void AwakeZombie();
    virtual void DisableZombie();
    virtual void Stop();
    virtual void ResetPosition();
    virtual void Reset();
    /// `contactDir`: the zombie's position minus the killer's.
    virtual void ZombieDies(engine::Vec3 contactDir);

protected:
    bool _dead = false;
    bool _awake = false;
    engine::Vec3 _velocity;
};

/// On a trigger tagged "TractorRay": what is inside rises at
/// (speed - 25) × 0.01 units/s.
class TractorRayData : public engine::Component {
public:
    float speed = 25.f;
};
