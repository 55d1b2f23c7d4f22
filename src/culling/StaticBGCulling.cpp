/*
 * Switches background objects on and off by their distance to the player. Run wakes on a timer and
 * calls Pass or, while cull is off, RestoreAll; both share _marks, which is indexed like
 * cullableObjs.
 */
#include "culling/StaticBGCulling.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

void StaticBGCulling::Register() {
    engine::ComponentRegistry::Get()
        .Register<StaticBGCulling>("StaticBGCulling")
        .Field("cullableObjs", &StaticBGCulling::cullableObjs);
}

void StaticBGCulling::Pass(engine::Vec3 player) {
    _marks.Resize(cullableObjs.size());
    for (size_t i = 0; i < cullableObjs.size(); ++i) {
        engine::GameObject* go = cullableObjs[i].Get();
        if (!go) continue;
        const bool near = engine::Vec3::Distance(go->transform().position(), player) < kDistance;
        // A negative answer leaves the object as it is, 1 activates it and 0 deactivates it.
        if (int set = _marks.Decide(i, go->activeSelf(), near); set >= 0) go->SetActive(set == 1);
    }
}

void StaticBGCulling::RestoreAll() {
    if (!_marks.any()) return;
    for (size_t i = 0; i < cullableObjs.size(); ++i)
        if (_marks.Marked(i)) {
            _marks.Clear(i);
            if (engine::GameObject* go = cullableObjs[i].Get()) go->SetActive(true);
        }
}

engine::Routine StaticBGCulling::Run() {
    co_await engine::WaitForSeconds{kFirstWait};
    while (true) {
        engine::Vec3 p;
        // With culling on but no player position, nothing is switched and the objects keep their
        // last state.
        if (!cull) RestoreAll();
        else if (PlayerPosition(p)) Pass(p);
        co_await engine::WaitForSeconds{kPeriod};
    }
}
