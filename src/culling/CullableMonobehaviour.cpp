#include "culling/CullableMonobehaviour.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/render/Animator.hpp"

void CullableMonobehaviour::Awake() { _anim = GetComponent<engine::Animator>(); }

void CullableMonobehaviour::ChangeState(bool enable) {
    engine::Animator* anim = _anim.Get();
    if (!enable) {
        if (enabled()) {
            SetEnabled(false);
            _culled = true;
            _culledAt = enabledSets();
        }
        if (anim && anim->enabled()) {
            anim->SetEnabled(false);
            _animCulled = true;
            _animCulledAt = anim->enabledSets();
        }
        return;
    }
    // What the game set after culling switched it off (off again, or on)
    // is the game's: culling forgets its mark and leaves it.
    if (_culled) {
        _culled = false;
        if (enabledSets() == _culledAt && CanBeSwitchedOn()) SetEnabled(true);
    }
    if (_animCulled) {
        _animCulled = false;
        if (anim && anim->enabledSets() == _animCulledAt) anim->SetEnabled(true);
    }
}

void CullableMonobehaviour::OnBecameVisible() {
    if (!ManagedByCullingGroup) ChangeState(true);
}

void CullableMonobehaviour::OnBecameInvisible() {
    if (!ManagedByCullingGroup) ChangeState(false);
}
