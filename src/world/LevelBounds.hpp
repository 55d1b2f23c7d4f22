#pragma once
// The extent of the running level: the union of its tile grids (every
// TilemapCollider2D in the world), in world units. The restore checks saved
// positions against it and the player dies below it.

#include <optional>

#include "engine/math/Vector.hpp"

namespace LevelBounds {

/// How far outside the tiles a position still counts as in the level
/// (units): a character may jump above the top row or stand past an edge.
inline constexpr float kMargin = 10.f;

/// The tiles' extent, or none when the world holds no tile grid.
std::optional<engine::Rect> Tiles();

/// `p` is finite and within the tiles' extent grown by kMargin (any finite
/// position when there are no tiles).
bool Contains(engine::Vec2 p);

}  // namespace LevelBounds
