// Draws small scenes through the SDL front end (dummy video driver, software
// renderer) and checks the pixels read back.

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "RenderFixture.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/TilemapRenderer.hpp"
#include "engine/render/sdl/SdlFrontEnd.hpp"
#include "engine/render/sdl/TextRenderer.hpp"

using namespace engine;
using render_test::Square;

namespace {

constexpr Color kRed{1.f, 0.f, 0.f, 1.f};
constexpr Color kBlue{0.f, 0.f, 1.f, 1.f};
constexpr Color kStone{0.25f, 0.5f, 0.75f, 1.f};   // 64, 128, 191
constexpr Color kPlank{0.75f, 0.5f, 0.25f, 1.f};   // 191, 128, 64
constexpr uint32_t kBackground = 0x102030ffu;

uint32_t Rgb(const RgbaImage& img, int x, int y) { return img.At(x, y) | 0xffu; }

class PixelTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        art.MakeCurrent();
        // Flat colours so every pixel is known. Tiles: 32 px = 1 unit.
        art.AddSprite("solid", 32, 32, 32.f, {0.5f, 0.5f}, {Square(32, kStone)});
        ArtShape plank = Square(32, kPlank);
        plank.points[1] = {32.f, 8.f};  // a one-way tile: only its top quarter is drawn
        art.AddSprite("oneway", 32, 32, 32.f, {0.5f, 0.5f}, {plank});
        // The character: 24×32 px, left half red, right half blue.
        ArtShape left = Square(32, kRed), right = Square(32, kBlue);
        left.points[1] = {12.f, 32.f};
        right.points = {{12.f, 0.f}, {12.f, 32.f}};
        art.AddSprite("hero", 24, 32, 32.f, {0.5f, 0.5f}, {left, right});
        art.AddSprite("dot", 8, 8, 32.f, {0.5f, 0.5f}, {Square(8, Color::White())});
    }
    void TearDown() override { front.Close(); }

    bool OpenWindow(int w, int h) {
        if (auto opened = front.Open({.title = "pixel test", .width = w, .height = h, .hidden = true}); !opened) {
            ADD_FAILURE() << "cannot open a window: " << opened.error().ToString();
            return false;
        }
        front.Attach(rt, render);
        return true;
    }

    /// Camera at the origin, 5.625 half height: 64 px per unit at 720 px.
    void BuildScene() {
        auto* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camera = camGo->AddComponent<Camera>();
        camera->SetOrthographicSize(5.625f);
        camera->SetBackgroundColor({16 / 255.f, 32 / 255.f, 48 / 255.f, 1.f});
        // A 20×12 layer whose top-left corner is at (-10, 6).
        auto* layerGo = GameObject::Create("Tiles");
        layer = layerGo->AddComponent<TilemapRenderer>();
        layer->SetGrid(20, 12, {1.f, 1.f}, {-10.f, 6.f});
        ASSERT_TRUE(layer->MapVisual(1, "solid"));
        ASSERT_TRUE(layer->MapVisual(2, "oneway"));
        layer->SetCell(2, 10, 1);  // world x -8..-7, y -5..-4
        layer->SetCell(5, 8, 2);   // world x -5..-4, y -3..-2
        auto* heroGo = GameObject::Create("Hero");
        heroGo->transform().SetPosition({1.f, 0.f, 0.f});
        hero = heroGo->AddComponent<SpriteRenderer>();
        hero->SetSprite("hero");
        hero->SetSortingOrder(5);
    }

    RgbaImage Frame() {
        rt.RunFrame();  // the Draw hook draws and presents; read back a fresh frame
        front.RenderFrame();
        RgbaImage img;
        EXPECT_TRUE(front.ReadPixels(img));
        front.Present();
        return img;
    }

    Runtime rt;
    ArtLibrary art;
    RenderWorld render{rt};
    SdlFrontEnd front;
    Camera* camera = nullptr;
    TilemapRenderer* layer = nullptr;
    SpriteRenderer* hero = nullptr;
};

