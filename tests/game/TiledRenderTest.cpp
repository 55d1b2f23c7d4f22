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

// Each tile layer drawn alone at the tiles' own size: how many of its cells
// that hold a tile show that tile's cell of the tileset picture, and the
// first that does not.
struct LayerCells {
    int cells = 0, wrong = 0;
    std::string first;
};

class CellCheck {
public:
    explicit CellCheck(const fs::path& tsj) {
        const nlohmann::json ts = nlohmann::json::parse(std::ifstream(tsj));
        tw = ts["tilewidth"], th = ts["tileheight"], columns = ts["columns"], count = ts["tilecount"];
        sheet = LoadRgba(tsj.parent_path() / ts["image"].get<std::string>());
    }

    /// Draws `layer` of `map` with Tiled into `png` and compares its cells.
    LayerCells Layer(const std::string& tool, const fs::path& map, const nlohmann::json& layer, const fs::path& png) {
        LayerCells r;
        const std::string name = layer["name"];
        int status = 0;
        const std::string said = Rasterize(
            tool, "--scale 1 --no-smoothing --show-layer '" + name + "' '" + map.string() + "' '" + png.string() + "'",
            fs::path(png).replace_extension(".log"), status);
        EXPECT_EQ(status, 0) << said;
        Picture drawn = LoadRgba(png);
        const int w = layer["width"], h = layer["height"];
        if (!drawn || drawn->w != w * tw || drawn->h != h * th) {
            ADD_FAILURE() << png << " is not a " << w * tw << "x" << h * th << " picture: " << said;
            return r;
        }
        for (int row = 0; row < h; ++row)
            for (int col = 0; col < w; ++col) {
                const uint32_t gid = layer["data"][static_cast<size_t>(row) * w + col];
                if (gid == 0) continue;
                ++r.cells;
                const int id = static_cast<int>(gid) - 1;  // the one tileset's first gid is 1
                std::string why;
                if (gid & 0xF0000000u)
                    why = "is flipped (the check compares tiles as drawn, unflipped)";
                else if (id >= count)
                    why = "names no tile of the tileset";
                else if (int differ = Differ(*drawn, col, row, id); differ > 0)
                    why = "of tile " + std::to_string(id) + ": " + std::to_string(differ) + " channels differ";
                if (!why.empty() && r.wrong++ == 0)
                    r.first = "cell (" + std::to_string(col) + ", " + std::to_string(row) + ") " + why;
            }
        return r;
    }

    int tw = 0, th = 0, columns = 1, count = 0;
    Picture sheet;

private:
    int Differ(const SDL_Surface& drawn, int col, int row, int id) const {
        const int sx = (id % columns) * tw, sy = (id / columns) * th;
        int differ = 0;
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x) {
                const uint8_t* want = Pixel(sheet.get(), sx + x, sy + y);
                if (want[3] != 255) continue;  // blended edges may round either way
                const uint8_t* have = Pixel(&drawn, col * tw + x, row * th + y);
                for (int c = 0; c < 4; ++c) differ += std::abs(int(want[c]) - int(have[c])) > 6;
            }
        return differ;
    }
};

// Every drawn cell of every level is its tile: a missing picture, a tile
// past the tileset's end or a wrong tile id would not be.
TEST_F(TiledRender, EveryDrawnCellIsItsTileFromTheTilesetPicture) {
    CellCheck check(kLevels / "tiles.tsj");
    ASSERT_TRUE(check.sheet) << IMG_GetError();
    for (const char* level : kMaps) {
        SCOPED_TRACE(level);
        const fs::path map = kLevels / (std::string(level) + ".tmj");
        const nlohmann::json m = nlohmann::json::parse(std::ifstream(map));
        ASSERT_EQ(m["tilewidth"], check.tw);
        ASSERT_EQ(m["tileheight"], check.th);
        int layers = 0, total = 0;
        for (const auto& layer : m["layers"]) {
            if (layer["type"] != "tilelayer" || !layer.value("visible", true)) continue;
            SCOPED_TRACE(layer["name"].get<std::string>());
            ++layers;
            const LayerCells r = check.Layer(
                tool, map, layer, out / (std::string(level) + "_" + layer["name"].get<std::string>() + ".png"));
            total += r.cells;
            EXPECT_EQ(r.wrong, 0) << r.wrong << " of " << r.cells
                                  << " cells are not their tile; the first: " << r.first;
        }
        EXPECT_GE(layers, 3) << "background, ground and hazards at least";
        EXPECT_GT(total, m["width"].get<int>() * m["height"].get<int>()) << "a background behind the ground";
    }
}

// The comparison sees what Tiled draws without the picture (it says nothing
// and draws a grey cell crossed in red): a copy of a level beside its
// tileset, the picture left out.
TEST_F(TiledRender, ACopyWithoutTheTilesetPictureIsFound) {
    CellCheck check(kLevels / "tiles.tsj");
    ASSERT_TRUE(check.sheet) << IMG_GetError();
    const fs::path copy = out / "nopicture";
    fs::create_directories(copy);
    fs::copy_file(kLevels / "Level2.tmj", copy / "Level2.tmj");
    fs::copy_file(kLevels / "tiles.tsj", copy / "tiles.tsj");
    const nlohmann::json m = nlohmann::json::parse(std::ifstream(copy / "Level2.tmj"));
    for (const auto& layer : m["layers"])
        if (layer["name"] == "Ground") {
            const LayerCells r = check.Layer(tool, copy / "Level2.tmj", layer, out / "nopicture_Ground.png");
            EXPECT_GT(r.cells, 100);
            EXPECT_EQ(r.wrong, r.cells) << "every cell drawn without its picture";
            return;
        }
    FAIL() << "Level2 has no Ground layer";
}

}  // namespace
