#pragma once
// Content files by resource name. Names are relative to the content root
// ("scenes/MainMenu.json", "levels/Level2.tmj"); absolute paths and ".."
// components are refused, so content can never name a file outside it.

#include <optional>
#include <string>

namespace engine {

struct Resources {
    /// The content root: set explicitly, else $GLOOMVAULT_CONTENT, else the
    /// source tree's content/ folder.
    static const std::string& Root();
    static void SetRoot(std::string root);

    /// True when `name` is a safe relative resource name.
    static bool IsSafeName(const std::string& name);
    /// Full path of a resource, or an error text.
    static std::optional<std::string> Resolve(const std::string& name, std::string* error = nullptr);
    static bool Exists(const std::string& name);
    /// Reads a whole resource file; false with an error naming the path.
    static bool ReadText(const std::string& name, std::string& out, std::string& error);
    /// Reads any file path (used for tools that take a path on the command line).
    static bool ReadFile(const std::string& path, std::string& out, std::string& error);
};

}  // namespace engine
