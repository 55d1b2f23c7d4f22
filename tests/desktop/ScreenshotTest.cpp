// The desktop game under Xvfb: a fixture level at a fixed spawner, drawn by
// SDL's software renderer, checked pixel by pixel against the art's colours
// at the places the camera puts the world, then again after a scripted run
// to the right.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

namespace fs = std::filesystem;

namespace {

const fs::path kContent = fs::path(GV_SOURCE_DIR) / "content";

struct Rgb {
    int r, g, b;
};

Rgb Hex(const std::string& h) {
    unsigned v = std::stoul(h.substr(1, 6), nullptr, 16);
    return {static_cast<int>(v >> 16), static_cast<int>((v >> 8) & 255), static_cast<int>(v & 255)};
}

// The fixture: one cell is 32 px (0.32 world units). Spawner 1 stands on the
// floor; a one-way plank floats above; the rest is open air.
const char* kLayout[] = {
    "w                              w",
    "w                              w",
    "w                              w",
    "w             ======           w",
    "w                              w",
    "w                              w",
    "w    1                         w",
    "################################",
    "################################",
};
constexpr int kRows = sizeof(kLayout) / sizeof(kLayout[0]);
constexpr int kCols = 32;

class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("gv_shot_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "content/levels");
        // The game's own content, with the fixture level beside its levels.
        for (const char* d : {"art", "prefabs", "scenes"}) fs::create_directory_symlink(kContent / d, root / "content" / d);
        fs::copy_file(kContent / "layers.json", root / "content/layers.json");
        fs::copy_file(kContent / "levels/tiles.tsj", root / "content/levels/tiles.tsj");
        WriteFixture(root / "content/levels/Fixture.tmj");
        std::ifstream pal(kContent / "art/00-palette.json");
        palette = nlohmann::json::parse(pal)["palette"];
    }
    void TearDown() override {
        if (!std::getenv("GV_KEEP_SHOTS")) fs::remove_all(root);
    }

