// The walk through the screens under Xvfb (tests/fixtures/ScreensWalk.hpp):
// the game started on its splash with no saved game, played by the walk's
// input script, writing a picture of every screen at two window shapes.
// Each picture is read back and checked for the screen it must show, at the
// places the layout gives its parts in the 16:9 game view: the splash's two
// pictures, the menu's title, the new game's flash, four different intro
// slides with their captions, the HUD's pause button in play, the pause
// menu's cursor on Resume, the options over it with their cursor on the
// first row, the pause menu again with its cursor on Options, and play.
// GV_SCREENS_DIR keeps the pictures (to look at them).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "../fixtures/ScreensWalk.hpp"

#include "ShotPixels.hpp"

namespace fs = std::filesystem;

namespace {

using shots::Near;
using shots::Rgb;

const Rgb kBlack{0, 0, 0}, kWhite{255, 255, 255}, kNight{0x1d, 0x1a, 0x2e}, kGold{0xf2, 0xc1, 0x4e},
    kPauseArrow{255, 217, 89}, kCaption{235, 230, 255}, kSplashDisc{215, 227, 242};

/// One picture, with the window's 16:9 game view: canvas units (1280 x 720,
/// origin at the view's centre, y up) to pixels.
struct Picture {
    SDL_Surface* image = nullptr;
    double scale = 1, vx = 0, vy = 0;

    Rgb At(int x, int y) const {
        auto* p = static_cast<const uint8_t*>(image->pixels) + y * image->pitch + x * 3;
        return {p[0], p[1], p[2]};
    }
    /// Pixels near `colour` in the box of canvas centre (cx, cy) and size (w, h).
    int Count(double cx, double cy, double w, double h, Rgb colour, int tol) const {
        const int x0 = std::max(0, int(vx + (640 + cx - w / 2) * scale));
        const int x1 = std::min(image->w, int(vx + (640 + cx + w / 2) * scale));
        const int y0 = std::max(0, int(vy + (360 - cy - h / 2) * scale));
        const int y1 = std::min(image->h, int(vy + (360 - cy + h / 2) * scale));
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += Near(At(x, y), colour, tol);
        return n;
    }
    /// Mean difference per channel from `other` over the box.
    double Difference(const Picture& other, double cx, double cy, double w, double h) const {
        const int x0 = int(vx + (640 + cx - w / 2) * scale), x1 = int(vx + (640 + cx + w / 2) * scale);
        const int y0 = int(vy + (360 - cy - h / 2) * scale), y1 = int(vy + (360 - cy + h / 2) * scale);
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; y += 2)
            for (int x = x0; x < x1; x += 2, ++n) {
                Rgb a = At(x, y), b = other.At(x, y);
                sum += (std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b)) / 3.0;
            }
        return n ? sum / n : 0;
    }
    /// Pixels counted in a box scale with the window's area.
    int Area(int atFullSize) const { return int(atFullSize * scale * scale); }
};

class ScreensWalkScreenshotTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        const char* keep = std::getenv("GV_SCREENS_DIR");
        root = keep ? fs::path(keep) / "xvfb"
                    : fs::temp_directory_path() / ("gv_walkshot_" + std::to_string(::getpid()));
        fs::create_directories(root);
    }
    void TearDown() override {
        for (auto& [name, p] : pictures) SDL_FreeSurface(p.image);
        if (!std::getenv("GV_SCREENS_DIR")) fs::remove_all(root);
    }
    fs::path root;
    std::map<std::string, Picture> pictures;
};

