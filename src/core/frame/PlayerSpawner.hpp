#pragma once
// An entry point of a level, placed in the level's content (a map object of
// class "PlayerSpawner"). A level whose LevelScript lists no spawners takes
// every PlayerSpawner of its scene, so a level designer places spawners
// without listing them a second time.

#include "core/frame/LevelEntities.hpp"
#include "engine/object/Component.hpp"

class PlayerSpawner : public engine::Component {
public:
    int32_t PlayerSpawnerID = 0;
    engine::Vec2 CameraStartPos;  ///< hundredths of a world unit
    float playerOffsetX = 0.f;    ///< hundredths of a world unit

    /// The spawner's data, at the spawner's position.
    PlayerSpawnerData Data() const;
    static void Register();
};
