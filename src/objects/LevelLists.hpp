#pragma once
// The level-entity lists of the LevelScript in a level object's scene. Lists
// that a Tiled level cannot author (the chasing fireballs, the fire tiles)
// are filled by the objects themselves at creation, which comes before the
// loader hands the lists to the registry.

#include <algorithm>
#include <vector>

#include "core/frame/LevelEntities.hpp"
#include "engine/object/Component.hpp"

/// The lists of the level that holds `c`, or none (an object outside a level).
LevelEntities* LevelListsOf(const engine::Component& c);

/// Appends `c` to `list` unless the content listed it already.
template <class T>
void JoinLevelList(std::vector<engine::Handle<T>>& list, T* c) {
    if (std::none_of(list.begin(), list.end(), [c](const engine::Handle<T>& h) { return h.Get() == c; }))
        list.emplace_back(c);
}
