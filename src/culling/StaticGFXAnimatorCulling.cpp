/*
 * Switches the animators and sprite renderers of decorations by whether they lie near the camera's
 * view. Optimize builds animCollPairs, StartCulling runs it first if there are no pairs, and Run
 * then feeds the camera's bounds to Pass or undoes the culling through RestoreAll. Two sets of
 * marks, indexed like the pairs, keep animator and renderer apart, so each is restored only if it
 * was culled itself.
 */
#include "culling/StaticGFXAnimatorCulling.hpp"

#include <algorithm>

#include "engine/object/GameObject.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Reflect.hpp"

void StaticGFXAnimatorCulling::Register() {
    engine::ComponentRegistry::Get()
        .Register<StaticGFXAnimatorCulling>("StaticGFXAnimatorCulling")
        .Field("ignoreThisObjects", &StaticGFXAnimatorCulling::ignoreThisObjects)
        .Field("dontDisableAnimator", &StaticGFXAnimatorCulling::dontDisableAnimator)
        .Field("animators", &StaticGFXAnimatorCulling::animators);
}

void StaticGFXAnimatorCulling::Optimize() {
    auto ignored = [this](const engine::GameObject* go) {
        for (auto& h : ignoreThisObjects)
            if (h.Get() == go) return true;
        return false;
    };
    // A list that is already filled is used as it stands; the search and the ignore list apply
    // only to an empty one.
    if (animators.empty()) {
        std::vector<engine::Animator*> found;
        gameObject()->GetComponentsInChildren(found, true);
        for (engine::Animator* a : found) {
            engine::Transform* parent = a->transform().parent();
            // An ignored object excludes its own animator and those of its direct children, but
            // not those of deeper descendants.
            if (ignored(a->gameObject()) || (parent && ignored(parent->gameObject()))) continue;
            animators.emplace_back(a);
        }
    }
    animCollPairs.clear();
    for (auto& h : animators) {
        engine::Animator* a = h.Get();
        if (!a) continue;
        CullableStaticAnimatorObjData d;
        d.animator = a;
        if (auto* sr = a->GetComponent<engine::SpriteRenderer>()) {
            d.renderer = sr;
            // The bounds are taken once here, and Pass doesn't follow an object that moves later.
            d.objBounds = engine::Bounds(sr->transform().position(), {sr->size().x, sr->size().y, 0.f});
        } else {
            // With no sprite to measure, the object counts as a point at its position.
            d.objBounds = engine::Bounds(a->transform().position(), {});
        }
        animCollPairs.push_back(d);
    }
}

void StaticGFXAnimatorCulling::StartCulling() {
    if (animCollPairs.empty()) Optimize();
    PollingCuller::StartCulling();
}

void StaticGFXAnimatorCulling::Pass(const engine::Bounds& camera) {
    _animMarks.Resize(animCollPairs.size());
    _rendererMarks.Resize(animCollPairs.size());
    for (size_t i = 0; i < animCollPairs.size(); ++i) {
        CullableStaticAnimatorObjData& d = animCollPairs[i];
        engine::Animator* a = d.animator.Get();
        if (!a) continue;
        const bool near = IsCloseToCameraBounds(d.objBounds, camera);
        // The flag picks what is culled: the animator's enabled state, or just its playback.
        if (!dontDisableAnimator) {
            if (int set = _animMarks.Decide(i, a->enabled(), near); set >= 0) a->SetEnabled(set == 1);
        } else if (int set = _animMarks.Decide(i, a->isPlaying(), near); set >= 0) {
            if (set == 1) a->StartPlayback();
            else a->StopPlayback();
        }
        if (engine::SpriteRenderer* r = d.renderer.Get())
            if (int set = _rendererMarks.Decide(i, r->enabled(), near); set >= 0) r->SetEnabled(set == 1);
    }
}

void StaticGFXAnimatorCulling::RestoreAll() {
    for (size_t i = 0; i < animCollPairs.size(); ++i) {
        CullableStaticAnimatorObjData& d = animCollPairs[i];
        if (_animMarks.Marked(i)) {
            // The mark is cleared even if the animator no longer exists.
            _animMarks.Clear(i);
            if (engine::Animator* a = d.animator.Get()) {
                if (dontDisableAnimator) a->StartPlayback();
                else a->SetEnabled(true);
            }
        }
        if (_rendererMarks.Marked(i)) {
            _rendererMarks.Clear(i);
            if (engine::SpriteRenderer* r = d.renderer.Get()) r->SetEnabled(true);
        }
    }
}

engine::Routine StaticGFXAnimatorCulling::Run() {
    while (true) {
        if (!cull) RestoreAll();
        else if (CameraBounds(kGrow, cameraBounds)) Pass(cameraBounds);
        co_await engine::WaitForSeconds{kPeriod};
    }
}
