#pragma once
// The level designer's quick check: loads one map as the game would (reads
// it and builds its scene objects in a throwaway world) and prints a short
// summary, or the error.

#include <ostream>
#include <string>

namespace engine::tiled {

/// Prints the summary of `path` (size, each collision tile layer with its
/// grid size, tag and physics layer, object counts by class) to `out`.
/// Returns 0 when the map loads, 1 (after printing the error) when not.
/// Physics layer names not in the layer table are given free slots and
/// listed, so the check runs before the game's layer table exists.
int CheckMapMain(const std::string& path, std::ostream& out);

}  // namespace engine::tiled
