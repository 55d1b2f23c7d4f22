/*
 * Prepares a level scene as its script wakes: fills in object lists the level left empty, switches
 * the layout's content off, and boots the game if no application manager exists yet. Registration
 * exposes the authored fields, with a hand-written reader for the music theme.
 */
#include "core/frame/LevelScript.hpp"

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/PlayerSpawner.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Scene.hpp"
#include "engine/scene/Prefab.hpp"
#include "world/LevelEntitiesGather.hpp"

void LevelScript::Awake() {
    // An authored list wins: the scene is searched only when no spawner was listed, so the two
    // sources are never mixed.
    if (levelEntities.playerSpawners.empty())
        if (engine::Scene* s = gameObject()->scene()) {
            std::vector<PlayerSpawner*> found;
            for (engine::GameObject* r : s->rootObjects()) r->GetComponentsInChildren(found, true);
            for (PlayerSpawner* sp : found) levelEntities.playerSpawners.push_back(sp->Data());
        }
    if (engine::Scene* s = gameObject()->scene(); s && HasNoObjectLists(levelEntities))
        GatherLevelEntities(*s, levelEntities);
    if (engine::Scene* s = gameObject()->scene())
        if (engine::GameObject* layout = s->FindRoot("Layout")) {
            // Only direct children are switched off; the "Layout" root keeps its own state. The
            // loop walks a copy of the child list.
            std::vector<engine::Transform*> kids = layout->transform().children();
            for (engine::Transform* c : kids) c->gameObject()->SetActive(false);
        }
    // Existing() is used because a missing manager is an expected case here, and instance() would
    // log a warning.
    if (!ApplicationManager::Existing()) {
        if (applicationManagerPrefab) engine::Instantiate(applicationManagerPrefab);
        if (ApplicationManager* app = ApplicationManager::instance()) app->StartGameFromLevelScene();
    }
}

void LevelScript::Register() {
    engine::ComponentRegistry::Get()
        .Extend<LevelScript>("LevelScript")
        .Field("applicationManagerPrefab", &LevelScript::applicationManagerPrefab)
        .Field("StartCulling", &LevelScript::StartCulling)
        .Custom("levelTheme", "IntroLoopSoundData",
                [](LevelScript& ls, const engine::Value& v, engine::LoadContext&) -> engine::Result<void> {
                    // Null keeps the current theme, while any other non-object value is an error.
                    // A missing or non-string clip is skipped silently: with "intro" a string and
                    // "loop" a number, only the intro changes.
                    if (v.IsNull()) return {};
                    if (!v.IsObject()) {
                        return engine::Error{"", "expected { \"intro\": clip, \"loop\": clip }"};
                    }
                    if (const auto* i = v.Find("intro"); i && i->IsString()) ls.levelTheme.intro = i->AsString();
                    if (const auto* l = v.Find("loop"); l && l->IsString()) ls.levelTheme.loop = l->AsString();
                    return {};
                });
}
