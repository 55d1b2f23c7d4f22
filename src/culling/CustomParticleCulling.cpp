/*
 * A coroutine waits until the game camera exists, then builds a one-sphere visibility query on it.
 * The query's first test result and its later state events both end in SetSeen, which pauses or
 * replays the target effect. The mark kept there remembers that the pause came from culling.
 * Destruction unhooks the callback and then drops the query.
 */
#include "culling/CustomParticleCulling.hpp"

#include "camera/CameraController.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/scene/Reflect.hpp"

void CustomParticleCulling::Register() {
    engine::ComponentRegistry::Get()
        .Register<CustomParticleCulling>("CustomParticleCulling")
        .Field("cullingRadius", &CustomParticleCulling::cullingRadius)
        .Field("target", &CustomParticleCulling::target);
}

void CustomParticleCulling::Start() { StartCoroutine(StartUp()); }

engine::Routine CustomParticleCulling::StartUp() {
    auto camera = [] {
        GameManager* gm = GameManager::Existing();
        CameraController* cc = gm ? gm->CameraController.Get() : nullptr;
        return cc ? cc->Camera() : nullptr;
    };
    while (!camera()) co_await engine::WaitForNextFrame{};
    _cg = std::make_unique<engine::CullingGroup>();
    _cg->SetTargetCamera(camera());
    // The sphere is filled once, so it keeps the position and radius the object had at this
    // moment.
    _sphere = {transform().position(), cullingRadius};
    _cg->SetBoundingSpheres(&_sphere, 1);
    _cg->onStateChanged = [this](const engine::CullingGroupEvent& e) { OnStateChanged(e); };
    while (_cg && !_cg->tested()) co_await engine::WaitForNextFrame{};
    // The pointer is tested again because OnDestroy resets it, which also ends the wait above.
    if (_cg && !_cg->IsVisible(0)) SetSeen(false);  // it starts off-screen
}

void CustomParticleCulling::OnStateChanged(const engine::CullingGroupEvent& e) {
    if (e.hasBecomeVisible) SetSeen(true);
    else if (e.hasBecomeInvisible) SetSeen(false);
}

void CustomParticleCulling::SetSeen(bool seen) {
    engine::ParticleSystem* p = target.Get();
    if (!p) return;
    if (!seen) {
        if (p->isPlaying()) {
            p->Pause(true);
            _paused = true;
        }
    } else if (_paused) {
        // The mark is cleared even if the effect is no longer paused, so a pause made later by the
        // game is not mistaken for this one.
        _paused = false;
        if (p->isPaused()) p->Play(true);
    }
}

void CustomParticleCulling::OnDestroy() {
    if (_cg) {
        // The callback captures this, so it is removed before Dispose and cannot reach the
        // component during teardown.
        _cg->onStateChanged = nullptr;
        _cg->Dispose();
        _cg.reset();
    }
}
