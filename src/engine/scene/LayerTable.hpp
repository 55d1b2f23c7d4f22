#pragma once
// The named layer table from content ("layers.json": { "layers": { "8":
// "Solid", ... } }). Layers 0..7 keep their built-in names unless named.

#include <string>

#include "engine/base/Result.hpp"

namespace engine {

/// Reads the table from a resource, or an error naming the file and the
/// entry at fault (the table is then left as it was).
Result<void> LoadLayerTable(const std::string& resource);

}  // namespace engine
