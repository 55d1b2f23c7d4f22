// The UI drawn through SDL's software renderer into a surface: boxes, a
// filled bar cut at its fill, and texts through the text renderer, whose
// cache draws a steady text without rendering it again.

#include <SDL.h>

#include "UiFixture.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/ui/sdl/UiSdlRenderer.hpp"

using namespace engine;
using namespace engine::ui;
using ui_test::UiFixture;

namespace {

class UiSdlTest : public UiFixture {
protected:
    void SetUp() override {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA8888);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        renderer = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(renderer, nullptr) << SDL_GetError();
        text = std::make_unique<TextRenderer>(renderer);
        drawer = std::make_unique<UiSdlRenderer>(renderer, *text);
        drawer->Install(UiSystem::Get());
    }
    void TearDown() override {
        drawer.reset();
        text.reset();
        if (renderer) SDL_DestroyRenderer(renderer);
        if (surface) SDL_FreeSurface(surface);
    }
    void Frame() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        drawer->DrawFrame(UiSystem::Get());
        SDL_RenderPresent(renderer);
        text->EndFrame();
    }
    uint32_t At(int x, int y) const {
        const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
        return reinterpret_cast<const uint32_t*>(row)[x] | 0xffu;
    }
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
    EXPECT_EQ(CountNot({0, 0, 150, 150}, 0x000000ffu), 0);
    int renders = text->renderCount();
    EXPECT_GE(renders, 1);
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(text->renderCount(), renders) << "a steady text is drawn from the cache";
    EXPECT_EQ(CountNot({790, 310, 300, 100}, 0x000000ffu), inked);

    // Fading the text tints the cached texture: still no new rendering.
    t->color.a = 0.5f;
    Frame();
    EXPECT_EQ(text->renderCount(), renders);
    t->SetText("Back");
    Frame();
    EXPECT_EQ(text->renderCount(), renders + 1);
}

}  // namespace
