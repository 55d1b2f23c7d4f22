/*
 * Checks the destination, prepares the player and the music, then asks LevelManager to load the
 * level. The refusals come first, so a teleport to the current or an unknown level changes
 * nothing.
 */
#include "objects/DestinationTeleporter.hpp"

#include "audio/SoundManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "player/PlayerController.hpp"

void DestinationTeleporter::Register() {
    engine::ComponentRegistry::Get()
        .Register<DestinationTeleporter>("DestinationTeleporter")
        .Field("destinationLevel", &DestinationTeleporter::destinationLevel)
        .Field("destinationSpawner", &DestinationTeleporter::destinationSpawner)
        .Field("introClip", &DestinationTeleporter::introClip)
        .Field("loopClip", &DestinationTeleporter::loopClip);
}

bool DestinationTeleporter::TeleportToLevel() {
    LevelManager* lm = LevelManager::instance();
    if (!lm) return false;
    if (destinationLevel == LevelManager::LevelNumber(lm->currLevelName)) {
        engine::Log::Info("Cannot teleport to current level.");
        return false;
    }
    if (!lm->LevelExists(destinationLevel)) {
        Log.Error("Teleporter \"{0}\" leads to level {1}, which is not a level of the game", gameObject()->Path(),
                  destinationLevel);
        return false;
    }
    // The dash has to end before the transition is prepared. This and the music fade come before
    // the load, so they have already happened if LoadLevel answers false.
    if (PlayerController* p = PlayerController::Live()) {
        p->AfterDash();
        p->OnLevelTransition();
    }
    if (SoundManager* sm = SoundManager::Existing()) sm->FadeOutMusicTheme(introClip);
    if (!lm->LoadLevel(destinationLevel, false, false, destinationSpawner)) return false;
    // Set only after LoadLevel has accepted, so a refused load does not leave the game marked as
    // in transition.
    LevelManager::InLevelTransition = true;
    // Records the spawner used for this arrival in the quick respawn data.
    if (GameManager* gm = GameManager::Existing()) gm->currQuickRespawnerData.lastDestSpawner = destinationSpawner;
    return true;
}
