// Rect transforms against the layout rules worked out by hand, and the
// canvas scale at several window shapes.

#include "UiFixture.hpp"

using namespace engine;
using namespace engine::ui;
using ui_test::UiFixture;

namespace {

// Checks where elements land on a canvas and how the canvas fits its window. Elements are built
// under a 1280×720 canvas, given anchors, pivot, position, size and scale, and their CanvasRect is
// compared with rectangles worked out by hand in canvas units, with y running up. Fields are
// written directly and the rectangle is read straight afterwards, so a computed box has to follow
// plain assignments. The last test drives the shared UiSystem through several window sizes and
// then restores the first one.
class UiLayoutTest : public UiFixture {};

void ExpectRect(Rect got, Rect want) {
    EXPECT_NEAR(got.x, want.x, 1e-3f);
    EXPECT_NEAR(got.y, want.y, 1e-3f);
    EXPECT_NEAR(got.width, want.width, 1e-3f);
    EXPECT_NEAR(got.height, want.height, 1e-3f);
}

TEST_F(UiLayoutTest, AnchorsPivotPositionSizeAndScaleGiveTheBox) {
    // Parent: a 400×200 box centred on the 1280×720 canvas, at (440, 260).
    struct Case {
        const char* name;
        // The anchors mark a region of the parent, and size is added to that region's size. With
        // margins, 400 - 20 = 380 and 200 - 40 = 160, centred on (640, 360), which gives a corner
        // at (450, 280).
        Vec2 anchorMin, anchorMax, pos, size, pivot;
        float scale;
        Rect expected;
    };
    const Case cases[] = {
        {"centred", {.5f, .5f}, {.5f, .5f}, {0, 0}, {100, 50}, {.5f, .5f}, 1.f, {590, 335, 100, 50}},
        {"moved", {.5f, .5f}, {.5f, .5f}, {10, -20}, {100, 50}, {.5f, .5f}, 1.f, {600, 315, 100, 50}},
        {"bottom-left anchor and pivot", {0, 0}, {0, 0}, {5, 5}, {20, 10}, {0, 0}, 1.f, {445, 265, 20, 10}},
        {"top-right anchor and pivot", {1, 1}, {1, 1}, {0, 0}, {20, 10}, {1, 1}, 1.f, {820, 450, 20, 10}},
        {"stretched", {0, 0}, {1, 1}, {0, 0}, {0, 0}, {.5f, .5f}, 1.f, {440, 260, 400, 200}},
        {"stretched with margins", {0, 0}, {1, 1}, {0, 0}, {-20, -40}, {.5f, .5f}, 1.f, {450, 280, 380, 160}},
        {"stretched horizontally", {0, .5f}, {1, .5f}, {0, 0}, {0, 30}, {.5f, .5f}, 1.f, {440, 345, 400, 30}},
        {"half scale about the centre",
         {.5f, .5f},
         {.5f, .5f},
         {0, 0},
         {100, 50},
         {.5f, .5f},
         .5f,
         {615, 347.5f, 50, 25}},
        {"double scale about the corner", {0, 0}, {0, 0}, {0, 0}, {10, 10}, {0, 0}, 2.f, {440, 260, 20, 20}},
    };
    Canvas* canvas = MakeCanvas();
    RectTransform* parent = Element(canvas, "Parent", {0, 0}, {400, 200});
    ExpectRect(parent->CanvasRect(), {440, 260, 400, 200});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier elements stay in place as siblings, so a box must not depend on how many
        // siblings it has.
        RectTransform* e = Element(parent, c.name);
        e->anchorMin = c.anchorMin;
        e->anchorMax = c.anchorMax;
        e->anchoredPosition = c.pos;
        e->sizeDelta = c.size;
        e->pivot = c.pivot;
        e->transform().SetLocalScale({c.scale, c.scale, 1.f});
        ExpectRect(e->CanvasRect(), c.expected);
    }
}

