/*
 * Ties an engine visibility query to a list of culling groups through a shared index. Start
 * settles the list, a routine waits for the camera, builds the spheres and applies a first state,
 * and later changes arrive through the query's callback. The list must keep its order and length
 * once the spheres are built, because events carry only an index.
 */
#include "culling/CullingGroupManager.hpp"

#include "camera/CameraController.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Scene.hpp"
#include "engine/render/Camera.hpp"
#include "engine/scene/Reflect.hpp"

namespace {
// Null while any link is missing; the start-up polls it each frame.
engine::Camera* GameCamera() {
    GameManager* gm = GameManager::Existing();
    CameraController* cc = gm ? gm->CameraController.Get() : nullptr;
    return cc ? cc->Camera() : nullptr;
}
}  // namespace

void CullingGroupManager::Register() {
    engine::ComponentRegistry::Get()
        .Register<CullingGroupManager>("CullingGroupManager")
        .Field("HobCullingGroups", &CullingGroupManager::HobCullingGroups);
}

void CullingGroupManager::Start() {
    if (HobCullingGroups.empty())
        if (engine::Scene* s = gameObject()->scene()) {
            std::vector<HobCullingGroup*> found;
            for (engine::GameObject* root : s->rootObjects()) root->GetComponentsInChildren(found, true);
            for (HobCullingGroup* g : found) HobCullingGroups.emplace_back(g);
        }
    // Runs after the list is filled, since the routine sizes its spheres from it.
    StartCoroutine(StartUp());
}

// Null for an index outside the list as well as for a group that is gone, so callers need one
// check.
HobCullingGroup* CullingGroupManager::GroupAt(int index) const {
    if (index < 0 || index >= static_cast<int>(HobCullingGroups.size())) return nullptr;
    return HobCullingGroups[static_cast<size_t>(index)].Get();
}

engine::Routine CullingGroupManager::StartUp() {
    while (!GameCamera()) co_await engine::WaitForNextFrame{};
    _cameraTarget = GameCamera();
    _cg = std::make_unique<engine::CullingGroup>();
    _cg->SetTargetCamera(_cameraTarget.Get());
    _spheres.assign(HobCullingGroups.size(), engine::BoundingSphere{});
    // A missing group still gets an entry; leaving it out would shift the index of each later
    // group.
    for (size_t i = 0; i < HobCullingGroups.size(); ++i)
        if (HobCullingGroup* g = HobCullingGroups[i].Get())
            _spheres[i] = {g->transform().position(), g->ActivationRadius};
        else
            _spheres[i] = {{0.f, 0.f, 0.f}, 0.f};  // a missing group: its events are skipped
    _cg->SetBoundingSpheres(_spheres.data(), static_cast<int>(_spheres.size()));
    _cg->onStateChanged = [this](const engine::CullingGroupEvent& e) { StateChangedMethod(e); };
    while (_cg && !_cg->tested()) co_await engine::WaitForNextFrame{};
    // OnDestroy resets the query, so it is checked again after the wait before being used.
    if (!_cg) co_return;
    for (int i = 0; i < static_cast<int>(HobCullingGroups.size()); ++i)
        if (HobCullingGroup* g = GroupAt(i)) g->ForceChangeState(_cg->IsVisible(i));
    _ready = true;
}

// An event with neither flag set changes nothing.
void CullingGroupManager::StateChangedMethod(const engine::CullingGroupEvent& evt) {
    HobCullingGroup* g = GroupAt(evt.index);
    if (!g) return;
    if (evt.hasBecomeVisible) g->ForceChangeState(true);
    else if (evt.hasBecomeInvisible) g->ForceChangeState(false);
}

void CullingGroupManager::OnDestroy() {
    if (_cg) {
        // The callback captures this, so it is detached before the query is disposed of.
        _cg->onStateChanged = nullptr;
        _cg->Dispose();
        _cg.reset();
    }
    _ready = false;
}