    void WriteFixture(const fs::path& p) {
        nlohmann::json data = nlohmann::json::array(), oneway = nlohmann::json::array(), objects = nlohmann::json::array();
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) {
                char ch = kLayout[r][c];
                bool airAbove = r == 0 || kLayout[r - 1][c] != '#';
                data.push_back(ch == '#' ? (airAbove ? 2 : 1) : 0);  // 2: the grassy top
                oneway.push_back(ch == '=' ? 3 : 0);
                if (ch == '1')
                    objects.push_back({{"id", 2}, {"name", "Spawner1"}, {"type", "PlayerSpawner"}, {"x", c * 32 + 16},
                                       {"y", r * 32 + 32 - 23}, {"width", 0}, {"height", 0}, {"point", true},
                                       {"rotation", 0}, {"visible", true},
                                       {"properties", {{{"name", "PlayerSpawnerID"}, {"type", "int"}, {"value", 1}}}}});
            }
        objects.push_back({{"id", 1}, {"name", "LevelScript"}, {"type", "LevelScript"}, {"x", 0}, {"y", 0}, {"width", 0},
                           {"height", 0}, {"point", true}, {"rotation", 0}, {"visible", true},
                           {"properties", {{{"name", "applicationManagerPrefab"}, {"type", "string"},
                                            {"value", "prefabs/Application"}}}}});
        auto tileLayer = [](int id, const char* name, nlohmann::json cells, nlohmann::json props) {
            return nlohmann::json{{"id", id}, {"name", name}, {"type", "tilelayer"}, {"width", kCols}, {"height", kRows},
                                  {"x", 0}, {"y", 0}, {"opacity", 1}, {"visible", true}, {"data", cells},
                                  {"properties", props}};
        };
        nlohmann::json map = {
            {"type", "map"}, {"version", "1.10"}, {"orientation", "orthogonal"}, {"renderorder", "right-down"},
            {"infinite", false}, {"width", kCols}, {"height", kRows}, {"tilewidth", 32}, {"tileheight", 32},
            {"nextlayerid", 4}, {"nextobjectid", 3},
            {"properties", {{{"name", "pixelsPerUnit"}, {"type", "float"}, {"value", 100}}}},
            {"tilesets", {{{"firstgid", 1}, {"source", "tiles.tsj"}}}},
            {"layers",
             {tileLayer(1, "Ground", data, {{{"name", "physicsLayer"}, {"type", "string"}, {"value", "Solid"}}}),
              tileLayer(2, "OneWay", oneway,
                        {{{"name", "physicsLayer"}, {"type", "string"}, {"value", "OneWay"}},
                         {{"name", "tag"}, {"type", "string"}, {"value", "1wayTile"}}}),
              {{"id", 3}, {"name", "Objects"}, {"type", "objectgroup"}, {"x", 0}, {"y", 0}, {"opacity", 1},
               {"visible", true}, {"objects", objects}}}}};
        std::ofstream(p) << map.dump(1);
    }

    struct Shot {
        SDL_Surface* image = nullptr;
        nlohmann::json state;
        ~Shot() {
            if (image) SDL_FreeSurface(image);
        }
    };

    /// Runs the game under Xvfb for `frames` frames with `script`, writes frame
    /// `frames` and the state dump.
    std::unique_ptr<Shot> Run(const std::string& name, int frames, const std::string& script) {
        fs::path png = root / (name + ".png"), js = root / (name + ".json"), in = root / (name + ".txt");
        std::ofstream(in) << script;
        std::ostringstream cmd;
        // ASAN_OPTIONS only matters in the sanitizer build: SDL's X11 and D-Bus
        // layers keep a few allocations until the process ends.
        cmd << "xvfb-run -a -s '-screen 0 1280x720x24' env SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy "
            << "ASAN_OPTIONS=detect_leaks=0 '"
            << GV_GAME_BINARY << "' --content '" << (root / "content").string() << "' --data-dir '"
            << (root / ("data-" + name)).string() << "' --level Fixture --spawner 1 --frames " << frames
            << " --input-script '" << in.string() << "' --screenshot '" << png.string() << "' --dump-state > '"
            << js.string() << "' 2> '" << (root / (name + ".err")).string() << "'";
        int rc = std::system(cmd.str().c_str());
        std::ifstream errs(root / (name + ".err"));
        std::string errText((std::istreambuf_iterator<char>(errs)), {});
        EXPECT_EQ(rc, 0) << cmd.str() << "\n" << errText;
        auto s = std::make_unique<Shot>();
        s->image = IMG_Load(png.string().c_str());
        EXPECT_NE(s->image, nullptr) << IMG_GetError() << "\n" << errText;
        if (s->image) {
            SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s->image, SDL_PIXELFORMAT_RGB24, 0);
            SDL_FreeSurface(s->image);
            s->image = rgb;
        }
        std::ifstream j(js);
        std::string text((std::istreambuf_iterator<char>(j)), {});
        auto at = text.find('{');
        if (at != std::string::npos) s->state = nlohmann::json::parse(text.substr(at));
        return s;
    }

    static Rgb Pixel(const Shot& s, int x, int y) {
        auto* p = static_cast<const uint8_t*>(s.image->pixels) + y * s.image->pitch + x * 3;
        return {p[0], p[1], p[2]};
    }

    /// Screen pixel of a world point, from the camera in the state dump.
    static void ToScreen(const Shot& s, double wx, double wy, int& x, int& y) {
        double cx = s.state["camera"]["position"][0], cy = s.state["camera"]["position"][1];
        double scale = 720.0 / (2.0 * s.state["camera"]["orthographicSize"].get<double>());
        x = static_cast<int>(std::lround(640 + (wx - cx) * scale));
        y = static_cast<int>(std::lround(360 - (wy - cy) * scale));
    }

    /// World point of a cell's pixel (tile pixel tx, ty measured from its top-left).
    static void CellPoint(int col, int row, double tx, double ty, double& wx, double& wy) {
        wx = (col + tx / 32.0) * 0.32;
        wy = (kRows - row - ty / 32.0) * 0.32;
    }

    static bool Near(Rgb a, Rgb b, int tol = 6) {
        return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
    }

    /// Centre of the pixels of colour `c` inside a box around (x, y).
    static bool Centroid(const Shot& s, Rgb c, int x0, int y0, int half, double& cx, double& cy, int& count) {
        count = 0;
        double sx = 0, sy = 0;
        for (int y = std::max(0, y0 - half); y < std::min(720, y0 + half); ++y)
            for (int x = std::max(0, x0 - half); x < std::min(1280, x0 + half); ++x)
                if (Near(Pixel(s, x, y), c, 2)) {
                    sx += x;
                    sy += y;
                    ++count;
                }
        if (!count) return false;
        cx = sx / count;
        cy = sy / count;
        return true;
    }

    void ExpectColourAt(const Shot& s, const char* what, double wx, double wy, Rgb want) {
        int x, y;
        ToScreen(s, wx, wy, x, y);
        ASSERT_TRUE(x >= 0 && x < 1280 && y >= 0 && y < 720) << what << " is off screen at " << x << "," << y;
        Rgb got = Pixel(s, x, y);
        EXPECT_TRUE(Near(got, want)) << what << " at (" << x << ", " << y << "): got " << got.r << "," << got.g << ","
                                     << got.b << " want " << want.r << "," << want.g << "," << want.b;
    }

    fs::path root;
    nlohmann::json palette;
};

