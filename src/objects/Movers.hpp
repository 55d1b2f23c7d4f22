#pragma once
// Movers whose position is a function of time (sine movers) and the tweens
// a few fire tiles use instead. The registry saves a sine mover's time.

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"

class SineBehaviour : public engine::Component {
public:
    /// Line of movement (normally a unit vector), authored.
    engine::Vec3 direction;
    /// The displacement of the last physics step (units); the character
    /// motion controller carries what stands on the mover by it.
    engine::Vec3 deltaMovement;
    virtual float GetTime() const { return _time; }
    virtual void SetTime(float t) { _time = t; }
    virtual void GotoStartingPos();

protected:
    float _time = 0.f;
};

/// A back-and-forth tween used by a few fire tiles instead of a sine mover.
class SineTween : public engine::Component {
public:
    virtual void GotoStartingPos() {}
    virtual void DoTween() {}
};