TEST_P(ScreensWalkScreenshotTest, EveryScreenOfTheWalkShowsWhatItMust) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_FAIL() << "xvfb-run is not installed";
    const auto [w, h] = GetParam();
    const std::string suffix = "_" + std::to_string(w) + "x" + std::to_string(h) + ".png";
    const fs::path data = root / ("data" + std::to_string(w));
    fs::remove_all(data);
    std::ostringstream cmd;
    cmd << "xvfb-run -a -s '-screen 0 1280x720x24' env SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy "
        << "ASAN_OPTIONS=detect_leaks=0 '" << GV_GAME_BINARY << "' --content '" << GV_SOURCE_DIR << "/content'"
        << " --data-dir '" << data.string() << "' --splash --input-script '" << gvtest::WalkScript() << "'"
        << " --frames " << gvtest::kWalkFrames << " --window-size " << w << "x" << h << " --dump-state";
    for (const gvtest::WalkShot& s : gvtest::kWalkShots)
        cmd << " --shot " << s.frame << " '" << (root / (s.name + suffix)).string() << "'";
    const fs::path outFile = root / ("out" + std::to_string(w) + ".txt");
    cmd << " > '" << outFile.string() << "' 2>&1";
    ASSERT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();

    const double scale = std::min(w / 1280.0, h / 720.0);
    for (const gvtest::WalkShot& s : gvtest::kWalkShots) {
        const fs::path png = root / (s.name + suffix);
        SDL_Surface* loaded = IMG_Load(png.string().c_str());
        ASSERT_NE(loaded, nullptr) << png << ": " << IMG_GetError();
        Picture p;
        p.image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
        SDL_FreeSurface(loaded);
        ASSERT_EQ(p.image->w, w) << s.name;
        ASSERT_EQ(p.image->h, h) << s.name;
        p.scale = scale;
        p.vx = (w - 1280 * scale) / 2;
        p.vy = (h - 720 * scale) / 2;
        pictures[s.name] = p;
    }
    auto& pic = pictures;
    {
        SCOPED_TRACE("the splash");
        const Picture& studio = pic["01_splash_studio"];
        const Picture& title = pic["02_splash_title"];
        EXPECT_TRUE(Near(studio.At(2, 2), kBlack, 2));
        EXPECT_GT(studio.Count(0, 60, 200, 200, kSplashDisc, 8), studio.Area(5000)) << "the studio's disc";
        EXPECT_EQ(studio.Count(0, 0, 640, 360, kGold, 12), 0);
        EXPECT_GT(title.Count(0, 0, 660, 180, kGold, 12), title.Area(2000)) << "the title's gold frame";
    }
    {
        SCOPED_TRACE("the menu");
        const Picture& menu = pic["03_menu"];
        EXPECT_TRUE(Near(menu.At(2, 2), kNight, 3)) << "faded in";
        EXPECT_GT(menu.Count(0, 222, 640, 160, kGold, 12), menu.Area(2000)) << "the title plaque at the top";
        EXPECT_GT(menu.Count(-210, 5, 60, 60, kGold, 40), menu.Area(60)) << "the cursor on New game";
        const Picture& flash = pic["04_new_game"];
        for (auto [x, y] : {std::pair{2, 2}, {w / 2, h / 2}, {w - 3, h - 3}})
            EXPECT_TRUE(Near(flash.At(x, y), kWhite, 2)) << x << "," << y;
    }
    {
        SCOPED_TRACE("the intro");
        const char* slides[] = {"05_intro_1", "06_intro_2", "07_intro_3", "08_intro_4"};
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(slides[i]);
            const Picture& slide = pic[slides[i]];
            EXPECT_TRUE(Near(slide.At(2, 2), kBlack, 2));
            EXPECT_GT(slide.Count(0, -280, 960, 104, kCaption, 30), slide.Area(1500)) << "the caption";
            if (i > 0) EXPECT_GT(slide.Difference(pic[slides[i - 1]], 0, 70, 900, 500), 4.0) << "a new picture";
        }
    }
    // The pause menu's cursor beside an entry (Resume at -40, Options at
    // -110), the options' beside their first row.
    auto pauseCursorOn = [](const Picture& p, double y) {
        return p.Count(-205, y, 40, 54, kPauseArrow, 40) > p.Area(40);
    };
    {
        SCOPED_TRACE("play and the pause menu");
        for (const char* playing : {"09_hud", "13_play"}) {
            const Picture& play = pic[playing];
            EXPECT_GT(play.Count(590, 310, 72, 72, kWhite, 4), play.Area(600)) << playing << ": the pause button";
            EXPECT_FALSE(pauseCursorOn(play, -40) || pauseCursorOn(play, -110)) << playing;
        }
        const Picture& pause = pic["10_pause"];
        EXPECT_TRUE(pauseCursorOn(pause, -40));
        EXPECT_FALSE(pauseCursorOn(pause, -110));
        EXPECT_EQ(pause.Count(590, 310, 72, 72, kWhite, 4), 0) << "no pause button while paused";
        const Picture& options = pic["11_options"];
        EXPECT_GT(options.Count(0, 268, 300, 64, kGold, 30), options.Area(800)) << "the options' title";
        EXPECT_GT(options.Count(-360, 196, 36, 54, kGold, 40), options.Area(40)) << "the cursor on Music";
        EXPECT_FALSE(pauseCursorOn(options, -40) || pauseCursorOn(options, -110)) << "the pause menu hidden";
        const Picture& back = pic["12_pause_back"];
        EXPECT_FALSE(pauseCursorOn(back, -40));
        EXPECT_TRUE(pauseCursorOn(back, -110)) << "back on Options";
    }
    // The walk ended in play.
    std::ifstream out(outFile);
    std::stringstream text;
    text << out.rdbuf();
    const std::string all = text.str();
    const auto brace = all.find("{\n  \"frame\"");
    ASSERT_NE(brace, std::string::npos) << all;
    const auto state = nlohmann::json::parse(all.substr(brace), nullptr, false);
    ASSERT_FALSE(state.is_discarded()) << all.substr(brace);
    EXPECT_EQ(state["scene"], "Level2");
    EXPECT_EQ(state["paused"], false);
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, ScreensWalkScreenshotTest,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(800, 600)),
                         [](const auto& i) {
                             return std::to_string(i.param.first) + "x" + std::to_string(i.param.second);
                         });

}  // namespace
