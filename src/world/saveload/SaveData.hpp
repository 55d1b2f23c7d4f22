#pragma once
// The saved game: one SaveData record with the game-wide counters and one
// PerLevelSaveData per level of the main game. Every record here is a plain
// value; the member names and their order are part of the stored form (the
// MS-NRBF encoding in SaveDataCodec.hpp writes them under these names, in this
// order), so rename or reorder nothing without changing the codec with it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

/// A 2D vector as the save stores it. Converts from a 3D position by dropping z;
/// back to 3D with z = 0.
struct SerializableV2 {
    float x = 0.0f;
    float y = 0.0f;

    /// "SerializableV2(x,y)" with the shortest text that reads back to each float.
    std::string ToString() const;

    bool operator==(const SerializableV2&) const = default;
};

/// The camera's halt state kept with a respawn point and in each level record.
struct CameraStateData {
    bool haltX = false;
    bool haltY = false;
    float fixedXPos = 0.0f;
    float fixedYPos = 0.0f;

    bool operator==(const CameraStateData&) const = default;
};

/// The last respawn point the player touched.
struct QuickRespawnerData {
    CameraStateData cameraState;
    SerializableV2 currentRespawnPos;
    /// The player's horizontal scale when the record was taken: its sign is the
    /// facing; 0 when never set.
    float playerFacingDirection = 0.0f;
    /// none when never set (a fresh record).
    std::optional<std::string> levelName;
    std::int32_t lastDestSpawner = 0;

    bool operator==(const QuickRespawnerData&) const = default;
};

/// A moving fire tile: its FireballTileId.id and its sine mover's time.
struct MovingFireballSaveData {
    std::int32_t id = 0;
    float time = 0.0f;

    bool operator==(const MovingFireballSaveData&) const = default;
};

/// An awake zombie: its enemyId and where it stands.
struct ActiveZombieSaveData {
    std::int32_t id = 0;
    SerializableV2 position;

    bool operator==(const ActiveZombieSaveData&) const = default;
};

/// An id array that is absent (none) when the registry has no list for the level.
using SaveIdArray = std::optional<std::vector<std::int32_t>>;

/// What the player changed in one level, plus the shared respawn state.
struct PerLevelSaveData {
    SaveIdArray litTorches;
    SerializableV2 playerPosition;
    SaveIdArray beatenSeqDoorIds;
    SaveIdArray beatenLockedDoorIds;
    SaveIdArray beatenZombieIds;
    SaveIdArray notesRead;
    SaveIdArray goldenNotesRead;
    SaveIdArray collectiblesCollected;
    SaveIdArray autosavesUsed;
    SaveIdArray brokenSolidTiles;
    SaveIdArray activeJumpBubbles;
    SaveIdArray beatenAutoFireballs;
    SaveIdArray activeFireballTilesId;
    std::optional<std::vector<MovingFireballSaveData>> activeFireballTilesData;
    std::optional<std::vector<ActiveZombieSaveData>> activeZombiesPos;
    SaveIdArray uncommitedDeadZombieIds;
    CameraStateData currCameraState;
    QuickRespawnerData lastQuickRespawner;

    bool operator==(const PerLevelSaveData&) const = default;
};

/// Level name ("Level2" ...) to that level's record.
using PerLevelSaveDataDictionary = std::map<std::string, PerLevelSaveData>;

/// The whole saved game. Members in the order in which they are written.
struct SaveData {
    std::optional<PerLevelSaveDataDictionary> perLevelSaveDataDictionary;
    std::int32_t deathCount = 0;
    /// Always written as 0 and never read back.
    std::uint16_t torchesLit = 0;
    float playTime = 0.0f;
    std::optional<std::string> currLevel;
    std::int32_t powerUpLevel = 0;
    std::uint16_t collectibleCount = 0;
    std::uint16_t notesShown = 0;
    bool logoShown = false;
    std::optional<std::string> currentMusicTheme;

    bool operator==(const SaveData&) const = default;
};
