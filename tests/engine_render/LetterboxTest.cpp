/*
 * Compares ComputeLetterbox with a table of window sizes, checking the view's rectangle in pixels,
 * the same rectangle as fractions of the window, and its centring.
 */
#include <gtest/gtest.h>

#include "engine/render/Letterbox.hpp"

using namespace engine;

namespace {

TEST(LetterboxTest, Table) {
    struct Case {
        int w, h;
        int x, y, vw, vh;
        Rect norm;
    };
    // For 1280×800 the view is 1280 × 9 / 16 = 720 high. The 80 rows left make two bars of 40, and
    // the fractions are 40 / 800 = 0.05 and 720 / 800 = 0.9.
    const Case cases[] = {
        {1280, 720, 0, 0, 1280, 720, {0.f, 0.f, 1.f, 1.f}},             // exact 16:9
        {1920, 1080, 0, 0, 1920, 1080, {0.f, 0.f, 1.f, 1.f}},
        {1366, 768, 0, 0, 1366, 768, {0.f, 0.f, 1.f, 1.f}},             // 1.7786: within 0.01
        {1024, 768, 0, 96, 1024, 576, {0.f, 0.125f, 1.f, 0.75f}},       // 4:3: bars above and below
        {1280, 800, 0, 40, 1280, 720, {0.f, 0.05f, 1.f, 0.9f}},         // 16:10
        {2560, 1080, 320, 0, 1920, 1080, {0.125f, 0.f, 0.75f, 1.f}},    // 21:9: bars left and right
        {720, 1280, 0, 437, 720, 405, {0.f, 0.341797f, 1.f, 0.316406f}}, // portrait
        {0, 720, 0, 0, 0, 0, {0.f, 0.f, 0.f, 0.f}},                     // minimised window
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        Letterbox lb = ComputeLetterbox(c.w, c.h);
        EXPECT_EQ(lb.x, c.x);
        EXPECT_EQ(lb.y, c.y);
        EXPECT_EQ(lb.width, c.vw);
        EXPECT_EQ(lb.height, c.vh);
        EXPECT_NEAR(lb.normalized.x, c.norm.x, 1e-4f);
        // The portrait row expects 437.5 / 1280 = 0.341797, not 437 / 1280 = 0.341406, so the
        // fraction must not come from the rounded pixel offset.
        EXPECT_NEAR(lb.normalized.y, c.norm.y, 1e-4f);
        EXPECT_NEAR(lb.normalized.width, c.norm.width, 1e-4f);
        EXPECT_NEAR(lb.normalized.height, c.norm.height, 1e-4f);
        // The view is centred and inside the window.
        if (c.w > 0 && c.h > 0) {
            EXPECT_LE(lb.x + lb.width, c.w);
            EXPECT_LE(lb.y + lb.height, c.h);
            // An odd remainder cannot be split evenly: 1280 - 405 = 875 leaves bars of 437 and
            // 438, hence the allowance of 1.
            EXPECT_LE(std::abs((c.w - lb.width) - 2 * lb.x), 1);
            EXPECT_LE(std::abs((c.h - lb.height) - 2 * lb.y), 1);
        }
    }
}

}  // namespace
