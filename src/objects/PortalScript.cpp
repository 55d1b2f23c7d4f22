/*
 * Checks a portal's destination, then asks the level manager to load it; the transition flag is
 * raised last, so a refused load leaves it untouched.
 */
#include "objects/PortalScript.hpp"

#include "core/frame/LevelManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

void PortalScript::Register() {
    engine::ComponentRegistry::Get()
        .Register<PortalScript>("PortalScript")
        .Field("destinationLevel", &PortalScript::destinationLevel)
        .Field("destinationSpawner", &PortalScript::destinationSpawner)
        .Field("nextTrack", &PortalScript::nextTrack);
}

bool PortalScript::DestinationExists() const {
    LevelManager* lm = LevelManager::instance();
    // A missing level manager counts as a missing destination. GotoDestLevel relies on this when
    // it uses the manager without a null check, so an override must keep it.
    if (lm && lm->LevelExists(destinationLevel)) return true;
    Log.Error("Portal \"{0}\" leads to level {1}, which is not a level of the game; it stays shut",
              gameObject()->Path(), destinationLevel);
    return false;
}

bool PortalScript::GotoDestLevel() {
    if (!DestinationExists()) return false;
    LevelManager* lm = LevelManager::instance();
    if (!lm->LoadLevel(destinationLevel, false, false, destinationSpawner)) return false;
    LevelManager::InLevelTransition = true;
    return true;
}
