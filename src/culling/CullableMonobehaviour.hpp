#pragma once
// Base of every behaviour that is switched off while it cannot be seen.
//
// Self-culling: the render world tells every component of an object when
// the object's renderers become visible or invisible to the camera (also
// while the component is off: that is what switches it back on). Unless
// the object is ManagedByCullingGroup, a cullable answers with
// ChangeState(true) / ChangeState(false). Group members ignore their own
// visibility: their HobCullingGroup switches them (see HobCullingGroup.hpp).
//
// Culled is not the same as off. ChangeState(false) switches off only what
// is on (the component, and the animation state machine on the same object)
// and remembers it did; ChangeState(true) switches on only what it switched
// off itself. What the game keeps off (an idle fire tile's mover, a bubble
// not yet activated, a stopped note) stays off, however often the camera
// sees it. Nor does it switch on what the game itself switched off (or set
// at all) after culling did: the component's count of enabled-sets tells
// (a mover culled off-screen, then stopped by the game, stays stopped when
// it comes into view). A subclass refuses to be switched back on through
// CanBeSwitchedOn (a sine mover that is not started); the refusal forgets
// the culled mark, since the game has taken the component over.

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Object.hpp"
#include "engine/scene/Reflect.hpp"

namespace engine {
class Animator;
}

class CullableMonobehaviour : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<CullableMonobehaviour> Log{};

    // ---- Authored ------------------------------------------------------------
    /// Debugging aid; no behaviour depends on it.
    bool DebugThis = false;
    /// Switched by its culling group only (set by the group at its creation).
    bool ManagedByCullingGroup = false;

    /// Culling's switch (see the top): off switches off what is on, on
    /// switches on what culling switched off.
    void ChangeState(bool enable);
    void ForceChangeState(bool enable) { ChangeState(enable); }
    /// Culling switched this component off and has not switched it on again.
    bool culled() const { return _culled && enabledSets() == _culledAt; }
    /// Culling switched the animation state machine off.
    bool animatorCulled() const { return _animCulled; }
    /// A group takes this member over; a combined mover passes it on to its
    /// two parts.
    virtual void SetManagedByCullingGroup() { ManagedByCullingGroup = true; }
    engine::Animator* animator() const { return _anim.Get(); }

    void OnBecameVisible() override;
    void OnBecameInvisible() override;

    /// Adds the base's authored fields to a subclass's registration.
    template <class T>
    static engine::TypeBuilder<T>& AddCullableFields(engine::TypeBuilder<T>& b) {
        return b.template Field<bool>("DebugThis", &T::DebugThis)
            .template Field<bool>("ManagedByCullingGroup", &T::ManagedByCullingGroup);
    }

protected:
    /// Takes the animation state machine of the object (subclasses that
    /// override Awake call it first).
    void Awake() override;
    /// False refuses ChangeState(true) for the component (the animation
    /// state machine still comes back).
    virtual bool CanBeSwitchedOn() const { return true; }

private:
    engine::Handle<engine::Animator> _anim;
    bool _culled = false;
    bool _animCulled = false;
    /// enabledSets() of the component and of the animation state machine
    /// right after culling switched them off.
    uint32_t _culledAt = 0;
    uint32_t _animCulledAt = 0;
};
