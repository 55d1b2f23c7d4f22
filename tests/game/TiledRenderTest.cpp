// Tiled itself opens the game's maps: its map renderer (tmxrasterizer, from
// Debian's "tiled" package) draws every level to a PNG, finding the tileset
// and its picture and complaining of nothing. Tiled draws a tile whose
// picture it cannot find as a grey cell crossed in red and says nothing, so
// each tile layer is drawn alone and every cell compared with its tile's
// cell of the tileset picture. Skipped where Tiled is not installed (the
// package is large and the build does not need it).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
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

const fs::path kLevels = fs::path(GV_SOURCE_DIR) / "content" / "levels";
constexpr const char* kMaps[] = {"Level2", "Level3", "Level4", "Level5", "Level6", "Level7"};

/// Runs tmxrasterizer; answers what it printed (empty when it failed to run).
std::string Rasterize(const std::string& tool, const std::string& args, const fs::path& log, int& status) {
    // Without a display Qt draws offscreen.
    const std::string cmd = "QT_QPA_PLATFORM=offscreen '" + tool + "' " + args + " > '" + log.string() + "' 2>&1";
    status = std::system(cmd.c_str());
    std::ifstream in(log);
    std::stringstream said;
    said << in.rdbuf();
    return said.str();
}

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Picture = std::unique_ptr<SDL_Surface, SurfaceFree>;

Picture LoadRgba(const fs::path& png) {
    Picture raw(IMG_Load(png.c_str()));
    if (!raw) return nullptr;
    return Picture(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
}

const uint8_t* Pixel(const SDL_Surface* s, int x, int y) {
    return static_cast<const uint8_t*>(s->pixels) + static_cast<size_t>(y) * s->pitch + static_cast<size_t>(x) * 4;
}

class TiledRender : public ::testing::Test {
protected:
    void SetUp() override {
        tool = FindRasterizer();
        if (tool.empty()) GTEST_SKIP() << "tmxrasterizer (Debian package tiled) is not installed";
        out = fs::temp_directory_path() / ("gv_tmx_" + std::to_string(::getpid()));
        fs::create_directories(out);
    }
    void TearDown() override {
        if (!out.empty()) fs::remove_all(out);
    }
    std::string tool;
    fs::path out;
};

TEST_F(TiledRender, TiledDrawsEveryLevelWithItsTiles) {
    for (const char* level : kMaps) {
        SCOPED_TRACE(level);
        const fs::path map = kLevels / (std::string(level) + ".tmj");
        const fs::path png = out / (std::string(level) + ".png");
        int status = 0;
        const std::string said = Rasterize(tool, "--tilesize 8 '" + map.string() + "' '" + png.string() + "'",
                                           out / (std::string(level) + ".log"), status);
        EXPECT_EQ(status, 0) << said;
        EXPECT_EQ(said.find("rror"), std::string::npos) << said;
        EXPECT_EQ(said.find("annot"), std::string::npos) << said;
        ASSERT_TRUE(fs::exists(png)) << said;
        EXPECT_GT(fs::file_size(png), 1000u) << "an empty picture";
    }
}

// Each tile layer drawn alone at the tiles' own size: every cell that holds
// a tile shows that tile's cell of the tileset picture (a missing picture,
// a tile past its end or a wrong tile id would not).
TEST_F(TiledRender, EveryDrawnCellIsItsTileFromTheTilesetPicture) {
    const nlohmann::json tileset = nlohmann::json::parse(std::ifstream(kLevels / "tiles.tsj"));
    const int tw = tileset["tilewidth"], th = tileset["tileheight"], columns = tileset["columns"];
    const int count = tileset["tilecount"];
    Picture sheet = LoadRgba(kLevels / tileset["image"].get<std::string>());
    ASSERT_TRUE(sheet) << IMG_GetError();
    for (const char* level : kMaps) {
        SCOPED_TRACE(level);
        const fs::path map = kLevels / (std::string(level) + ".tmj");
        const nlohmann::json m = nlohmann::json::parse(std::ifstream(map));
        ASSERT_EQ(m["tilewidth"], tw);
        ASSERT_EQ(m["tileheight"], th);
        int layers = 0, total = 0;
        for (const auto& layer : m["layers"]) {
            if (layer["type"] != "tilelayer" || !layer.value("visible", true)) continue;
            const std::string name = layer["name"];
            SCOPED_TRACE(name);
            ++layers;
            const fs::path png = out / (std::string(level) + "_" + name + ".png");
            int status = 0;
            const std::string said = Rasterize(
                tool,
                "--scale 1 --no-smoothing --show-layer '" + name + "' '" + map.string() + "' '" + png.string() + "'",
                out / (std::string(level) + "_" + name + ".log"), status);
            ASSERT_EQ(status, 0) << said;
            Picture drawn = LoadRgba(png);
            ASSERT_TRUE(drawn) << IMG_GetError() << "\n" << said;
            const int w = layer["width"], h = layer["height"];
            ASSERT_EQ(drawn->w, w * tw);
            ASSERT_EQ(drawn->h, h * th);
            int cells = 0, wrong = 0;
            std::string first;
            for (int row = 0; row < h; ++row)
                for (int col = 0; col < w; ++col) {
                    const uint32_t gid = layer["data"][static_cast<size_t>(row) * w + col];
                    if (gid == 0) continue;
                    ++cells;
                    ASSERT_EQ(gid & 0xF0000000u, 0u) << "the check compares tiles as drawn, unflipped";
                    const int id = static_cast<int>(gid) - 1;  // the one tileset's first gid is 1
                    ASSERT_LT(id, count) << "cell (" << col << ", " << row << ") names no tile of the tileset";
                    const int sx = (id % columns) * tw, sy = (id / columns) * th;
                    int differ = 0;
                    for (int y = 0; y < th; ++y)
                        for (int x = 0; x < tw; ++x) {
                            const uint8_t* want = Pixel(sheet.get(), sx + x, sy + y);
                            if (want[3] != 255) continue;  // blended edges may round either way
                            const uint8_t* have = Pixel(drawn.get(), col * tw + x, row * th + y);
                            for (int c = 0; c < 4; ++c) differ += std::abs(int(want[c]) - int(have[c])) > 6;
                        }
                    if (differ > 0 && wrong++ == 0)
                        first = "cell (" + std::to_string(col) + ", " + std::to_string(row) + ") of tile " +
                                std::to_string(id) + ": " + std::to_string(differ) + " channels differ";
                }
            total += cells;
            EXPECT_EQ(wrong, 0) << wrong << " of " << cells << " cells are not their tile; the first: " << first;
        }
        EXPECT_GE(layers, 3) << "background, ground and hazards at least";
        EXPECT_GT(total, m["width"].get<int>() * m["height"].get<int>()) << "a background behind the ground";
    }
}

}  // namespace