TEST_F(PixelTest, SceneColoursAndMovement) {
    ASSERT_TRUE(OpenWindow(1280, 720));
    BuildScene();
    RgbaImage img = Frame();
    ASSERT_EQ(img.width, 1280);
    ASSERT_EQ(img.height, 720);
    // World (x, y) lands at pixel ((x + 10) × 64, (5.625 − y) × 64).
    EXPECT_EQ(Rgb(img, 640, 100), kBackground);
    // Solid tile: x 128..191, y 616..679, all stone.
    EXPECT_EQ(Rgb(img, 130, 618), 0x4080bfffu);
    EXPECT_EQ(Rgb(img, 189, 677), 0x4080bfffu);
    EXPECT_EQ(Rgb(img, 126, 640), kBackground) << "nothing left of the tile";
    EXPECT_EQ(Rgb(img, 160, 682), kBackground) << "nothing below it";
    // One-way tile: x 320..383, top 488; only its top 16 px are planks.
    EXPECT_EQ(Rgb(img, 350, 490), 0xbf8040ffu);
    EXPECT_EQ(Rgb(img, 350, 502), 0xbf8040ffu);
    EXPECT_EQ(Rgb(img, 350, 530), kBackground) << "below the plank the tile is open";
    // The hero: 48×64 px centred on (704, 360): red left, blue right.
    EXPECT_EQ(Rgb(img, 684, 340), 0xff0000ffu);
    EXPECT_EQ(Rgb(img, 724, 380), 0x0000ffffu);
    EXPECT_EQ(Rgb(img, 677, 360), kBackground);

    // Two units to the right: 128 px.
    hero->transform().SetPosition({3.f, 0.f, 0.f});
    img = Frame();
    EXPECT_EQ(Rgb(img, 684, 340), kBackground);
    EXPECT_EQ(Rgb(img, 684 + 128, 340), 0xff0000ffu);
    EXPECT_EQ(Rgb(img, 724 + 128, 380), 0x0000ffffu);

    // Mirrored, the halves swap.
    hero->SetFlipX(true);
    img = Frame();
    EXPECT_EQ(Rgb(img, 684 + 128, 340), 0x0000ffffu);
    EXPECT_EQ(Rgb(img, 724 + 128, 380), 0xff0000ffu);

    // The camera moving left by one unit moves everything right by 64 px.
    camera->transform().SetPosition({-1.f, 0.f, -10.f});
    img = Frame();
    EXPECT_EQ(Rgb(img, 130 + 64, 618), 0x4080bfffu);
    EXPECT_EQ(Rgb(img, 684 + 192, 340), 0x0000ffffu);
}

TEST_F(PixelTest, FlashColourAndSortingOrder) {
    ASSERT_TRUE(OpenWindow(1280, 720));
    BuildScene();
    hero->material().SetFloat("_FlashAmount", 1.f);
    RgbaImage img = Frame();
    EXPECT_EQ(Rgb(img, 684, 340), 0xffffffffu) << "full flash is white";
    EXPECT_EQ(Rgb(img, 677, 360), kBackground) << "and keeps the sprite's shape";
    hero->material().SetFloat("_FlashAmount", 0.5f);
    img = Frame();
    uint32_t half = Rgb(img, 684, 340);
    EXPECT_EQ(half >> 24, 0xffu);
    EXPECT_NEAR(int((half >> 16) & 0xff), 128, 3);
    hero->material().SetFloat("_FlashAmount", 0.f);
    hero->material().SetColor("_Color", Color::Clear());
    img = Frame();
    EXPECT_EQ(Rgb(img, 684, 340), kBackground) << "a clear _Color hides the sprite";
    hero->material().SetColor("_Color", Color::White());
    hero->SetColor({0.f, 1.f, 0.f, 1.f});  // tint: only green survives
    img = Frame();
    EXPECT_EQ(Rgb(img, 684, 340), 0x000000ffu) << "red × green tint is black";
    EXPECT_EQ(Rgb(img, 724, 380), 0x000000ffu) << "blue × green tint is black";

    // A second sprite over the hero: the higher sorting order wins, whatever
    // the creation order.
    hero->SetColor(Color::White());
    auto* over = GameObject::Create("Over");
    over->transform().SetPosition({1.f, 0.f, 0.f});
    auto* sr = over->AddComponent<SpriteRenderer>();
    sr->SetSprite("solid");
    sr->SetSortingOrder(2);
    img = Frame();
    EXPECT_EQ(Rgb(img, 700, 360), 0xff0000ffu) << "order 2 is behind the hero's 5";
    sr->SetSortingOrder(9);
    img = Frame();
    EXPECT_EQ(Rgb(img, 700, 360), 0x4080bfffu);
}

