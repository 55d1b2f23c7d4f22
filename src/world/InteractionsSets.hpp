#pragma once
// What the three source files of InteractionsManager share: the table of the
// registry's per-level sets, and the small lookups every part makes.
// InteractionsManager.cpp keeps the sets (pseudo-saves, commits, respawns),
// InteractionsSaveBuild.cpp builds the save record from them and
// InteractionsRestore.cpp refills them from a loaded one.

#include <array>

#include "player/PlayerController.hpp"
#include "world/InteractionsManager.hpp"

namespace interactions {

/// One per-level set of the registry.
struct RegistrySet {
    PerLevelIdSet InteractionsManager::*member;
    /// The field of PerLevelSaveData that keeps the set; none when no record does.
    SaveIdArray PerLevelSaveData::*field;
    /// A ToCommit set: a commit moves its ids into the committed set, a death
    /// empties it. A save keeps such a set only for the current level, and a
    /// restore puts it back itself, so the loops over the table skip it.
    bool waitsForCommit;
    /// False where a save writes the field from the level's objects rather
    /// than from the set (the moving fire tiles: the tiles running at save time).
    bool savedFromSet = true;
};

/// Every per-level set, once. The save's field order is the record's own
/// (PerLevelSaveData); the order here is that of the members.
inline constexpr std::array<RegistrySet, 15> kRegistrySets{{
    {&InteractionsManager::beatenLockedDoorsId, &PerLevelSaveData::beatenLockedDoorIds, false},
    {&InteractionsManager::beatenSeqDoorsId, &PerLevelSaveData::beatenSeqDoorIds, false},
    {&InteractionsManager::notesRead, &PerLevelSaveData::notesRead, false},
    {&InteractionsManager::dvdsCollected, &PerLevelSaveData::collectiblesCollected, false},
    {&InteractionsManager::torchesLit, &PerLevelSaveData::litTorches, false},
    {&InteractionsManager::brokenSolidTiles, &PerLevelSaveData::brokenSolidTiles, false},
    {&InteractionsManager::usedAutosaves, &PerLevelSaveData::autosavesUsed, false},
    {&InteractionsManager::goldenNotesRead, &PerLevelSaveData::goldenNotesRead, false},
    {&InteractionsManager::deadZombies, &PerLevelSaveData::beatenZombieIds, false},
    {&InteractionsManager::activeJumpBubbles, &PerLevelSaveData::activeJumpBubbles, false},
    {&InteractionsManager::beatenAutoFireballs, &PerLevelSaveData::beatenAutoFireballs, false},
    {&InteractionsManager::activeActiveMovingFireballs, &PerLevelSaveData::activeFireballTilesId, false, false},
    {&InteractionsManager::beatenLockedDoorsToCommit, nullptr, true},
    {&InteractionsManager::beatenSeqDoorsIdToCommit, nullptr, true},
    {&InteractionsManager::deadZombiesToCommit, &PerLevelSaveData::uncommitedDeadZombieIds, true},
}};

/// The player controller: the one the game state found, else the registered one.
PlayerController* Player();
engine::Vec3 PlayerPosition();
int32_t PlayerPupLevel();

/// The component when it and its object live and are not being destroyed.
template <class T>
T* Live(const engine::Handle<T>& h) {
    T* t = h.Get();
    return (t && !t->IsBeingDestroyed() && t->gameObject() && !t->gameObject()->IsBeingDestroyed()) ? t : nullptr;
}

inline void DestroyObjectOf(engine::Component* c) {
    if (c && c->gameObject()) engine::Destroy(c->gameObject());
}

}  // namespace interactions
