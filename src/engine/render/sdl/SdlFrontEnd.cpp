/*
 * Owns the SDL window and renderer and drives the game's frames through them. Open creates
 * everything, Attach hooks event pumping and drawing into the runtime, and Run repeats frames with
 * a pause between them. Within a drawn frame the order is RenderFrame, any pending screenshot,
 * then Present; _drawnSincePresent records whether the picture can still be read back. _minimized,
 * set from window events, stops drawing and slows the pace. Close undoes it all and also serves as
 * the cleanup for a failed Open.
 */
#include "engine/render/sdl/SdlFrontEnd.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "engine/log/Log.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Letterbox.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/render/sdl/SdlSpriteDrawer.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/runtime/Runtime.hpp"

namespace engine {

namespace {
// A monotonic clock, so changes to the system time cannot disturb the frame deadlines.
double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Result<void> WritePng(const RgbaImage& img, const std::string& path) {
    // The surface borrows the image's pixels instead of copying them, so img must outlive it. Rows
    // are tightly packed at 4 bytes per pixel.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(img.pixels.data()), img.width,
                                                        img.height, 32, img.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return Error{"", std::string("cannot wrap the frame: ") + SDL_GetError()};
    int rc = IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
    if (rc != 0) return Error{path, std::string("cannot write PNG: ") + IMG_GetError()};
    return {};
}
}  // namespace

SdlFrontEnd::SdlFrontEnd() = default;
SdlFrontEnd::~SdlFrontEnd() { Close(); }

// Starts the video subsystem just to see which driver SDL picks. SDL counts subsystem starts, so
// the matching quit does not shut down video for a window that is already open.
Result<void> SdlFrontEnd::DisplayAvailable() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return Error{"", SDL_GetError()};
    // Without a display SDL falls back to its offscreen (or dummy) driver,
    // which draws where nobody sees it: that is no display, unless someone
    // asked for that driver by name.
    std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    // The driver name had to be copied before this, since SDL reports no current driver once video
    // has stopped.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked))
        return Error{"", "no display server (SDL could only use its " + driver + " driver)"};
    return {};
}

