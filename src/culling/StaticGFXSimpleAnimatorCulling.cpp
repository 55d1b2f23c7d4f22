/*
 * Stops decoration animators that are far from the player and spreads the work over frames.
 * Optimize fills animCollPairs, StartCulling runs it first if there are no pairs, and Run walks
 * the pairs in batches, calling Check on each. _marks remembers by pair index what was stopped, so
 * RestoreAll can undo just that.
 */
#include "culling/StaticGFXSimpleAnimatorCulling.hpp"

#include "culling/SimpleAnimator.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Scene.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Reflect.hpp"

void StaticGFXSimpleAnimatorCulling::Register() {
    engine::ComponentRegistry::Get()
        .Register<StaticGFXSimpleAnimatorCulling>("StaticGFXSimpleAnimatorCulling")
        .Field("ignoreThisObjects", &StaticGFXSimpleAnimatorCulling::ignoreThisObjects)
        .Field("animators", &StaticGFXSimpleAnimatorCulling::animators);
}

void StaticGFXSimpleAnimatorCulling::Optimize() {
    if (animators.empty()) {
        std::vector<SimpleAnimator*> found;
        gameObject()->GetComponentsInChildren(found, true);
        // The whole scene is searched only if nothing lies below the culler.
        if (found.empty())
            if (engine::Scene* s = gameObject()->scene())
                for (engine::GameObject* root : s->rootObjects()) root->GetComponentsInChildren(found, true);
        for (SimpleAnimator* a : found) {
            bool ignored = false;
            for (auto& h : ignoreThisObjects) ignored = ignored || h.Get() == a->gameObject();
            if (!ignored) animators.emplace_back(a);
        }
    }
    animCollPairs.clear();
    for (auto& h : animators) {
        SimpleAnimator* a = h.Get();
        if (!a) continue;
        CullableStaticObjData d;
        d.animator = a;
        if (auto* sr = a->GetComponent<engine::SpriteRenderer>()) {
            d.renderer = sr;
            d.objBounds = engine::Bounds(sr->transform().position(), {sr->size().x, sr->size().y, 0.f});
        }
        animCollPairs.push_back(d);
    }
}

void StaticGFXSimpleAnimatorCulling::StartCulling() {
    if (animCollPairs.empty()) Optimize();
    PollingCuller::StartCulling();
}

void StaticGFXSimpleAnimatorCulling::Check(size_t i, engine::Vec3 p) {
    _marks.Resize(animCollPairs.size());
    SimpleAnimator* a = animCollPairs[i].animator.Get();
    if (!a) return;
    const engine::Vec3 d = a->transform().position() - p;
    // Comparing squares avoids a root. The limit is 49: an animator at offset (3, 4, 0) gives 25
    // and counts as near, while one exactly 7 units away gives 49 and counts as far.
    const bool near = d.x * d.x + d.y * d.y + d.z * d.z < kDistance * kDistance;
    if (int set = _marks.Decide(i, a->enabled(), near); set >= 0) a->SetEnabled(set == 1);
}

void StaticGFXSimpleAnimatorCulling::RestoreAll() {
    if (!_marks.any()) return;
    for (size_t i = 0; i < animCollPairs.size(); ++i)
        if (_marks.Marked(i)) {
            _marks.Clear(i);
            if (SimpleAnimator* a = animCollPairs[i].animator.Get()) a->SetEnabled(true);
        }
}

engine::Routine StaticGFXSimpleAnimatorCulling::Run() {
    engine::Bounds unused;
    while (true) {
        engine::Vec3 p;
        // The camera's bounds are asked for only to learn whether they are available; the
        // rectangle itself isn't used.
        if (!cull || !CameraBounds(0.f, unused) || !PlayerPosition(p)) {
            RestoreAll();
            _passFrame = 0;
            co_await engine::WaitForNextFrame{};
            continue;
        }
        _passFrame = 0;
        const size_t n = animCollPairs.size();
        // The list can change while the loop is suspended: n keeps pairs added meanwhile out of
        // this pass, and the second test ends it if the list has shrunk.
        for (size_t i = 0; i < n && i < animCollPairs.size(); ++i) {
            Check(i, p);
            // With 120 pairs the yields come after indices 0, 50 and 100 and once at the end, so
            // passFrame() reaches 4.
            if (i % kBatch == 0) {
                ++_passFrame;
                co_await engine::WaitForNextFrame{};
            }
        }
        ++_passFrame;
        co_await engine::WaitForNextFrame{};
    }
}
