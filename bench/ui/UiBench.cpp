// One frame of a HUD canvas (ten texts, four images, one filled bar) built
// and drawn through the UI's SDL drawer into a software surface, after a
// warm-up: heap allocations per steady frame (ours and SDL's) and how many
// texts the text renderer had to render (0: every text from its cache).
// A second case changes the bar's fill and two texts' colours every frame,
// as a HUD does while the jetpack drains and a curtain fades.

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "AllocCounter.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiSystem.hpp"
#include "engine/ui/sdl/UiSdlRenderer.hpp"

// Counts every call to the three allocating hooks below and is never reset, so readers take the
// difference of two loads. It is only a tally that orders no other data, hence relaxed increments.
static std::atomic<long long> gSdlAllocs{0};
static void* SdlMalloc(size_t n) {
    gSdlAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
static void* SdlCalloc(size_t n, size_t s) {
    gSdlAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::calloc(n, s);
}
// Counts as one allocation even when the block shrinks or stays in place.
static void* SdlRealloc(void* p, size_t n) {
    gSdlAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::realloc(p, n);
}
// Must stay paired with the std allocators above, since SDL passes their blocks here. Frees are
// not counted.
static void SdlFree(void* p) { std::free(p); }

using namespace engine;
using namespace engine::ui;

namespace {

constexpr int kFrames = 2000;

// rt is declared first so that it exists before the constructor creates game objects and is
// destroyed after the destructor body has run.
struct Hud {
    Runtime rt{RuntimeConfig{1.0 / 60.0}};
    SDL_Surface* surface = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<TextRenderer> text;
    std::unique_ptr<UiSdlRenderer> drawer;
    std::vector<Text*> texts;
    Image* bar = nullptr;

    Hud() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, 1280, 720, 32, SDL_PIXELFORMAT_RGBA32);
        renderer = SDL_CreateSoftwareRenderer(surface);
        text = std::make_unique<TextRenderer>(renderer);
        drawer = std::make_unique<UiSdlRenderer>(renderer, *text);
        // This instance is shared by successive Huds, so it is reset before the drawer and screen
        // size are set, and again on destruction.
        UiSystem& ui = UiSystem::Get();
        ui.Reset();
        drawer->Install(ui);
        ui.SetScreenSize(1280, 720);
        GameObject* canvas = GameObject::Create("HUD");
        canvas->AddComponent<RectTransform>();
        canvas->AddComponent<Canvas>();
        // One point serves as both anchors and the pivot: {1, 1} pins an element's own corner to
        // the same corner of the canvas, and pos then shifts it from there.
        auto element = [&](const std::string& name, Vec2 anchor, Vec2 pos, Vec2 size) {
            GameObject* go = GameObject::Create(name);
            go->transform().SetParent(&canvas->transform(), false);
            auto* r = go->AddComponent<RectTransform>();
            r->anchorMin = r->anchorMax = r->pivot = anchor;
            r->anchoredPosition = pos;
            r->sizeDelta = size;
            return go;
        };
        const char* labels[10] = {"12/20 DVDs", "00:42:17", "Deaths: 31", "Torches 17/40", "Notes 9/16",
                                  "Paused",     "Resume",   "Options",    "Save and quit", "ジェットパック"};
        for (int i = 0; i < 10; ++i) {
            // Rows are 40 apart and 36 high, leaving a gap of 4; the last one (i = 9) sits at y =
            // -380.
            GameObject* go = element("Text" + std::to_string(i), {0, 1}, {20.f, -20.f - 40.f * i}, {400, 36});
            Text* t = go->AddComponent<Text>();
            t->fontSize = 28;
            t->SetText(labels[i]);
            t->face = i == 9 ? FontFace::Japanese : FontFace::Latin;
            texts.push_back(t);
        }
        for (int i = 0; i < 4; ++i)
            element("Image" + std::to_string(i), {1, 1}, {-20.f - 70.f * i, -20.f}, {60, 60})
                ->AddComponent<Image>()
                ->color = Color{0.2f * i, 0.5f, 0.8f, 1.f};
        bar = element("Bar", {0.5f, 0}, {0, 30}, {400, 24})->AddComponent<Image>();
        bar->filled = true;
        bar->fillAmount = 0.6f;
        bar->color = Color{1.f, 0.6f, 0.1f, 1.f};
        for (int i = 0; i < 10; ++i) Frame();  // warm-up: every text rendered into the cache once
    }
    ~Hud() {
        // Both objects use the renderer and the drawer refers to the text renderer, so they go
        // first, in this order. Left to member destruction, they would outlive the renderer.
        drawer.reset();
        text.reset();
        SDL_DestroyRenderer(renderer);
        SDL_FreeSurface(surface);
        UiSystem::Get().Reset();
    }
    // The clear gives each frame the same black background, so translucent elements do not build
    // up over the previous frame.
    void Frame() {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        drawer->DrawFrame(UiSystem::Get());
        SDL_RenderPresent(renderer);
        text->EndFrame();
    }
};

void Run(benchmark::State& state, bool changing) {
    Hud hud;
    // Read after the constructor's warm-up, so those renders are left out. The reported figure is
    // a total for the run, not per frame.
    int renders0 = hud.text->renderCount();
    long long news = 0, sdl = 0, frames = 0;
    for (auto _ : state) {
        // Done before the counters and clock are read, so the changes themselves cost nothing in
        // the results. At frame 75 the fill is 0.875, the alpha 15/60 = 0.25 and the red 15/30 =
        // 0.5.
        if (changing) {
            hud.bar->fillAmount = 0.5f + 0.5f * float(frames % 100) / 100.f;
            hud.texts[5]->color.a = float(frames % 60) / 60.f;
            hud.texts[6]->color.r = float(frames % 30) / 30.f;
        }
        long long n0 = static_cast<long long>(benchsupport::Allocations()), s0 = gSdlAllocs.load();
        auto t0 = std::chrono::steady_clock::now();
        {
            benchsupport::TraceScope trace;
            hud.Frame();
        }
        auto t1 = std::chrono::steady_clock::now();
        // The shared counter sees SDL's allocations too: ours are the rest.
        const long long sdlNow = gSdlAllocs.load() - s0;
        // If the shared counter rose by 7 and SDL's by 3, 4 are ours.
        news += static_cast<long long>(benchsupport::Allocations()) - n0 - sdlNow;
        sdl += sdlNow;
        ++frames;
        // The benchmarks use manual time, so each iteration must report its seconds here.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    state.counters["allocs_per_frame"] = double(news) / double(std::max(1LL, frames));
    state.counters["sdl_allocs_per_frame"] = double(sdl) / double(std::max(1LL, frames));
    state.counters["texts_rendered"] = double(hud.text->renderCount() - renders0);
    state.counters["draws_per_frame"] = double(hud.drawer->lastList().commands.size());
}

void BM_HudFrame_Steady(benchmark::State& state) { Run(state, false); }
void BM_HudFrame_FadingAndFilling(benchmark::State& state) { Run(state, true); }

}  // namespace

BENCHMARK(BM_HudFrame_Steady)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HudFrame_FadingAndFilling)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Must precede any other SDL call that allocates, or a block from SDL's default allocator
    // could reach SdlFree.
    SDL_SetMemoryFunctions(SdlMalloc, SdlCalloc, SdlRealloc, SdlFree);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
