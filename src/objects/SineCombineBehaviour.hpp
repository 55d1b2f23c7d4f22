#pragma once
// A curved path: the sum of two sine movers' displacements (sine1, sine2,
// normally on other objects or this one) added to this object's start. When
// enabled it takes both movers out of the manager (SetCombined) and is itself
// stepped by the SineBehaviourManager; the two keep their own phase origin,
// offset, period and direction. Cullable like a sine mover: off-screen it is
// switched off, and it snaps to its place when switched on again.

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "objects/SineBehaviourManager.hpp"

class SineBehaviour;

class SineCombineBehaviour : public engine::Component {
public:
    engine::Handle<SineBehaviour> sine1, sine2;
    /// Switched by its culling group only (set by the group, which also
    /// marks sine1 and sine2).
    bool ManagedByCullingGroup = false;

    /// Moves to its place at play time `t`.
    void Step(float t);
    engine::Vec3 startPos() const { return _startPos; }
    /// Culling's switch.
    void ChangeState(bool enable) { SetEnabled(enable); }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;
    static void Register();

private:
    friend class SineRunList<SineCombineBehaviour>;
    engine::Vec3 _startPos;
    SineRunSlot _run;
};
