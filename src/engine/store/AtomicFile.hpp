#pragma once
// Replacing a file so that a crash at any moment leaves either the old or
// the new content, never a mix.

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

/// Writes `content` to "<path>.tmp", syncs it to disk, renames it over
/// `path` and syncs the folder so the rename itself is durable. Creates the
/// folder when missing. On failure answers false with `error` naming the
/// step and the path; the file at `path` is then unchanged.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content, std::string& error);

/// Reads a whole file. False with `error` set when it cannot be read.
bool ReadWholeFile(const std::filesystem::path& path, std::string& content, std::string& error);

}  // namespace engine
