// The UI drawn through SDL's software renderer into a surface: boxes, a
// filled bar cut at its fill, and texts through the text renderer, whose
// cache draws a steady text without rendering it again; the SDL events that
// reach the UI, and the UI attached to a window; the UI's sprite drawer
// paints each picture at the size it is drawn.

#include <SDL.h>

#include <cstdlib>

#include "UiFixture.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/render/sdl/SdlFrontEnd.hpp"
#include "engine/render/sdl/SdlSpriteDrawer.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/ui/sdl/UiSdlRenderer.hpp"

using namespace engine;
using namespace engine::ui;
using ui_test::UiFixture;

namespace {

// Draws the UI with SDL and reads the pixels back, so results are judged by colour at known window
// positions. Most tests share the fixture's 1280×720 surface, software renderer, text renderer and
// UI drawer, while the window test opens its own front end. Frame() runs one whole draw, and At()
// and CountNot() inspect the surface afterwards. Render and texture counters show whether cached
// work was reused, and SDL events are built by hand and passed to the same handler a window would
// use.
class UiSdlTest : public UiFixture {
protected:
    void SetUp() override {
        // A packed format with red in the top byte and alpha in the lowest, so a pixel read as a
        // 32-bit number is 0xRRGGBBAA on any byte order.
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        renderer = SDL_CreateSoftwareRenderer(surface);
        // A failed ASSERT skips the test body but not TearDown, so the pointers start as null and
        // are checked before they are released.
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        text = std::make_unique<TextRenderer>(renderer);
        drawer = std::make_unique<UiSdlRenderer>(renderer, *text);
        drawer->Install(UiSystem::Get());
    }
    void TearDown() override {
        // Released in reverse order of creation: the drawer was given the text renderer, the text
        // renderer was given the SDL renderer, and that one draws into the surface.
        drawer.reset();
        text.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    void Frame() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        drawer->DrawFrame(UiSystem::Get());
        // Presenting flushes SDL's queued drawing into the surface, so pixels should be read after
        // Frame() has returned.
        SDL_RenderPresent(renderer);
        text->EndFrame();
    }
    uint32_t At(int x, int y) const {
        // Pitch counts bytes and may include padding, so the row is found through a byte pointer
        // before it is read as 32-bit pixels.
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        // Forces alpha to opaque so that comparisons concern colour alone. Expected values must
        // therefore end in ff.
        return reinterpret_cast<const uint32_t*>(row)[x] | 0xffu;
    }
    // Counts pixels that differ from a colour. The right and bottom edges are excluded, and the
    // rectangle must lie inside the surface because At() does no bounds check.
    int CountNot(Rect r, uint32_t colour) const {
        int n = 0;
        for (int y = int(r.y); y < int(r.y + r.height); ++y)
            for (int x = int(r.x); x < int(r.x + r.width); ++x) n += At(x, y) != colour;
        return n;
    }
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<TextRenderer> text;
    std::unique_ptr<UiSdlRenderer> drawer;
};

TEST_F(UiSdlTest, BoxesBarsAndTextsAreDrawnAndASteadyTextComesFromTheCache) {
    Canvas* canvas = MakeCanvas();
    RectTransform* box = Element(canvas, "Box", {-400, 0}, {100, 100});  // window x 190..290, y 310..410
    box->gameObject()->AddComponent<Image>()->color = Color{1.f, 0.f, 0.f, 1.f};
    RectTransform* bar = Element(canvas, "Bar", {0, 200}, {200, 20});  // window x 540..740, y 150..170
    Image* fill = bar->gameObject()->AddComponent<Image>();
    fill->color = Color{0.f, 1.f, 0.f, 1.f};
    fill->filled = true;
    // A quarter of 200 pixels lights x 540 to 590, so the sample at 560 is green and the one at
    // 600 is background.
    fill->fillAmount = 0.25f;
    RectTransform* label = Element(canvas, "Label", {300, 0}, {300, 100});  // window x 790..1090, y 310..410
    Text* t = label->gameObject()->AddComponent<Text>();
    t->fontSize = 40;
    t->SetText("Options 日本語 Русский");
    t->face = FontFace::Japanese;

    Frame();
    EXPECT_EQ(At(240, 360), 0xff0000ffu);
    EXPECT_EQ(At(560, 160), 0x00ff00ffu);
    EXPECT_EQ(At(600, 160), 0x000000ffu) << "the bar is cut at a quarter";
    int inked = CountNot({790, 310, 300, 100}, 0x000000ffu);
    EXPECT_GT(inked, 200) << "the text left no pixels";
    // An empty corner has to stay background, which shows that nothing is painted outside its
    // element.
    EXPECT_EQ(CountNot({0, 0, 150, 150}, 0x000000ffu), 0);
    int renders = text->renderCount();
    EXPECT_GE(renders, 1);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(text->renderCount(), renders) << "a steady text is drawn from the cache";
    // The same number of inked pixels shows that the cached frames still draw the text and don't
    // merely skip the rendering.
    EXPECT_EQ(CountNot({790, 310, 300, 100}, 0x000000ffu), inked);

    // Fading the text tints the cached texture: still no new rendering.
    t->color.a = 0.5f;
    Frame();
    EXPECT_EQ(text->renderCount(), renders);
    t->SetText("Back");
    Frame();
    // A new string costs exactly one rendering.
    EXPECT_EQ(text->renderCount(), renders + 1);
}

}  // namespace