TEST_F(UiLayoutTest, AParentsScaleScalesItsChildrenAboutItsPivot) {
    Canvas* canvas = MakeCanvas();
    RectTransform* parent = Element(canvas, "Parent", {0, 0}, {2000, 2000});
    parent->transform().SetLocalScale({0.2f, 0.2f, 1.f});
    // 2000 × 0.2 = 400 units across, centred on (640, 360), so the corner is at (440, 160).
    ExpectRect(parent->CanvasRect(), {440, 160, 400, 400});
    RectTransform* child = Element(parent, "Child", {500, 0}, {100, 100});
    // 500 units right of the parent's centre at scale 0.2: 100 canvas units.
    ExpectRect(child->CanvasRect(), {730, 350, 20, 20});
    EXPECT_NEAR(child->WorldY(), 360.f, 1e-3f);
    // World y has to be turned back into the parent's scaled units: 400 is 40 above the centre,
    // and 40 / 0.2 = 200.
    child->SetWorldY(400.f);
    EXPECT_NEAR(child->anchoredPosition.y, 200.f, 1e-3f);
    EXPECT_NEAR(child->WorldY(), 400.f, 1e-3f);
}

TEST_F(UiLayoutTest, ChildrenAreFoundByNameInTheirOrder) {
    Canvas* canvas = MakeCanvas();
    RectTransform* panel = Element(canvas, "Panel");
    Element(panel, "First");
    RectTransform* second = Element(panel, "Second");
    EXPECT_EQ(panel->childCount(), 2);
    EXPECT_EQ(panel->FindChild("Second"), second);
    EXPECT_EQ(panel->GetChild(1), second);
    EXPECT_EQ(panel->FindChild("Third"), nullptr);
    EXPECT_EQ(panel->GetChild(2), nullptr);
}

TEST_F(UiLayoutTest, TheCanvasScalesWithTheSixteenByNineViewAndCoversTheWholeWindow) {
    struct Case {
        int w, h;
        // The smaller of w / 1280 and h / 720, with the spare room going to the other axis. For
        // 1024×768 that is min(0.8, 1.067) = 0.8, so the canvas is 1280 wide and 768 / 0.8 = 960
        // high.
        float scale;
        Vec2 size;
    };
    const Case cases[] = {
        {1280, 720, 1.f, {1280, 720}},          {1920, 1080, 1.5f, {1280, 720}}, {1024, 768, 0.8f, {1280, 960}},
        {2560, 1080, 1.5f, {2560 / 1.5f, 720}}, {640, 360, 0.5f, {1280, 720}},
    };
    Canvas* canvas = MakeCanvas();
    int resized = 0;
    canvas->onResize.Add([&](Vec2) { ++resized; });
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        int before = resized;
        UiSystem::Get().SetScreenSize(c.w, c.h);
        // The first case repeats the current size, so no event is due. 1920×1080 leaves the canvas
        // size at 1280×720 but changes the scale, and that still counts as one resize.
        EXPECT_EQ(resized, before + (c.w == 1280 && c.h == 720 ? 0 : 1));
        EXPECT_NEAR(canvas->scaleFactor(), c.scale, 1e-4f);
        EXPECT_NEAR(canvas->size().x, c.size.x, 1e-2f);
        EXPECT_NEAR(canvas->size().y, c.size.y, 1e-2f);
        // The canvas' corners are the window's corners.
        Rect screen = canvas->CanvasToScreen({0, 0, canvas->size().x, canvas->size().y});
        EXPECT_NEAR(screen.x, 0.f, 1e-2f);
        EXPECT_NEAR(screen.y, 0.f, 1e-2f);
        EXPECT_NEAR(screen.width, float(c.w), 1e-2f);
        EXPECT_NEAR(screen.height, float(c.h), 1e-2f);
        // The centre maps to the centre whichever way y runs, so this pins the scale and offset
        // but not the direction of y.
        Vec2 centre = canvas->ScreenToCanvas({c.w * 0.5f, c.h * 0.5f});
        EXPECT_NEAR(centre.x, canvas->size().x * 0.5f, 1e-2f);
        EXPECT_NEAR(centre.y, canvas->size().y * 0.5f, 1e-2f);
    }
    UiSystem::Get().SetScreenSize(1280, 720);
}

}  // namespace
