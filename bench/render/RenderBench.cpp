// The cost of drawing a frame of a large tile map with 500 sprites in view,
// in SDL's software renderer at 1280x720, the camera moving:
//   Frame/Ours       a whole frame through the engine: visibility, the draw
//                    list (culling, sorting, placing) and SDL's copies
//   Frame/DirectSdl  the same visible tiles and sprites, copied by calling SDL
//                    directly from lists prepared beforehand (the floor)
//   Frame/OursVersusDirectSdl  the two above interleaved frame by frame on
//                    one window, the direct copy drawing our frame's own
//                    list: the ratio to compare (the two separate runs swing
//                    with the machine's load)
//   Frame/OwnWork    our work alone: the frame loop, visibility and the draw
//                    list, without SDL's draw calls
//   Visibility/N     the visibility pass with N renderers on the map
// Each reports the median and 99th percentile frame time; Frame/Ours also the
// heap allocations per steady-state frame, counted by the shared counter
// (every malloc of the process) less SDL's memory functions (SDL's own,
// reported apart).

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

#include "AllocCounter.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/TilemapRenderer.hpp"
#include "engine/render/sdl/SdlFrontEnd.hpp"
#include "engine/render/sdl/SdlSpriteDrawer.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/runtime/Runtime.hpp"

// ---- Allocation counting ------------------------------------------------------------

static std::atomic<long long> gSdlAllocs{0};

