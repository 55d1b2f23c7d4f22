#pragma once
// The per-level lists of persistent objects, authored on each level's
// LevelScript and copied into the world-state registry at every load. The
// element types live in the world-object folders; the game frame only
// carries the lists, so they are declared here and defined there.

#include <cstdint>
#include <vector>

#include "engine/math/Vector.hpp"
#include "engine/object/Object.hpp"

class DoorLockedBaseBehaviour;
class DoorSwitch;
class DoorBehaviour;
class ZombieBehaviour;
class AutoFireballBehaviour;
class TorchBehaviour;
class PupBaseBehaviour;
class NotesBehaviour;
class CollectibleScript;
class HideSprite;
class FireballTileId;

struct DoorLockPair {
    engine::Handle<DoorLockedBaseBehaviour> door;
    engine::Handle<DoorSwitch> doorSwitch;
};

struct PlayerSpawnerData {
    int32_t PlayerSpawnerID = 0;
    engine::Vec2 CameraStartPos;  ///< hundredths of a world unit
    float playerOffsetX = 0.f;    ///< hundredths of a world unit
    /// Where the spawner stands (the authored spawner object's position).
    engine::Vec3 position;
};

struct LevelEntities {
    std::vector<DoorLockPair> lockedDoorList;
    std::vector<DoorLockPair> seqDoorList;
    std::vector<DoorLockPair> timedDoorList;
    std::vector<engine::Handle<DoorBehaviour>> unlockedDoorList;
    std::vector<engine::Handle<ZombieBehaviour>> zombies;
    std::vector<engine::Handle<AutoFireballBehaviour>> autoFireballs;
    std::vector<engine::Handle<TorchBehaviour>> torches;
    std::vector<PlayerSpawnerData> playerSpawners;
    engine::Handle<PupBaseBehaviour> pup;
    std::vector<engine::Handle<NotesBehaviour>> notes;
    std::vector<engine::Handle<CollectibleScript>> collectibles;
    std::vector<engine::Handle<HideSprite>> invisble;
    std::vector<engine::Handle<FireballTileId>> fireballTiles;
};