Result<void> SdlFrontEnd::Open(const FrontEndConfig& cfg) {
    // A second call on an open window succeeds without applying the new settings.
    if (_window) return {};
    auto fail = [&](const std::string& what) -> Result<void> {
        // The SDL error is taken before Close, whose own SDL calls could replace it.
        Error e{what, SDL_GetError()};
        Close();
        return e;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL video");
    _sdlInit = true;
    // Missing PNG support does not stop the window from opening; the flag only records that
    // IMG_Quit is due later.
    if ((IMG_Init(IMG_INIT_PNG) & IMG_INIT_PNG) != 0) _imgInit = true;
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI;
    if (cfg.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (cfg.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (cfg.fullScreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    _window = SDL_CreateWindow(cfg.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, cfg.width,
                               cfg.height, flags);
    if (!_window) return fail("SDL_CreateWindow");
    SDL_SetWindowMinimumSize(_window, 320, 180);
    Uint32 rflags = cfg.vsync > 0 ? SDL_RENDERER_PRESENTVSYNC : 0;
    _renderer = SDL_CreateRenderer(_window, -1, rflags);
    if (!_renderer) return fail("SDL_CreateRenderer");
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    _sprites = std::make_unique<SdlSpriteDrawer>(_renderer);
    _text = std::make_unique<TextRenderer>(_renderer);
    // Installed only after window, renderer and drawers exist, so a failed Open leaves the
    // previous Display backend in place.
    Display::SetBackend(this);
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(_renderer, &info);
    Log::Info(std::string("Window open: ") + std::to_string(Width()) + "x" + std::to_string(Height()) + ", renderer " +
              (info.name ? info.name : "?") + ", video driver " + SDL_GetCurrentVideoDriver() + ", " +
              std::to_string(RefreshRate()) + " Hz");
    return {};
}

// Each step checks what exists, so this works after a partial Open and when called twice. The
// hooks go first because they capture this object, then the drawers built on the renderer, then
// the renderer, and the window last.
void SdlFrontEnd::Close() {
    Detach();
    // Another backend may have been installed since; that one is left alone.
    if (Display::backend() == this) Display::SetBackend(nullptr);
    _text.reset();
    _sprites.reset();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    _renderer = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
    if (_imgInit) IMG_Quit();
    _imgInit = false;
    if (_sdlInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    _sdlInit = false;
}

void SdlFrontEnd::Attach(Runtime& runtime, RenderWorld& render) {
    // Drops earlier hooks, so attaching again does not pump and draw twice per frame.
    Detach();
    _runtime = &runtime;
    _render = &render;
    _hookPoll = runtime.ConnectHook(Phase::PollInput, -1000, [this] { PumpEvents(); });
    _hookDraw = runtime.ConnectHook(Phase::Draw, 0, [this] {
        if (!_window || _minimized) return;
        RenderFrame();
        if (!_pendingShot.empty()) {
            // The path is emptied before saving, and RunAndCapture relies on that: an empty path
            // afterwards tells it that this hook ran. SaveScreenshot writes at once here because
            // the frame is drawn but not yet presented.
            std::string path = std::move(_pendingShot);
            _pendingShot.clear();
            _shot = SaveScreenshot(path);
            if (!_shot) Log::Error("Screenshot: " + _shot.error().ToString());
        }
        Present();
    });
}

void SdlFrontEnd::Detach() {
    _hookPoll.Disconnect();
    _hookDraw.Disconnect();
    _runtime = nullptr;
    _render = nullptr;
}

Rect SdlFrontEnd::GameViewRect() const {
    Letterbox lb = ComputeLetterbox(Width(), Height());
    return {float(lb.x), float(lb.y), float(lb.width), float(lb.height)};
}

void SdlFrontEnd::RenderFrame() {
    if (!_renderer) return;
    int w = Width(), h = Height();
    Camera* cam = Camera::main();
    Rect vp = cam ? cam->PixelRect() : GameViewRect();
    // Black bars around the view (the view itself is filled by its background).
    SDL_SetRenderDrawColor(_renderer, 0, 0, 0, 255);
    SDL_Rect bars[4];
    int n = 0;
    int vx = int(vp.x), vy = int(vp.y), vw = int(vp.width), vh = int(vp.height);
    if (vy > 0) bars[n++] = {0, 0, w, vy};
    if (vy + vh < h) bars[n++] = {0, vy + vh, w, h - (vy + vh)};
    // The side bars span only the view's height, so they do not overlap the top and bottom ones.
    // In a 1280x800 window a 1280x720 view at y 40 gets two bars 40 high, at y 0 and y 760, and no
    // side bars.
    if (vx > 0) bars[n++] = {0, vy, vx, vh};
    if (vx + vw < w) bars[n++] = {vx + vw, vy, w - (vx + vw), vh};
    if (n) SDL_RenderFillRects(_renderer, bars, n);
    if (cam && _render) {
        _render->BuildDrawList(*cam, vp, _list);
        _sprites->Draw(_list);
    } else {
        // With no camera or no render world the view is painted in the same black as the bars, so
        // no old picture shows through.
        SDL_Rect r{vx, vy, vw, vh};
        SDL_RenderFillRect(_renderer, &r);
    }
    if (onDrawOverlay) onDrawOverlay(_renderer);
    _text->EndFrame();
    _drawnSincePresent = true;
}

void SdlFrontEnd::Present() {
    if (!_renderer) return;
    SDL_RenderPresent(_renderer);
    _drawnSincePresent = false;
}

// Meaningful only between RenderFrame and Present, as SDL does not keep the back buffer's contents
// after presenting. A 1280x720 frame takes 5120 bytes per row and 3686400 in all.
bool SdlFrontEnd::ReadPixels(RgbaImage& out) const {
    if (!_renderer) return false;
    out.width = Width();
    out.height = Height();
    out.pixels.resize(size_t(out.width) * out.height * 4);
    return SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), out.width * 4) == 0;
}

Result<void> SdlFrontEnd::SaveScreenshot(const std::string& path) {
    if (!_renderer) return Error{"", "no window"};
    // Success on this path means only that the request is queued; a later write error is logged by
    // the Draw hook. A second request before the next frame replaces the first.
    if (!_drawnSincePresent) {
        _pendingShot = path;  // written right after the next frame is drawn
        return {};
    }
    RgbaImage img;
    if (!ReadPixels(img)) return Error{"", std::string("cannot read the frame: ") + SDL_GetError()};
    // The frame is opaque; drop whatever alpha the renderer left.
    for (size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
    return WritePng(img, path);
}

Result<void> SdlFrontEnd::RunAndCapture(Runtime& runtime, int frames, const std::string& path) {
    if (!_renderer || _runtime != &runtime) return Error{"", "the front end is not open and attached to this runtime"};
    if (frames < 1) return Error{"", "the frame count must be at least 1"};
    // Runs one frame fewer than asked, since the capture below is the last: for 3 frames, two run
    // here and one there.
    for (int i = 1; i < frames && !runtime.quitRequested(); ++i) runtime.RunFrame();
    if (runtime.quitRequested()) return Error{"", "the game quit before frame " + std::to_string(frames)};
    _pendingShot = path;
    // Clears the outcome of an earlier screenshot, so the result returned at the end belongs to
    // this capture.
    _shot = {};
    bool wasMinimized = _minimized;
    _minimized = false;  // the capture frame is drawn whatever the window's state
    runtime.RunFrame();
    _minimized = wasMinimized;
    if (!_pendingShot.empty()) {  // the Draw hook did not run
        _pendingShot.clear();
        return Error{"", "frame " + std::to_string(frames) + " was not drawn"};
    }
    return _shot;
}

// Empties SDL's queue in one go, so all events waiting at the start of a frame take effect in that
// frame.
void SdlFrontEnd::PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (onEvent) onEvent(e);
        HandleWindowEvent(e);
    }
}

void SdlFrontEnd::HandleWindowEvent(const SDL_Event& e) {
    if (e.type == SDL_QUIT) {
        if (onCloseRequested) {
            onCloseRequested();
        } else if (_runtime) {
            // Components hear of the quit before the runtime is told to stop. With
            // onCloseRequested set neither call is made here, and the callback decides whether the
            // game ends.
            _runtime->SendApplicationQuit();
            _runtime->RequestQuit();
        }
        return;
    }
    // Key repeats are ignored, so holding F12 takes one screenshot.
    if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_F12 && !e.key.repeat) {
        std::string path = screenshotFolder + "/gloomvault-" + std::to_string(++_shotCounter) + ".png";
        if (Result<void> shot = SaveScreenshot(path); !shot) Log::Error("Screenshot: " + shot.error().ToString());
        else Log::Info("Screenshot: " + path);
        return;
    }
    // Events from any other window must not change this one's focus or minimised state.
    if (e.type != SDL_WINDOWEVENT || !_window || e.window.windowID != SDL_GetWindowID(_window)) return;
    switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_FOCUS_GAINED: {
            bool f = e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED;
            // SDL may report a state already known; only real changes are passed on, so components
            // do not get the same message twice in a row.
            if (f == _focused) break;
            _focused = f;
            if (_runtime) _runtime->SendApplicationFocus(f);
            if (onFocusChanged) onFocusChanged(f);
            break;
        }
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED: {
            bool m = e.window.event == SDL_WINDOWEVENT_MINIMIZED;
            if (m == _minimized) break;
            _minimized = m;
            if (_runtime) _runtime->SendApplicationPause(m);
            if (onMinimizedChanged) onMinimizedChanged(m);
            break;
        }
        default: break;
    }
}

