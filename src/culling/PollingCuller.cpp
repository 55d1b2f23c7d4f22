/*
 * Runs the shared life cycle of the polling cullers and offers them tests against the camera and
 * the player. Starting first stops any earlier run, then listens for the level change and launches
 * the derived class's Run. Stopping ends the routine before RestoreAll switches the targets back
 * on.
 */
#include "culling/PollingCuller.hpp"

#include "camera/CameraController.hpp"
#include "camera/CameraExtensions.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/GameObject.hpp"
#include "player/PlayerController.hpp"

void PollingCuller::Start() { SetEnabled(false); }

void PollingCuller::StartCulling() {
    StopCulling();
    // The earlier run has already been stopped, so restarting on an inactive object leaves culling
    // off and the targets restored.
    if (!gameObject()->activeInHierarchy()) return;
    _willChange = LevelManager::OnWillChangeLevel.Connect([this] { StopCulling(); });
    _routine = StartCoroutine(Run());
}

void PollingCuller::StopCulling() {
    _willChange.Disconnect();
    if (_routine.IsRunning()) StopCoroutine(_routine);
    _routine = {};
    RestoreAll();
}

// The connected lambda captures this, so the connection must not outlive the component. Targets
// are not restored here.
void PollingCuller::OnDestroy() { _willChange.Disconnect(); }

bool PollingCuller::IsNearCameraBounds(const engine::Bounds& obj, engine::Bounds camera) {
    const engine::Vec3 size = obj.size();
    // The bounds are a copy, so the growth stays local. With a view from x −10 to 10, an object
    // spanning 13 to 37 is near because the view grows to −14 to 14; one spanning 13 to 19 is not.
    if (size.x > 20.f || size.y > 20.f) camera.Expand(8.f);
    const engine::Vec3 a0 = obj.min(), a1 = obj.max(), b0 = camera.min(), b1 = camera.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y;
}

bool PollingCuller::CameraBounds(float grow, engine::Bounds& out) {
    GameManager* gm = GameManager::Existing();
    CameraController* cc = gm ? gm->CameraController.Get() : nullptr;
    engine::Camera* cam = cc ? cc->Camera() : nullptr;
    if (!cam) return false;
    out = CameraExtensions::OrthographicBounds(*cam);
    out.Expand(grow);
    return true;
}

bool PollingCuller::PlayerPosition(engine::Vec3& out) {
    GameManager* gm = GameManager::Existing();
    ::PlayerController* p = gm ? gm->PlayerController.Get() : nullptr;
    if (!p) return false;
    out = p->transform().position();
    return true;
}
