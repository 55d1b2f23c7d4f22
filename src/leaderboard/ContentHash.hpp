#pragma once
// The digest of the content a game plays: every file under the content
// root, by relative path (sorted), size and bytes. Two runs made on content
// with the same digest play the same levels, objects and texts.

#include <filesystem>
#include <string>

#include "engine/base/Result.hpp"

namespace leaderboard {

/// SHA-256 in hexadecimal; an error names a file that cannot be read.
engine::Result<std::string> ContentHash(const std::filesystem::path& root);

/// The game's version as a run log records it.
const char* GameVersion();

}  // namespace leaderboard
