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
        // Made straight in the persistent scene: it shows the counts across
        // scene loads, and a timer started before any scene exists does not
        // conjure up an untitled active scene.
        engine::GameObject* go = engine::GameObject::Create("TimerHelper", world->persistentScene());
        h = go->AddComponent<TimerHelper>();
    }
    cached = h;
    return h;
}
