#pragma once
// A chasing fireball: once released it glides towards the player with a
// critically damped smoothing (smoothDampTime), but only while the player is
// nearer than 6 units. A pauser area releases it or orders its final halt
// (Stop): it glides to where the player stood, stops there, and is
// destroyed 10 s after the order. The registry keeps halted fireballs by the
// uid of their C2Object.
//
// It steps once per frame while the game is not paused. Its home position is
// taken once, at creation; Reset (the player's respawn) returns it there. A
// level change stops every chase at once (StopChasing). The 10 s destroy
// belongs to the fireball: it goes with it.

#include "core/log/HobLog.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"

class AutoFireballBehaviour : public engine::Component {
public:
    static constexpr float kChaseDistance = 6.f;  ///< strictly nearer than this, it glides
    static constexpr float kStopReach = 0.6f;     ///< per axis, of the halt point
    static constexpr float kBurnOut = 10.f;       ///< s from the halt order to its destruction

    float smoothDampTime = 0.2f;
    bool startsPaused = false;
    bool canChasePlayer = false;

    virtual void Stop();
    virtual void Reset();
    void StopChasing() { canChasePlayer = false; }
    bool stoping() const { return _stoping; }
    engine::Vec3 initialPosition() const { return _initialPosition; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    static void Register();

    /// The engine's critically damped smoothing step of `current` towards
    /// `target` over `dt` seconds, with its velocity state; no speed limit.
    static engine::Vec3 SmoothDamp(engine::Vec3 current, engine::Vec3 target, engine::Vec3& velocity, float smoothTime,
                                   float dt);

private:
    engine::Vec3 PlayerPosition() const;

    engine::Vec3 _smoothDampVelocity;
    engine::Vec3 _initialPosition;
    bool _stoping = false;
    engine::Vec3 _positionToStop;
    engine::Vec3 _target;
    engine::Connection _willChangeLevel;
};
