#pragma once
// Replacing a file so that a crash at any moment leaves either the old or
// the new content, never a mix.

#include <filesystem>
#include <string>
#include <string_view>

#include "engine/base/Result.hpp"

namespace engine {

/// Writes `content` to "<path>.tmp", syncs it to disk, renames it over
/// `path` and syncs the folder so the rename itself is durable. Creates the
/// folder when missing. On failure the error names the step and the path;
/// the file at `path` is then unchanged.
Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view content);

/// Reads a whole file, or says why it cannot be read.
Result<std::string> ReadWholeFile(const std::filesystem::path& path);

}  // namespace engine
