/*
 * Decides where game data lives, without creating the folder. One overload is a pure choice among
 * given sources; the other gathers those sources from the process and passes them to the first,
 * then warns when none of them was set.
 */
#include "engine/store/DataDirectory.hpp"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "engine/log/Log.hpp"

namespace engine {

std::filesystem::path ResolveDataDirectory(const DataDirectorySources& s) {
    if (!s.explicitDir.empty()) return s.explicitDir;
    if (!s.dataDirEnv.empty()) return s.dataDirEnv;
    if (!s.xdgDataHome.empty() && std::filesystem::path(s.xdgDataHome).is_absolute())
        return std::filesystem::path(s.xdgDataHome) / kDataDirAppName;
    if (!s.home.empty()) return std::filesystem::path(s.home) / ".local" / "share" / kDataDirAppName;
    return "gloomvault-data";
}

std::filesystem::path ResolveDataDirectory(const std::filesystem::path& explicitDir) {
    auto env = [](const char* name) {
        const char* v = std::getenv(name);
        // getenv returns null for an unset variable; turning that into "" makes unset and empty
        // the same case.
        return std::string(v ? v : "");
    };
    DataDirectorySources s{explicitDir, env(kDataDirEnvVar), env("XDG_DATA_HOME"), env("HOME")};
    if (s.home.empty()) {
        std::vector<char> buf(16384);
        passwd pw{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir)
            s.home = found->pw_dir;
    }
    std::filesystem::path dir = ResolveDataDirectory(s);
    if (s.explicitDir.empty() && s.dataDirEnv.empty() && s.xdgDataHome.empty() && s.home.empty())
        Log::Warning("DataDirectory: no home folder is known; keeping game data in '" + dir.string() + "'");
    return dir;
}

}  // namespace engine
