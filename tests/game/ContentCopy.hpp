#pragma once
// The whole game, headless, over a copy of its content in which fixture
// levels stand in place of the game's own: what the level tests play.

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "common/FixtureFile.hpp"
#include "game/GameApp.hpp"

namespace gvtest {

/// Copies the game's content into `dir`/content and puts each fixture level
/// (a file, or every file of a folder, under tests/fixtures) into its levels.
inline void CopyContentWithLevels(const std::filesystem::path& dir, std::initializer_list<const char*> fixtures) {
    namespace fs = std::filesystem;
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(GV_SOURCE_DIR) / "content", dir / "content", fs::copy_options::recursive);
    auto place = [&](const fs::path& level) {
        fs::copy_file(level, dir / "content" / "levels" / level.filename(), fs::copy_options::overwrite_existing);
    };
    for (const char* f : fixtures) {
        const fs::path p = FixturePath(f);
        if (fs::is_directory(p))
            for (const auto& e : fs::directory_iterator(p)) place(e.path());
        else
            place(p);
    }
}

/// Headless options over that copy: its data folder, its content, the state dump.
inline GameOptions ContentCopyOptions(const std::filesystem::path& dir) {
    GameOptions opts;
    opts.headless = true;
    opts.dataDir = (dir / "data").string();
    opts.contentDir = (dir / "content").string();
    opts.dumpState = true;
    return opts;
}

/// The game's log file of a run over that copy.
inline std::string GameLog(const std::filesystem::path& dir) {
    std::ifstream in(dir / "data" / "gloomvault.log");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

/// Whether the state dump lists `scene` among the loaded scenes.
inline bool SceneLoaded(const nlohmann::json& dump, const std::string& scene) {
    for (const auto& s : dump["scenes"])
        if (s == scene) return true;
    return false;
}

}  // namespace gvtest
