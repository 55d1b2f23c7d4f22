/*
 * Activates and deactivates tilemap blocks by whether their boxes lie near the camera's view.
 * StartCulling records the boxes in _bounds, and Run then hands the camera's bounds to Pass on a
 * timer. _colliders, _bounds and _marks share one index, so the list must keep its order while
 * culling runs.
 */
#include "culling/TilemapCuller.hpp"

#include <cmath>

#include "core/frame/GameManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/scene/Reflect.hpp"
#include "player/PlayerController.hpp"

void TilemapCuller::Register() {
    engine::ComponentRegistry::Get()
        .Register<TilemapCuller>("TilemapCuller")
        .Field("_colliders", &TilemapCuller::_colliders);
}

namespace {
/// The box in world units from its transform (the physics shapes of an
/// inactive block are not kept up to date).
engine::Bounds BoxBounds(const engine::BoxCollider2D& c) {
    const engine::Vec3 sc = c.transform().lossyScale();
    const engine::Vec3 p = c.transform().position();
    // For example, position x 10, offset 1 and scale 2 put the centre at 12. A size of 3 under
    // scale -2 still gives width 6, because fabs removes the mirroring.
    const engine::Vec3 centre{p.x + c.offset.x * sc.x, p.y + c.offset.y * sc.y, 0.f};
    return engine::Bounds(centre, {std::fabs(c.size.x * sc.x), std::fabs(c.size.y * sc.y), 0.f});
}
}  // namespace

void TilemapCuller::StartCulling() {
    GameManager* gm = GameManager::Existing();
    if (::PlayerController* p = gm ? gm->PlayerController.Get() : nullptr)
        _playerCollider = p->GetComponent<engine::BoxCollider2D>();
    _bounds.resize(_colliders.size());
    // A block this culler has switched off keeps the bounds recorded earlier.
    for (size_t i = 0; i < _colliders.size(); ++i)
        if (engine::BoxCollider2D* c = _colliders[i].Get(); c && !_marks.Marked(i)) _bounds[i] = BoxBounds(*c);
    PollingCuller::StartCulling();
}

void TilemapCuller::Pass(const engine::Bounds& camera) {
    _marks.Resize(_colliders.size());
    // Colliders added after StartCulling have no bounds yet and are skipped.
    for (size_t i = 0; i < _colliders.size() && i < _bounds.size(); ++i) {
        engine::BoxCollider2D* c = _colliders[i].Get();
        if (!c) continue;
        engine::GameObject* go = c->gameObject();
        const bool near = IsNearCameraBounds(_bounds[i], camera);
        if (int set = _marks.Decide(i, go->activeSelf(), near); set >= 0) go->SetActive(set == 1);
    }
}

void TilemapCuller::RestoreAll() {
    if (!_marks.any()) return;
    for (size_t i = 0; i < _colliders.size(); ++i)
        if (_marks.Marked(i)) {
            _marks.Clear(i);
            if (engine::BoxCollider2D* c = _colliders[i].Get()) c->gameObject()->SetActive(true);
        }
}

engine::Routine TilemapCuller::Run() {
    while (true) {
        // Without camera bounds no pass runs and the blocks stay as they were.
        if (CameraBounds(kGrow, cameraBounds)) Pass(cameraBounds);
        co_await engine::WaitForSeconds{kPeriod};
    }
}