TEST_F(ScreenshotTest, TheLevelAndTheCharacterAreWhereTheCameraPutsThem) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_FAIL() << "xvfb-run is not installed (tools/deps.sh tests installs it)";
    auto still = Run("still", 60, "");
    ASSERT_TRUE(still->image && still->state.contains("camera") && still->state.contains("player")) << still->state.dump();
    double wx, wy;
    // A solid tile under the surface: stone, away from its seams and studs.
    CellPoint(12, 8, 18, 8, wx, wy);
    ExpectColourAt(*still, "solid tile", wx, wy, Hex(palette["stone"]));
    // The grassy top of the floor.
    CellPoint(9, 7, 16, 3.5, wx, wy);
    ExpectColourAt(*still, "solid tile top", wx, wy, Hex(palette["moss"]));
    // The one-way plank.
    CellPoint(16, 3, 16, 4, wx, wy);
    ExpectColourAt(*still, "one-way tile", wx, wy, Hex(palette["wood"]));
    // Open air: the camera's background colour.
    CellPoint(8, 1, 16, 16, wx, wy);
    ExpectColourAt(*still, "background", wx, wy, {0x1b, 0x17, 0x26});

    // The character: its coat's pixels centred on the player's position.
    const Rgb coat = Hex(palette["coat"]);
    int px, py;
    ToScreen(*still, still->state["player"]["position"][0], still->state["player"]["position"][1], px, py);
    double c1x, c1y;
    int n1;
    ASSERT_TRUE(Centroid(*still, coat, px, py, 40, c1x, c1y, n1)) << "no character pixels near " << px << "," << py;
    EXPECT_GT(n1, 20);
    EXPECT_NEAR(c1x, px, 6);
    EXPECT_NEAR(c1y, py, 12);

    // Hold right for half a second: 30 frames at the ground run speed of 3.4
    // units a second move the character 30 / 60 × 3.4 = 1.7 units (the first
    // frame of a press already runs at full speed on the ground).
    auto moved = Run("moved", 60 + 30, "61 key RightArrow down\n");
    ASSERT_TRUE(moved->image && moved->state.contains("player"));
    double dxWorld = moved->state["player"]["position"][0].get<double>() - still->state["player"]["position"][0].get<double>();
    EXPECT_NEAR(dxWorld, 1.7, 0.06);
    // On screen the character moved by its own move less the camera's.
    double dxCamera = moved->state["camera"]["position"][0].get<double>() - still->state["camera"]["position"][0].get<double>();
    double scale = 720.0 / (2.0 * moved->state["camera"]["orthographicSize"].get<double>());
    int mx, my;
    ToScreen(*moved, moved->state["player"]["position"][0], moved->state["player"]["position"][1], mx, my);
    double c2x, c2y;
    int n2;
    ASSERT_TRUE(Centroid(*moved, coat, mx, my, 40, c2x, c2y, n2));
    EXPECT_NEAR(c2x - c1x, (dxWorld - dxCamera) * scale, 4.0);
    // The tiles moved the other way by the camera's move.
    CellPoint(12, 8, 18, 8, wx, wy);
    ExpectColourAt(*moved, "solid tile after the run", wx, wy, Hex(palette["stone"]));
}

}  // namespace
