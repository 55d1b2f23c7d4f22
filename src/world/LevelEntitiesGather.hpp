#pragma once
// A level whose LevelScript authors no object lists (a Tiled map places its
// objects by class and links them by object references) has them gathered
// from its own objects at creation.

#include "core/frame/LevelEntities.hpp"

namespace engine {
class Scene;
}

/// True when no object list of `e` is authored (the spawners do not count).
bool HasNoObjectLists(const LevelEntities& e);

/// Fills the object lists of `e` from every object of `scene`, inactive ones
/// included, in the scene's order: each switch gives one pair per door it
/// opens (a locked, sequential or timed list by the switch's kind); plain
/// doors, zombies, chasing fireballs, torches, notes (golden ones are found
/// by the registry itself), DVDs, hidden sprites and fire tiles their lists;
/// the first pickup is the level's pickup.
void GatherLevelEntities(const engine::Scene& scene, LevelEntities& e);

/// Logs each switch none of whose doors has the switch's door id (the
/// switch's id is what the player's press reports, the doors' what is saved
/// and restored).
void LogDoorIdMismatches(const LevelEntities& e, const char* levelName);
