#pragma once
// Where the game keeps its settings file and its log.
//
// In order: the folder given on the command line (--data-dir), else the
// environment variable GLOOMVAULT_DATA_DIR, else $XDG_DATA_HOME/gloomvault,
// else ~/.local/share/gloomvault (the XDG base-directory default). Empty
// values count as unset; a relative XDG_DATA_HOME is ignored, as the XDG
// convention asks.

#include <filesystem>
#include <string>

namespace engine {

inline constexpr const char* kDataDirEnvVar = "GLOOMVAULT_DATA_DIR";
inline constexpr const char* kDataDirAppName = "gloomvault";

struct DataDirectorySources {
    std::filesystem::path explicitDir;  ///< --data-dir, empty when not given
    std::string dataDirEnv;             ///< GLOOMVAULT_DATA_DIR
    std::string xdgDataHome;            ///< XDG_DATA_HOME
    std::string home;                   ///< HOME (or the user's home from the password database)
};

/// Picks the folder from the given sources. With none at all (no home
/// either) it answers "gloomvault-data" in the working folder.
std::filesystem::path ResolveDataDirectory(const DataDirectorySources& sources);

/// The same, reading the environment of this process.
std::filesystem::path ResolveDataDirectory(const std::filesystem::path& explicitDir = {});

}  // namespace engine
