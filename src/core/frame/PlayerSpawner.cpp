/*
 * Copies a placed spawner into plain data for a level's spawner list, and registers its authored
 * fields.
 */
#include "core/frame/PlayerSpawner.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

PlayerSpawnerData PlayerSpawner::Data() const {
    PlayerSpawnerData d;
    d.PlayerSpawnerID = PlayerSpawnerID;
    d.CameraStartPos = CameraStartPos;
    d.playerOffsetX = playerOffsetX;
    // Read from the transform at the moment of the call, so moving the spawner afterwards does not
    // change data already handed out.
    d.position = gameObject()->transform().position();
    return d;
}

void PlayerSpawner::Register() {
    engine::ComponentRegistry::Get()
        .Register<PlayerSpawner>("PlayerSpawner")
        .Field("PlayerSpawnerID", &PlayerSpawner::PlayerSpawnerID)
        .Field("CameraStartPos", &PlayerSpawner::CameraStartPos)
        .Field("playerOffsetX", &PlayerSpawner::playerOffsetX);
}
