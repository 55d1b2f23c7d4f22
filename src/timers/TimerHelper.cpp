#include "timers/TimerHelper.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"

TimerHelper* TimerHelper::Instance() {
    static engine::Handle<TimerHelper> cached;
    if (TimerHelper* h = cached.Get()) return h;
    engine::World* world = engine::World::Current();
    if (!world) return nullptr;
    TimerHelper* h = world->FindObjectOfType<TimerHelper>(true);
    if (!h) {
        engine::GameObject* go = engine::GameObject::Create("TimerHelper");
        // Persistent: it should show the counts across scene loads.
        engine::DontDestroyOnLoad(go);
        h = go->AddComponent<TimerHelper>();
    }
    cached = h;
    return h;
}
