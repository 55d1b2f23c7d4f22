#pragma once
// SaveData as JSON, for savetool and the tests: an object with sorted keys,
// floats as decimal numbers (the shortest text that reads back to the same
// float; non-finite floats as the strings "NaN", "Infinity", "-Infinity"),
// arrays as lists and none as null.

#include <string>
#include <string_view>

#include "engine/base/Result.hpp"
#include "world/saveload/SaveData.hpp"

namespace Hob::SaveLoadSystem {

/// indent < 0 writes one line.
std::string SaveDataToJson(const SaveData& data, int indent = 2);

/// Reads the JSON form back. Every member must be present with the right type;
/// unknown members are refused. An error is placed at the path of the bad
/// member ("perLevelSaveDataDictionary.Level2.litTorches[3]").
engine::Result<SaveData> SaveDataFromJson(std::string_view text);

}  // namespace Hob::SaveLoadSystem
