// The main menu drawn under Xvfb at two window shapes: after its fade the
// curtain is gone (the menu's background shows in the corners of the game
// view) and the title plaque's gold frame sits centred at the top of the
// 16:9 view at the place the layout gives it, scaled with the window.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "ShotPixels.hpp"

namespace fs = std::filesystem;

namespace {

using shots::Near;
using shots::Rgb;

class MenuScreenshotTest : public ::testing::TestWithParam<std::pair<int, int>> {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("gv_menushot_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override {
        if (image) SDL_FreeSurface(image);
        if (!std::getenv("GV_KEEP_SHOTS")) fs::remove_all(root);
    }
    Rgb Pixel(int x, int y) const {
        auto* p = static_cast<const uint8_t*>(image->pixels) + y * image->pitch + x * 3;
        return {p[0], p[1], p[2]};
    }
    fs::path root;
    SDL_Surface* image = nullptr;
};

TEST_P(MenuScreenshotTest, TheMenuHasFadedInWithItsTitleCentredAtTheTop) {
    if (std::system("command -v xvfb-run > /dev/null 2>&1") != 0) GTEST_FAIL() << "xvfb-run is not installed";
    const auto [w, h] = GetParam();
    const fs::path png = root / "menu.png";
    std::ostringstream cmd;
    cmd << "xvfb-run -a -s '-screen 0 1280x720x24' env SDL_RENDER_DRIVER=software SDL_AUDIODRIVER=dummy "
        << "ASAN_OPTIONS=detect_leaks=0 '" << GV_GAME_BINARY << "' --content '" << GV_SOURCE_DIR << "/content'"
        << " --data-dir '" << (root / "data").string() << "' --frames 100 --window-size " << w << "x" << h
        << " --screenshot '" << png.string() << "' > '" << (root / "out.txt").string() << "' 2>&1";
    ASSERT_EQ(std::system(cmd.str().c_str()), 0) << cmd.str();
    SDL_Surface* loaded = IMG_Load(png.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB24, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(image->w, w);
    ASSERT_EQ(image->h, h);

    // The game view: the largest 16:9 box, centred; one canvas unit is `scale` pixels.
    const double scale = std::min(w / 1280.0, h / 720.0);
    const Rgb night{0x1d, 0x1a, 0x2e}, gold{0xf2, 0xc1, 0x4e};
    EXPECT_TRUE(Near(Pixel(4, 4), night, 3)) << "the curtain is gone";
    EXPECT_TRUE(Near(Pixel(w - 5, h / 2), night, 3));
    // The plaque's gold frame, searched above the entries.
    const int top = static_cast<int>(h / 2.0 - 130 * scale);
    double sx = 0, sy = 0;
    int count = 0;
    for (int y = 0; y < top; ++y)
        for (int x = 0; x < w; ++x)
            if (Near(Pixel(x, y), gold, 12)) {
                sx += x;
                sy += y;
                ++count;
            }
    ASSERT_GT(count, 200) << "no gold frame above the entries";
    EXPECT_NEAR(sx / count, w / 2.0, 3.0) << "centred across";
    EXPECT_NEAR(sy / count, h / 2.0 - 222 * scale, 6.0) << "at the title's place, scaled with the window";
}

INSTANTIATE_TEST_SUITE_P(WindowShapes, MenuScreenshotTest,
                         ::testing::Values(std::make_pair(1280, 720), std::make_pair(800, 600)),
                         [](const auto& i) { return std::to_string(i.param.first) + "x" + std::to_string(i.param.second); });

}  // namespace