namespace {

TEST_F(UiSdlTest, TheUisDrawerPaintsEachSpriteAtTheSizeItIsDrawnAndAgainOnlyPastAQuarter) {
    // The sprite is added to a library of its own. A single white rectangle from corner to corner
    // fills its 16×9 pixels.
    engine::ArtLibrary art;
    art.MakeCurrent();
    engine::ArtShape dot;
    dot.kind = engine::ArtShape::Kind::Rect;
    dot.points = {{0.f, 0.f}, {16.f, 9.f}};
    dot.hasFill = true;
    dot.fill = Color::White();
    const engine::Sprite* panel = art.AddSprite("panel", 16, 9, 100.f, {0.5f, 0.5f}, {dot});
    ASSERT_NE(panel, nullptr);
    SdlSpriteDrawer sprites(renderer);
    sprites.SetPaintAtDrawnSize(true);
    // Whatever view scale the world's drawing left behind.
    sprites.SetRasterPixelsPerUnit(0.36f);
    struct Step {
        float width;    ///< window pixels the sprite is drawn across
        int painted;    ///< the texture's width afterwards
        int made;       ///< textures made so far
    };
    // Each width is judged against the texture left by the step before. 72 / 64 = 1.125 is close
    // enough to keep it, while 32 / 64 = 0.5 is not. 480 asks for 30x, which is held to 8x: 16 × 8
    // = 128.
    const Step steps[] = {{64.f, 64, 1},     // 4x
                          {72.f, 64, 1},     // 4.5x: within a quarter, the texture stays
                          {32.f, 32, 2},     // 2x: painted again
                          {8.f, 8, 3},       // half size
                          {480.f, 128, 4}};  // past the largest scale (8x)
    for (const Step& s : steps) {
        SCOPED_TRACE(s.width);
        sprites.DrawSprite(*panel, {10.f, 10.f, s.width, s.width * 9.f / 16.f});
        int w = 0, h = 0;
        // The texture is queried before the counter is read, so a query that painted another one
        // would show up in the count.
        ASSERT_EQ(SDL_QueryTexture(sprites.Texture(*panel, 0), nullptr, nullptr, &w, &h), 0) << SDL_GetError();
        EXPECT_EQ(w, s.painted);
        EXPECT_EQ(sprites.texturesMade(), s.made);
    }
}

TEST_F(UiSdlTest, MouseAndTouchEventsReachTheButtonUnderThem) {
    Canvas* canvas = MakeCanvas();
    RectTransform* rt = Element(canvas, "Button", {0, 0}, {100, 100});  // window x 590..690, y 310..410
    rt->gameObject()->AddComponent<Image>();
    Button* b = rt->gameObject()->AddComponent<Button>();
    int clicks = 0;
    b->onClick.Add([&] { ++clicks; });
    UiSystem& ui = UiSystem::Get();
    // Builds a left-button or motion event and returns whether the UI took it. SDL_Event is a
    // union, so the member matching the type must be filled. Zeroing leaves `which` at 0, which
    // marks a real mouse and not a touch.
    auto mouse = [&](Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.button = SDL_BUTTON_LEFT;
            e.button.x = x;
            e.button.y = y;
        }
        return UiSdlRenderer::HandleSdlEvent(e, ui, 1280, 720);
    };
    auto finger = [&](Uint32 type, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return UiSdlRenderer::HandleSdlEvent(e, ui, 1280, 720);
    };
    EXPECT_TRUE(mouse(SDL_MOUSEMOTION, 640, 360));
    EXPECT_TRUE(b->hovered());
    EXPECT_TRUE(mouse(SDL_MOUSEBUTTONDOWN, 640, 360));
    // The pointer has moved five pixels since the press but is still inside the box, so this
    // counts as a click.
    EXPECT_TRUE(mouse(SDL_MOUSEBUTTONUP, 645, 365));
    EXPECT_EQ(clicks, 1);
    // The event is reported as handled even though no element lies there. The release over the
    // button that follows must not click, because the press began elsewhere.
    EXPECT_TRUE(mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
    EXPECT_TRUE(mouse(SDL_MOUSEBUTTONUP, 640, 360));
    EXPECT_EQ(clicks, 1) << "pressed elsewhere";
    // A touch in normalised window coordinates.
    EXPECT_TRUE(finger(SDL_FINGERDOWN, 0.5f, 0.5f));
    EXPECT_TRUE(finger(SDL_FINGERUP, 0.5f, 0.5f));
    EXPECT_EQ(clicks, 2);
    // The touch's emulated mouse events are not counted twice.
    SDL_Event emulated{};
    emulated.type = SDL_MOUSEBUTTONDOWN;
    // SDL marks the mouse events it synthesises from touches with this id. The finger event has
    // already done the work, so these are refused.
    emulated.button.which = SDL_TOUCH_MOUSEID;
    emulated.button.button = SDL_BUTTON_LEFT;
    EXPECT_FALSE(UiSdlRenderer::HandleSdlEvent(emulated, ui, 1280, 720));
    // A new window size reaches the canvases.
    SDL_Event resize{};
    resize.type = SDL_WINDOWEVENT;
    resize.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resize.window.data1 = 1920;
    resize.window.data2 = 1080;
    // The size arguments still say 1280×720, so the new size has to come from the event itself:
    // 1920 / 1280 = 1.5.
    UiSdlRenderer::HandleSdlEvent(resize, ui, 1280, 720);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1.5f);
}

}  // namespace

