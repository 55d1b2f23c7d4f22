#pragma once
// Content files by resource name. Names are relative to the content root
// ("scenes/MainMenu.json", "levels/Level2.tmj"); absolute paths and ".."
// components are refused, so content can never name a file outside it.

#include <optional>
#include <string>

#include "engine/base/Result.hpp"

namespace engine {

struct Resources {
    /// The content root: set explicitly, else $GLOOMVAULT_CONTENT, else the
    /// source tree's content/ folder.
    static const std::string& Root();
    static void SetRoot(std::string root);

    /// True when `name` is a safe relative resource name.
    static bool IsSafeName(const std::string& name);
    /// Full path of a resource, or why the name is refused.
    static Result<std::string> Resolve(const std::string& name);
    static bool Exists(const std::string& name);
    /// Reads a whole resource file, or an error naming the path.
    static Result<std::string> ReadText(const std::string& name);
    /// Reads any file path (used for tools that take a path on the command line).
    static Result<std::string> ReadFile(const std::string& path);
};

}  // namespace engine