TEST_F(PixelTest, LetterboxBarsAtSixteenByTen) {
    ASSERT_TRUE(OpenWindow(1280, 800));
    BuildScene();
    RgbaImage img = Frame();
    ASSERT_EQ(img.height, 800);
    EXPECT_EQ(Rgb(img, 640, 10), 0x000000ffu) << "bar above";
    EXPECT_EQ(Rgb(img, 640, 790), 0x000000ffu) << "bar below";
    EXPECT_EQ(Rgb(img, 640, 100), kBackground);
    // The view is 1280×720 starting at y 40: the solid tile moves down 40 px.
    EXPECT_EQ(Rgb(img, 130, 618 + 40), 0x4080bfffu);
    EXPECT_EQ(Rgb(img, 684, 340 + 40), 0xff0000ffu);
    // Screen points (origin bottom-left) map back to the world.
    Vec3 w = camera->ScreenToWorldPoint({640.f, 400.f, 0.f});
    EXPECT_NEAR(w.x, 0.f, 1e-4f);
    EXPECT_NEAR(w.y, 0.f, 1e-4f);
    Vec3 s = camera->WorldToScreenPoint({-10.f, -5.625f, 0.f});
    EXPECT_NEAR(s.x, 0.f, 1e-3f);
    EXPECT_NEAR(s.y, 40.f, 1e-3f);
}

TEST_F(PixelTest, TiledFlipsAndRotations) {
    ASSERT_TRUE(OpenWindow(1280, 720));
    // A tile whose top-left quarter is red, its top-right one green, the rest blue.
    ArtShape blue = Square(32, kBlue), red = Square(16, kRed), green = Square(16, {0.f, 1.f, 0.f, 1.f});
    green.points[0] = {16.f, 0.f};
    art.AddSprite("quarter", 32, 32, 32.f, {0.5f, 0.5f}, {blue, red, green});
    BuildScene();
    hero->SetEnabled(false);
    ASSERT_TRUE(layer->MapVisual(3, "quarter"));
    using T = TilemapRenderer;
    struct Case {
        uint32_t flags;
        const char* name;
        int red, green;  // quadrants: 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
    };
    const Case cases[] = {{0, "none", 0, 1},
                          {T::kFlipX, "H", 1, 0},
                          {T::kFlipY, "V", 2, 3},
                          {T::kFlipX | T::kFlipY, "H+V (180)", 3, 2},
                          {T::kFlipD, "D (transpose)", 0, 2},
                          {T::kFlipD | T::kFlipX, "D+H (90 cw)", 1, 3},
                          {T::kFlipD | T::kFlipY, "D+V (90 ccw)", 2, 0},
                          {T::kFlipD | T::kFlipX | T::kFlipY, "D+H+V", 3, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        layer->SetCell(10, 6, 3, c.flags);  // world x 0..1, y -1..0: pixels 640..703, 360..423
        RgbaImage img = Frame();
        for (int q = 0; q < 4; ++q) {
            int x = 640 + (q % 2) * 32 + 16, y = 360 + (q / 2) * 32 + 16;
            uint32_t want = q == c.red ? 0xff0000ffu : q == c.green ? 0x00ff00ffu : 0x0000ffffu;
            EXPECT_EQ(Rgb(img, x, y), want) << "quadrant " << q;
        }
    }
}

TEST_F(PixelTest, TilesOutsideTheViewAreNotDrawn) {
    ASSERT_TRUE(OpenWindow(1280, 720));
    BuildScene();
    layer->SetGrid(2000, 100, {1.f, 1.f}, {-1000.f, 50.f});
    ASSERT_TRUE(layer->MapVisual(1, "solid"));
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 2000; ++c) layer->SetCell(c, r, 1);
    Frame();
    // 20 × 11.25 units visible: 21 × 12 (or 13) cells at most.
    EXPECT_GT(layer->lastDrawnCells(), 0);
    EXPECT_LE(layer->lastDrawnCells(), 21 * 13);
}

TEST_F(PixelTest, ParticlesDrawAsSprites) {
    ASSERT_TRUE(OpenWindow(1280, 720));
    BuildScene();
    auto* go = GameObject::Create("Sparks");
    go->transform().SetPosition({-3.f, 3.f, 0.f});
    auto* ps = go->AddComponent<ParticleSystem>();
    ParticleSettings s;
    s.sprite = "dot";
    s.speedMin = s.speedMax = 0.f;
    s.sizeMin = s.sizeMax = 0.5f;
    s.emissionRate = 0.f;
    s.burstCount = 3;
    s.lifetimeMin = s.lifetimeMax = 10.f;
    s.endColor = Color::White();
    s.playOnAwake = false;
    ps->SetSettings(s);
    ps->Play();
    RgbaImage img = Frame();
    // (-3, 3) is pixel (448, 168); the dots are 32 px wide.
    EXPECT_EQ(Rgb(img, 448, 168), 0xffffffffu);
    ps->Stop(true, true);
    img = Frame();
    EXPECT_EQ(Rgb(img, 448, 168), kBackground);
}

