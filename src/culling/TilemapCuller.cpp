#include "culling/TilemapCuller.hpp"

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

void TilemapCuller::StartCulling() {
    GameManager* gm = GameManager::Existing();
    if (::PlayerController* p = gm ? gm->PlayerController.Get() : nullptr)
        _playerCollider = p->GetComponent<engine::BoxCollider2D>();
    _bounds.resize(_colliders.size());
    for (size_t i = 0; i < _colliders.size(); ++i)
        if (engine::BoxCollider2D* c = _colliders[i].Get(); c && !_marks.Marked(i)) _bounds[i] = c->bounds();
    PollingCuller::StartCulling();
}

void TilemapCuller::Pass(const engine::Bounds& camera) {
    _marks.Resize(_colliders.size());
    for (size_t i = 0; i < _colliders.size() && i < _bounds.size(); ++i) {
        engine::BoxCollider2D* c = _colliders[i].Get();
        if (!c) continue;
        engine::GameObject* go = c->gameObject();
        const bool near = IsNearCameraBounds(_bounds[i], camera);
        if (int set = _marks.Decide(i, go->activeSelf(), near); set >= 0) go->SetActive(set == 1);
    }
}

void TilemapCuller::RestoreAll() {
    for (size_t i = 0; i < _colliders.size(); ++i)
        if (_marks.Marked(i)) {
            _marks.Clear(i);
            if (engine::BoxCollider2D* c = _colliders[i].Get()) c->gameObject()->SetActive(true);
        }
}

engine::Routine TilemapCuller::Run() {
    while (true) {
        if (CameraBounds(kGrow, cameraBounds)) Pass(cameraBounds);
        co_await engine::WaitForSeconds{kPeriod};
    }
}
