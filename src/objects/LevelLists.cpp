/*
 * Finds a level's lists by going from a component to its scene and searching under each root
 * object; the first LevelScript found wins, and a missing object, scene or script gives null.
 */
#include "objects/LevelLists.hpp"

#include "core/frame/LevelScript.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Scene.hpp"

LevelEntities* LevelListsOf(const engine::Component& c) {
    engine::GameObject* go = c.gameObject();
    engine::Scene* s = go ? go->scene() : nullptr;
    if (!s) return nullptr;
    for (engine::GameObject* r : s->rootObjects())
        if (LevelScript* ls = r->GetComponentInChildren<LevelScript>(true)) return &ls->levelEntities;
    return nullptr;
}
