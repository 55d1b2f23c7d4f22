#pragma once
// Layer masks from the names content writes ("Solid", "1wayTile" ...), on
// top of the named layer table (engine/object/Layers.hpp). Unlike
// Layers::GetMask, an unknown name is an error the caller can report.

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

/// The mask of `names`; false (with `error` naming the unknown layer) when a
/// name is not in the table.
bool LayerMaskFromNames(const std::vector<std::string>& names, uint32_t& mask, std::string& error);

/// Parses "Solid, MovingPlatform" or "Solid|OneWay" into a mask.
bool LayerMaskFromText(const std::string& text, uint32_t& mask, std::string& error);

}  // namespace engine
