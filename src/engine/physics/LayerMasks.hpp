#pragma once
// Layer masks from the names content writes ("Solid", "1wayTile" ...), on
// top of the named layer table (engine/object/Layers.hpp). Unlike
// Layers::GetMask, an unknown name is an error the caller can report.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Result.hpp"

namespace engine {

/// The mask of `names`, or an error naming the first name not in the table.
Result<uint32_t> LayerMaskFromNames(const std::vector<std::string>& names);

/// Parses "Solid, MovingPlatform" or "Solid|OneWay" into a mask.
Result<uint32_t> LayerMaskFromText(const std::string& text);

}  // namespace engine