namespace {

TEST_F(UiSdlTest, AttachedToAWindowTheUiDrawsOverTheGameAndUnderTheShellsOverlay) {
    // With no display and no chosen driver, SDL's dummy driver lets the test run headless. Both
    // variables must be set before Open, when SDL picks its drivers.
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    engine::SdlFrontEnd front;
    engine::Result<void> opened = front.Open({.title = "ui test", .width = 640, .height = 360, .hidden = true});
    ASSERT_TRUE(opened) << opened.error().ToString();
    engine::RenderWorld render(rt);
    front.Attach(rt, render);
    int overlays = 0, events = 0;
    // Both callbacks are set before the UI attaches, so the test can tell that attaching keeps
    // calling them and that detaching puts them back.
    front.onDrawOverlay = [&](SDL_Renderer* r) {
        ++overlays;
        SDL_SetRenderDrawColor(r, 0, 0, 255, 255);
        SDL_Rect dot{320, 180, 2, 2};
        SDL_RenderFillRect(r, &dot);
    };
    front.onEvent = [&](const SDL_Event&) { ++events; };
    {
        // The attachment lasts as long as this object. The inner scope ends it while the front end
        // is still open, so the restored callbacks can be tested.
        auto ui = UiSdlRenderer::AttachTo(front, UiSystem::Get());
        Canvas* canvas = MakeCanvas();
        EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f) << "the window's size reached the canvas";
        // At scale 0.5 the box covers window x 270 to 370 and y 130 to 230. The overlay's dot at
        // (320, 180) falls inside it, so that pixel shows which was drawn last.
        RectTransform* box = Element(canvas, "Box", {0, 0}, {200, 200});  // 100×100 window pixels in the middle
        box->gameObject()->AddComponent<Image>()->color = Color{1.f, 0.f, 0.f, 1.f};
        // A sprite image, half filled: a white 8×8 sprite drawn over 80×40 window pixels at the left.
        engine::ArtLibrary art;
        art.MakeCurrent();
        engine::ArtShape white;
        white.kind = engine::ArtShape::Kind::Rect;
        white.points = {{0.f, 0.f}, {8.f, 8.f}};
        white.hasFill = true;
        white.fill = Color::White();
        art.AddSprite("white", 8, 8, 32.f, {0.5f, 0.5f}, {white});
        RectTransform* bar = Element(canvas, "Bar", {-400, 0}, {160, 80});  // x 60..140, y 160..200
        Image* fill = bar->gameObject()->AddComponent<Image>();
        fill->SetSprite("white");
        fill->color = Color{0.f, 1.f, 0.f, 1.f};  // tinted green
        fill->filled = true;
        // Half of 80 pixels fills x 60 to 100: the sample at 80 is green and the one at 120 lies
        // beyond the cut.
        fill->fillAmount = 0.5f;
        front.RenderFrame();
        engine::RgbaImage img;
        ASSERT_TRUE(front.ReadPixels(img));
        EXPECT_EQ(img.At(300, 160) | 0xffu, 0xff0000ffu) << "the UI's box";
        EXPECT_EQ(img.At(320, 180) | 0xffu, 0x0000ffffu) << "the shell's overlay on top";
        EXPECT_EQ(img.At(80, 180) | 0xffu, 0x00ff00ffu) << "the tinted sprite";
        EXPECT_NE(img.At(120, 180) | 0xffu, 0x00ff00ffu) << "cut at half its width";
        EXPECT_EQ(overlays, 1);
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = 320;
        e.motion.y = 180;
        // Calls whatever callback is installed now, which while attached leads through the UI to
        // the counter set above.
        front.onEvent(e);
        EXPECT_EQ(events, 1) << "the input layer still sees the events";
        front.Present();
    }
    // The window's own callbacks are back.
    SDL_Event e{};
    front.onEvent(e);
    EXPECT_EQ(events, 2);
    // The front end is declared before the counters these callbacks refer to, so it outlives them;
    // the callbacks are cleared while the counters still exist.
    front.onDrawOverlay = nullptr;
    front.onEvent = nullptr;
    front.Close();
}

}  // namespace