TEST_F(PixelTest, ScreenshotWritesTheFrame) {
    ASSERT_TRUE(OpenWindow(640, 360));
    BuildScene();
    rt.RunFrame();
    std::string path = (std::filesystem::temp_directory_path() / "gv_render_shot.png").string();
    std::filesystem::remove(path);
    auto saved = front.SaveScreenshot(path);
    ASSERT_TRUE(saved) << saved.error().ToString();  // after the next frame is drawn
    rt.RunFrame();
    SDL_Surface* s = IMG_Load(path.c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    ASSERT_EQ(rgba->w, 640);
    // Half scale: the hero's red half at (342, 170).
    auto* p = static_cast<uint8_t*>(rgba->pixels) + 170 * rgba->pitch + 342 * 4;
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
    SDL_FreeSurface(rgba);
    std::filesystem::remove(path);

    // The screenshot mode: frame N of a virtual-clock run.
    auto captured = front.RunAndCapture(rt, 3, path);
    ASSERT_TRUE(captured) << captured.error().ToString();
    EXPECT_TRUE(std::filesystem::exists(path));
    std::filesystem::remove(path);
    auto refused = front.RunAndCapture(rt, 1, "/nonexistent-dir/x.png");
    ASSERT_FALSE(refused);
    const std::string err2 = refused.error().ToString();
    EXPECT_NE(err2.find("/nonexistent-dir/x.png"), std::string::npos) << err2;
}

TEST_F(PixelTest, PngOfTheSameNameReplacesTheDrawing) {
    ASSERT_TRUE(OpenWindow(1280, 720));
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("gv_png_art_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The definition draws a red square; the PNG beside it is green.
    std::ofstream(dir / "crate.json")
        << R"({"sprites": {"crate": {"size": [32, 32], "ppu": 32, "shapes": [{"rect": [0, 0, 32, 32], "fill": "#ff0000"}]}}})";
    SDL_Surface* png = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(png, nullptr, SDL_MapRGBA(png->format, 0, 255, 0, 255));
    ASSERT_EQ(IMG_SavePNG(png, (dir / "crate.png").string().c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(png);
    auto r = art.LoadFolder(dir.string());
    ASSERT_TRUE(r) << r.error().ToString();
    BuildScene();
    auto* go = GameObject::Create("Crate");
    go->transform().SetPosition({-3.f, 3.f, 0.f});
    auto* sr = go->AddComponent<SpriteRenderer>();
    ASSERT_TRUE(sr->SetSprite("crate"));
    RgbaImage img = Frame();
    // The definition's size places it: 1×1 unit = 64 px around (448, 168),
    // the 16 px picture stretched to fill it.
    EXPECT_EQ(Rgb(img, 420, 140), 0x00ff00ffu);
    EXPECT_EQ(Rgb(img, 475, 195), 0x00ff00ffu);
    EXPECT_EQ(Rgb(img, 410, 168), kBackground);
    fs::remove_all(dir);
}

TEST_F(PixelTest, TextIsDrawnOnceAndCached) {
    ASSERT_TRUE(OpenWindow(640, 360));
    BuildScene();
    TextRenderer& text = front.text();
    RgbaImage img;
    for (int frame = 0; frame < 3; ++frame) {
        front.RenderFrame();
        Vec2 a = text.Draw("New game", 20.f, 20.f, 24, Color::White());
        Vec2 b = text.Draw("新しいゲーム", 20.f, 60.f, 24, {1.f, 1.f, 0.f, 1.f});
        EXPECT_GT(a.x, 40.f);
        EXPECT_GT(b.x, 40.f) << "the CJK face renders Japanese";
        if (frame == 2) {
            ASSERT_TRUE(front.ReadPixels(img));
        }
        front.Present();
    }
    EXPECT_EQ(text.renderCount(), 2) << "unchanged texts are not rendered again";
    int lit = 0;
    for (int y = 60; y < 90; ++y)
        for (int x = 20; x < 160; ++x) lit += (img.At(x, y) >> 24) > 200 && ((img.At(x, y) >> 16) & 0xff) > 200;
    EXPECT_GT(lit, 30) << "yellow glyph pixels under the Japanese text";
}

}  // namespace