void SdlFrontEnd::Run(Runtime& runtime) {
    // Zero marks the deadline as unset, and Pace then starts from the current time. Without this a
    // second Run would begin with a stale deadline.
    _nextDeadline = 0.0;
    while (!runtime.quitRequested()) {
        runtime.RunFrame();
        if (!runtime.clock().IsVirtual()) Pace(runtime);
    }
}

// Each deadline is the previous one plus a period, not the current time plus a period, so small
// sleep errors do not add up. At 60 frames a second a frame that ends 5 ms after the last deadline
// sleeps about 11.7 ms.
void SdlFrontEnd::Pace(Runtime&) {
    int fps = Display::targetFrameRate() > 0 ? Display::targetFrameRate() : RefreshRate();
    double period = 1.0 / std::max(1, fps);
    // With vertical sync the present waits for the display; the deadline
    // then only caps a renderer that does not wait.
    if (VSyncCount() > 0) period *= 0.95;
    // Nothing is presented while minimised, so vertical sync no longer holds the loop back; this
    // limits it to about 30 frames a second.
    if (_minimized) period = std::max(period, 1.0 / 30.0);
    ++_pacedFrames;
    double now = NowSeconds();
    if (_nextDeadline == 0.0) _nextDeadline = now;
    _nextDeadline += period;
    if (now >= _nextDeadline) {
        _nextDeadline = now;  // late: start a fresh beat instead of catching up
        return;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(_nextDeadline - now));
}

// ---- DisplayBackend ---------------------------------------------------------------

int SdlFrontEnd::Width() const {
    // Measured in the renderer's pixels, which on a high-DPI display can outnumber the window's
    // own units. Without a renderer the result is 0.
    int w = 0, h = 0;
    if (_renderer) SDL_GetRendererOutputSize(_renderer, &w, &h);
    return w;
}
int SdlFrontEnd::Height() const {
    int w = 0, h = 0;
    if (_renderer) SDL_GetRendererOutputSize(_renderer, &w, &h);
    return h;
}
int SdlFrontEnd::RefreshRate() const {
    SDL_DisplayMode mode{};
    int idx = _window ? SDL_GetWindowDisplayIndex(_window) : 0;
    // A failed display lookup falls back to display 0. The result is always positive, so Pace can
    // use it as a frame rate.
    if (SDL_GetCurrentDisplayMode(idx < 0 ? 0 : idx, &mode) != 0 || mode.refresh_rate <= 0) return 60;
    return mode.refresh_rate;
}
bool SdlFrontEnd::FullScreen() const {
    return _window && (SDL_GetWindowFlags(_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP));
}
void SdlFrontEnd::SetFullScreen(bool on) {
    if (!_window) return;
    if (SDL_SetWindowFullscreen(_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        Log::Warning(std::string("Display: cannot change full-screen mode: ") + SDL_GetError());
}
int SdlFrontEnd::VSyncCount() const {
    SDL_RendererInfo info{};
    if (!_renderer || SDL_GetRendererInfo(_renderer, &info) != 0) return 0;
    // SDL reports only on or off, so the answer is 0 or 1 whatever count was asked for.
    return (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0;
}
void SdlFrontEnd::SetVSyncCount(int count) {
    if (!_renderer) return;
    // Any positive count simply turns vertical sync on. A refusal is logged and the game carries
    // on.
    if (SDL_RenderSetVSync(_renderer, count > 0 ? 1 : 0) != 0)
        Log::Warning(std::string("Display: this renderer cannot change vertical sync: ") + SDL_GetError());
}

}  // namespace engine
