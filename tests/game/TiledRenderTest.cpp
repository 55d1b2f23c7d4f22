// Tiled itself opens the game's maps: its map renderer (tmxrasterizer, from
// Debian's "tiled" package) draws every level to a PNG, finding the tileset
// and its picture and complaining of nothing. Skipped where Tiled is not
// installed (the package is large and the build does not need it).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string FindRasterizer() {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "");
    std::string d;
    while (std::getline(dirs, d, ':')) {
        const fs::path p = fs::path(d) / "tmxrasterizer";
        if (!d.empty() && ::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

TEST(TiledRender, TiledDrawsEveryLevelWithItsTiles) {
    const std::string tool = FindRasterizer();
    if (tool.empty()) GTEST_SKIP() << "tmxrasterizer (Debian package tiled) is not installed";
    const fs::path out = fs::temp_directory_path() / ("gv_tmx_" + std::to_string(::getpid()));
    fs::create_directories(out);
    for (const char* level : {"Level2", "Level3", "Level4", "Level5", "Level6", "Level7"}) {
        SCOPED_TRACE(level);
        const fs::path map = fs::path(GV_SOURCE_DIR) / "content" / "levels" / (std::string(level) + ".tmj");
        const fs::path png = out / (std::string(level) + ".png");
        const fs::path log = out / (std::string(level) + ".log");
        // Without a display Qt draws offscreen.
        const std::string cmd = "QT_QPA_PLATFORM=offscreen '" + tool + "' --tilesize 8 '" + map.string() + "' '" +
                                png.string() + "' > '" + log.string() + "' 2>&1";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(log);
        std::stringstream said;
        said << in.rdbuf();
        EXPECT_EQ(said.str().find("rror"), std::string::npos) << said.str();
        EXPECT_EQ(said.str().find("annot"), std::string::npos) << said.str();
        ASSERT_TRUE(fs::exists(png)) << said.str();
        EXPECT_GT(fs::file_size(png), 1000u) << "an empty picture";
    }
    fs::remove_all(out);
}

}  // namespace