static void* SdlMalloc(size_t n) {
    gSdlAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
static void* SdlCalloc(size_t n, size_t s) {
    gSdlAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::calloc(n, s);
}
static void* SdlRealloc(void* p, size_t n) {
    gSdlAllocs.fetch_add(1, std::memory_order_relaxed);
    return std::realloc(p, n);
}
static void SdlFree(void* p) { std::free(p); }

using namespace engine;

namespace {

constexpr int kCols = 600, kRows = 200;  // 120,000 cells per layer
constexpr float kCell = 0.32f;           // Tiled's 32 px at 100 px per unit
constexpr float kOrtho = 2.4f;           // 4.8 units high: 15 cells, 150 px per unit
constexpr int kSprites = 500;
constexpr int kFrames = 1500;            // timed frames per benchmark

double Now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Percentiles(benchmark::State& state, std::vector<double>& t) {
    if (t.empty()) return;
    std::sort(t.begin(), t.end());
    state.counters["median_ms"] = t[t.size() / 2] * 1e3;
    state.counters["p99_ms"] = t[std::min(t.size() - 1, t.size() * 99 / 100)] * 1e3;
}

/// A level-sized scene: two full-size tile layers (a background wall and
/// the solid ground with platforms, slopes and one-way planks) and 500
/// sprites spread over the part of the map that stays in view while the
/// camera sways; half of them move every frame.
struct Scene {
    Runtime rt;
    ArtLibrary art;
    RenderWorld render{rt};
    Camera* camera = nullptr;
    std::vector<SpriteRenderer*> sprites;
    std::vector<Vec2> home;
    Vec2 centre{kCols * kCell * 0.5f, kRows * kCell * 0.5f};
    int frame = 0;

    Scene() {
        auto r = art.LoadFolder(std::string(GV_SOURCE_DIR) + "/content/art");
        if (!r) {
            fprintf(stderr, "%s\n", r.error().ToString().c_str());
            std::abort();
        }
        auto* camGo = GameObject::Create("Main Camera");
        camGo->SetTag("MainCamera");
        camera = camGo->AddComponent<Camera>();
        camera->SetOrthographicSize(kOrtho);

        auto* bgGo = GameObject::Create("Background");
        auto* bg = bgGo->AddComponent<TilemapRenderer>();
        bg->SetSortingLayerName("Background");
        bg->SetGrid(kCols, kRows, {kCell, kCell}, {0.f, kRows * kCell});
        bg->MapVisual(1, "tile_wall");
        for (int y = 0; y < kRows; ++y)
            for (int x = 0; x < kCols; ++x) bg->SetCell(x, y, 1);

        auto* solidGo = GameObject::Create("Solid");
        auto* solid = solidGo->AddComponent<TilemapRenderer>();
        solid->SetGrid(kCols, kRows, {kCell, kCell}, {0.f, kRows * kCell});
        const char* visuals[] = {"tile_solid", "tile_solid_top", "tile_oneway", "tile_slope_up", "tile_slope_down",
                                 "tile_breakable", "tile_spikes"};
        for (uint32_t i = 0; i < 7; ++i) solid->MapVisual(i + 1, visuals[i]);
        for (int x = 0; x < kCols; ++x) {
            int ground = kRows / 2 + int(6 * std::sin(x * 0.07f));  // rows from the top
            for (int y = ground; y < kRows; ++y) solid->SetCell(x, y, y == ground ? 2 : 1);
            if (x % 9 < 4) solid->SetCell(x, ground - 5 - (x / 9) % 3, 3);
            if (x % 23 == 0) solid->SetCell(x, ground - 1, 6);
            if (x % 31 == 5) solid->SetCell(x, ground - 1, 7);
        }

        const char* kinds[] = {"zombie_walk_0", "dvd", "torch_lit_0", "note", "bubble", "portal_0", "door",
                               "switch", "player_idle_0", "fireball_0"};
        uint32_t rng = 12345;
        auto rnd = [&] {
            rng = rng * 1664525u + 1013904223u;
            return (rng >> 8) / 16777216.f;
        };
        // The sway is ±1 unit: keep the sprites 1.3 units inside the view.
        float hw = kOrtho * kGameAspect - 1.3f, hh = kOrtho - 0.3f;
        for (int i = 0; i < kSprites; ++i) {
            auto* go = GameObject::Create("Sprite");
            Vec2 p{centre.x + (rnd() * 2.f - 1.f) * hw, centre.y + (rnd() * 2.f - 1.f) * hh};
            go->transform().SetPosition({p.x, p.y, 0.f});
            auto* sr = go->AddComponent<SpriteRenderer>();
            sr->SetSprite(kinds[i % 10]);
            sr->SetSortingLayerName("Objects");
            sr->SetSortingOrder(i % 7);
            sr->SetFlipX(i % 3 == 0);
            sprites.push_back(sr);
            home.push_back(p);
        }
        Step();
    }

    /// The game's side of a frame: the camera sways, half the sprites bob.
    void Step() {
        float t = frame * (1.f / 60.f);
        camera->transform().SetPosition({centre.x + std::sin(t * 0.9f), centre.y + 0.2f * std::sin(t * 1.7f), -10.f});
        for (size_t i = 0; i < sprites.size(); i += 2)
            sprites[i]->transform().SetPosition({home[i].x, home[i].y + 0.1f * std::sin(t * 3.f + i), 0.f});
        ++frame;
    }
};

void OpenWindow(SdlFrontEnd& front) {
    if (auto opened = front.Open({.title = "bench", .width = 1280, .height = 720, .hidden = true}); !opened) {
        fprintf(stderr, "cannot open a window: %s\n", opened.error().ToString().c_str());
        std::abort();
    }
}

void BM_Frame_Ours(benchmark::State& state) {
    Scene scene;
    SdlFrontEnd front;
    OpenWindow(front);
    front.Attach(scene.rt, scene.render);
    for (int i = 0; i < 200; ++i) scene.Step(), scene.rt.RunFrame();  // textures made, buffers grown
    std::vector<double> times;
    times.reserve(kFrames);
    long long news = 0, sdl = 0, frames = 0;
    for (auto _ : state) {
        scene.Step();
        long long n0 = static_cast<long long>(benchsupport::Allocations()), s0 = gSdlAllocs.load();
        double t0 = Now();
        scene.rt.RunFrame();
        double dt = Now() - t0;
        // The shared counter sees SDL's allocations too: ours are the rest.
        const long long sdlNow = gSdlAllocs.load() - s0;
        news += static_cast<long long>(benchsupport::Allocations()) - n0 - sdlNow;
        sdl += sdlNow;
        ++frames;
        times.push_back(dt);
        state.SetIterationTime(dt);
    }
    Percentiles(state, times);
    state.counters["allocs_per_frame"] = double(news) / double(std::max(1LL, frames));
    state.counters["sdl_allocs_per_frame"] = double(sdl) / double(std::max(1LL, frames));
    state.counters["draws_per_frame"] = double(front.lastDrawList().cmds.size());
    front.Close();
}

/// A frame's draw list as plain SDL records: what the direct-SDL floor draws.
struct Item {
    SDL_Texture* tex;
    SDL_Rect dst;
    Uint8 r, g, b, a;
};

/// The direct-SDL frame: clear the view, copy each record with its colour, present.
void DrawDirect(SDL_Renderer* ren, const SDL_Rect& view, const std::vector<Item>& items) {
    SDL_SetRenderDrawColor(ren, 18, 18, 28, 255);
    SDL_RenderFillRect(ren, &view);
    for (const Item& it : items) {
        SDL_SetTextureColorMod(it.tex, it.r, it.g, it.b);
        SDL_SetTextureAlphaMod(it.tex, it.a);
        SDL_RenderCopy(ren, it.tex, nullptr, &it.dst);
    }
    SDL_RenderPresent(ren);
}

void BM_Frame_DirectSdl(benchmark::State& state) {
    Scene scene;
    SdlFrontEnd front;
    OpenWindow(front);
    // Prepare: the draw lists of a stretch of the camera's path, turned into
    // plain texture/rectangle/colour records.
    std::vector<std::vector<Item>> lists;
    SDL_Renderer* ren = front.renderer();
    SdlSpriteDrawer& drawer = front.sprites();
    DrawList dl;
    Rect vp = front.GameViewRect();
    drawer.SetRasterPixelsPerUnit(vp.height / (2.f * kOrtho));
    for (int f = 0; f < 240; ++f) {
        scene.Step();
        scene.rt.RunFrame();
        scene.render.BuildDrawList(*scene.camera, vp, dl);
        std::vector<Item> items;
        for (const DrawCmd& c : dl.cmds) {
            SDL_Texture* t = drawer.Texture(*c.sprite, c.flags & 3u);
            int x0 = int(std::lround(c.x)), y0 = int(std::lround(c.y));
            items.push_back({t, {x0, y0, int(std::lround(c.x + c.w)) - x0, int(std::lround(c.y + c.h)) - y0}, c.r, c.g,
                             c.b, c.a});
        }
        lists.push_back(std::move(items));
    }
    std::vector<double> times;
    times.reserve(kFrames);
    size_t i = 0;
    SDL_Rect view{0, 0, 1280, 720};
    long long sdl = 0, frames = 0;
    for (auto _ : state) {
        const auto& items = lists[i++ % lists.size()];
        long long s0 = gSdlAllocs.load();
        double t0 = Now();
        DrawDirect(ren, view, items);
        double dt = Now() - t0;
        sdl += gSdlAllocs.load() - s0;
        ++frames;
        times.push_back(dt);
        state.SetIterationTime(dt);
    }
    Percentiles(state, times);
    state.counters["draws_per_frame"] = double(lists.back().size());
    state.counters["sdl_allocs_per_frame"] = double(sdl) / double(std::max(1LL, frames));
    front.Close();
}

/// Our frame and the direct-SDL floor, interleaved frame by frame on one
/// window: each iteration runs one of our frames, then copies that frame's
/// own draw list (its tiles and sprites, turned into SDL records outside the
/// timing) by calling SDL directly. Both see the same load and the same
/// machine noise, so their ratio holds still from run to run.
void BM_Frame_OursVersusDirectSdl(benchmark::State& state) {
    Scene scene;
    SdlFrontEnd front;
    OpenWindow(front);
    front.Attach(scene.rt, scene.render);
    for (int i = 0; i < 200; ++i) scene.Step(), scene.rt.RunFrame();  // textures made, buffers grown
    SDL_Renderer* ren = front.renderer();
    SdlSpriteDrawer& drawer = front.sprites();
    std::vector<Item> items;
    items.reserve(4096);
    std::vector<double> ours, direct, ratio;
    ours.reserve(kFrames);
    direct.reserve(kFrames);
    ratio.reserve(kFrames);
    SDL_Rect view{0, 0, 1280, 720};
    long long news = 0, frames = 0;
    for (auto _ : state) {
        scene.Step();
        long long n0 = static_cast<long long>(benchsupport::Allocations()), s0 = gSdlAllocs.load();
        double t0 = Now();
        scene.rt.RunFrame();
        double t1 = Now();
        const long long sdlNow = gSdlAllocs.load() - s0;
        news += static_cast<long long>(benchsupport::Allocations()) - n0 - sdlNow;
        items.clear();
        for (const DrawCmd& c : front.lastDrawList().cmds) {
            SDL_Texture* t = drawer.Texture(*c.sprite, c.flags & 3u);
            int x0 = int(std::lround(c.x)), y0 = int(std::lround(c.y));
            items.push_back({t, {x0, y0, int(std::lround(c.x + c.w)) - x0, int(std::lround(c.y + c.h)) - y0}, c.r, c.g,
                             c.b, c.a});
        }
        double t2 = Now();
        DrawDirect(ren, view, items);
        double t3 = Now();
        ++frames;
        ours.push_back(t1 - t0);
        direct.push_back(t3 - t2);
        ratio.push_back((t1 - t0) / (t3 - t2));
        state.SetIterationTime((t1 - t0) + (t3 - t2));
    }
    double sumOurs = 0, sumDirect = 0;
    for (double v : ours) sumOurs += v;
    for (double v : direct) sumDirect += v;
    std::sort(ours.begin(), ours.end());
    std::sort(direct.begin(), direct.end());
    std::sort(ratio.begin(), ratio.end());
    state.counters["ours_median_ms"] = ours[ours.size() / 2] * 1e3;
    state.counters["direct_median_ms"] = direct[direct.size() / 2] * 1e3;
    state.counters["ratio_of_medians"] = ours[ours.size() / 2] / direct[direct.size() / 2];
    state.counters["ratio_of_totals"] = sumOurs / sumDirect;
    state.counters["median_frame_ratio"] = ratio[ratio.size() / 2];
    state.counters["allocs_per_frame"] = double(news) / double(std::max(1LL, frames));
    front.Close();
}

void BM_Frame_OwnWork(benchmark::State& state) {
    Scene scene;
    DrawList dl;
    Rect vp{0.f, 0.f, 1280.f, 720.f};
    for (int i = 0; i < 200; ++i) {
        scene.Step();
        scene.rt.RunFrame();
        scene.render.BuildDrawList(*scene.camera, vp, dl);
    }
    std::vector<double> times;
    times.reserve(kFrames);
    long long news = 0, frames = 0;
    for (auto _ : state) {
        scene.Step();
        long long n0 = static_cast<long long>(benchsupport::Allocations());
        double t0 = Now();
        scene.rt.RunFrame();  // includes the visibility pass
        scene.render.BuildDrawList(*scene.camera, vp, dl);
        double dt = Now() - t0;
        benchmark::DoNotOptimize(dl.cmds.data());
        news += static_cast<long long>(benchsupport::Allocations()) - n0;
        ++frames;
        times.push_back(dt);
        state.SetIterationTime(dt);
    }
    Percentiles(state, times);
    state.counters["allocs_per_frame"] = double(news) / double(std::max(1LL, frames));
    state.counters["draws_per_frame"] = double(dl.cmds.size());
}

/// Twenty texts of a menu and a HUD (Latin and Japanese) drawn every frame,
/// one of them (a timer) changing once a second: the cache renders only the
/// changed one and a steady frame allocates nothing of ours.
void BM_Text_Cached(benchmark::State& state) {
    SdlFrontEnd front;
    OpenWindow(front);
    TextRenderer& text = front.text();
    const char* lines[] = {"New game", "Continue", "Options", "Quit", "Music volume", "Effects volume", "Full screen",
                           "Vertical sync", "Language", "Back", "新しいゲーム", "続ける", "オプション", "終了",
                           "DVDs 14 of 20", "Deaths 3", "Bonus mode", "Thumb control", "Vibration"};
    char timer[32];
    auto frame = [&](int f) {
        SDL_RenderClear(front.renderer());
        for (int k = 0; k < 19; ++k) text.Draw(lines[k], 40.f, 20.f + k * 34.f, 24, Color::White());
        std::snprintf(timer, sizeof timer, "00:%02d", (f / 60) % 60);
        text.Draw(timer, 1200.f, 20.f, 24, {1.f, 0.9f, 0.3f, 1.f}, TextAlign::Right);
        text.EndFrame();
        SDL_RenderPresent(front.renderer());
    };
    int f = 0;
    for (int i = 0; i < 120; ++i) frame(f++);
    int renders0 = text.renderCount();
    std::vector<double> times;
    times.reserve(kFrames);
    long long news = 0, frames = 0;
    for (auto _ : state) {
        long long n0 = static_cast<long long>(benchsupport::Allocations());
        double t0 = Now();
        frame(f++);
        double dt = Now() - t0;
        news += static_cast<long long>(benchsupport::Allocations()) - n0;
        ++frames;
        times.push_back(dt);
        state.SetIterationTime(dt);
    }
    Percentiles(state, times);
    state.counters["renders_per_frame"] = double(text.renderCount() - renders0) / double(std::max(1LL, frames));
    state.counters["allocs_per_frame"] = double(news) / double(std::max(1LL, frames));
    front.Close();
}

/// N static sprites scattered over the whole map plus the camera moving
/// across it: the visibility pass alone.
void BM_Visibility(benchmark::State& state) {
    Runtime rt;
    ArtLibrary art;
    art.AddSprite("s", 32, 32, 100.f, {0.5f, 0.5f}, {});
    RenderWorld render(rt);
    auto* camGo = GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    Camera* cam = camGo->AddComponent<Camera>();
    cam->SetOrthographicSize(kOrtho);
    uint32_t rng = 99;
    auto rnd = [&] {
        rng = rng * 1664525u + 1013904223u;
        return (rng >> 8) / 16777216.f;
    };
    const int n = int(state.range(0));
    for (int i = 0; i < n; ++i) {
        auto* go = GameObject::Create("s");
        go->transform().SetPosition({rnd() * kCols * kCell, rnd() * kRows * kCell, 0.f});
        go->AddComponent<SpriteRenderer>()->SetSprite("s");
    }
    int frame = 0;
    auto place = [&] {
        float t = frame++ * (1.f / 60.f);
        cam->transform().SetPosition({20.f + 150.f * (0.5f + 0.5f * std::sin(t * 0.2f)), 32.f, -10.f});
    };
    for (int i = 0; i < 60; ++i) place(), render.UpdateVisibility();
    std::vector<double> times;
    times.reserve(kFrames);
    long long tested = 0, frames = 0;
    for (auto _ : state) {
        place();
        double t0 = Now();
        render.UpdateVisibility();
        double dt = Now() - t0;
        tested += render.lastStats().tested;
        ++frames;
        times.push_back(dt);
        state.SetIterationTime(dt);
    }
    Percentiles(state, times);
    state.counters["tested_per_frame"] = double(tested) / double(std::max(1LL, frames));
}

BENCHMARK(BM_Frame_Ours)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_DirectSdl)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_OursVersusDirectSdl)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Frame_OwnWork)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text_Cached)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Visibility)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(kFrames)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Off-screen and in software, as on a machine without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    SDL_SetMemoryFunctions(SdlMalloc, SdlCalloc, SdlRealloc, SdlFree);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
