#include "culling/CullableMonobehaviour.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/render/Animator.hpp"

void CullableMonobehaviour::Awake() { _anim = GetComponent<engine::Animator>(); }

void CullableMonobehaviour::ChangeState(bool enable) {
    engine::Animator* anim = _anim.Get();
    if (!enable) {
        if (enabled()) {
            _culled = true;
            SetEnabled(false);
        }
        if (anim && anim->enabled()) {
            _animCulled = true;
            anim->SetEnabled(false);
        }
        return;
    }
    if (_culled) {
        _culled = false;
        if (CanBeSwitchedOn()) SetEnabled(true);
    }
    if (_animCulled) {
        _animCulled = false;
        if (anim) anim->SetEnabled(true);
    }
}

void CullableMonobehaviour::OnBecameVisible() {
    if (!ManagedByCullingGroup) ChangeState(true);
}

void CullableMonobehaviour::OnBecameInvisible() {
    if (!ManagedByCullingGroup) ChangeState(false);
}
