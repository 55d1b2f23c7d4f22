#pragma once
// A curved path: the sum of two sine movers' displacements (sine1, sine2,
// normally on other objects or this one) added to this object's start. When
// enabled it takes both movers out of the manager (SetCombined) and is itself
// stepped by the SineBehaviourManager; the two keep their own phase origin,
// offset, period and direction. Cullable like a sine mover: off-screen it is
// switched off, and it snaps to its place when switched on again.

#include "culling/CullableMonobehaviour.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "objects/SineBehaviourManager.hpp"

class SineBehaviour;

class SineCombineBehaviour : public CullableMonobehaviour {
public:
    engine::Handle<SineBehaviour> sine1, sine2;

    /// Moves to its place at play time `t`.
    void Step(float t);
    engine::Vec3 startPos() const { return _startPos; }
    /// A group takes this mover and its two parts over.
    void SetManagedByCullingGroup() override;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    static void Register();

private:
    friend class SineRunList<SineCombineBehaviour>;
    engine::Vec3 _startPos;
    SineRunSlot _run;
};
