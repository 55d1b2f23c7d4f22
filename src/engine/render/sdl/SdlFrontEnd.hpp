#pragma once
// The desktop front end: an SDL2 window, its renderer and event pump, the
// frame pace and the screenshot.
//
// Opening and running:
//
//   engine::Runtime runtime({.virtualFrameTime = 0});   // real time
//   engine::ArtLibrary art;  art.LoadFolder("content/art");
//   engine::RenderWorld render(runtime);
//   engine::SdlFrontEnd front;
//   if (auto opened = front.Open({.title = "Gloomvault", .fullScreen = fs, .vsync = vs}); !opened) { ... headless ... }
//   front.onEvent = [&](const SDL_Event& e) { input.HandleSdlEvent(e); };
//   front.Attach(runtime, render);
//   front.Run(runtime);                                 // until quit
//
// Attach registers two frame-loop hooks: Phase::PollInput (order -1000, so
// the input layer's own hook sees the events' effects) pumps the window's
// events, and Phase::Draw draws the main camera's view into the window's
// 16:9 letterbox, then the overlays (UI, texts), then presents.
//
// Window events: every SDL_Event goes to `onEvent` first (the input
// layer). Then: focus lost / gained sends OnApplicationFocus(false / true)
// to every active component and calls `onFocusChanged`; minimised /
// restored sends OnApplicationPause(true / false) (the application's
// suspend and resume) and calls `onMinimizedChanged`; the close button
// calls `onCloseRequested`, or without one sends OnApplicationQuit and
// asks the runtime to quit. F12 writes a screenshot into
// `screenshotFolder`.
//
// Frame pace: Run paces real-time runs to Display::targetFrameRate() (the
// display's refresh rate when unset, 60 Hz where SDL reports none) by
// sleeping to a steady deadline; a late frame moves the deadline instead of
// bursting to catch up. A runtime with a virtual clock (headless runs, the
// screenshot mode) is never paced or touched.

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Result.hpp"
#include "engine/object/Connection.hpp"
#include "engine/render/ArtRaster.hpp"
#include "engine/render/Display.hpp"
#include "engine/render/DrawList.hpp"

union SDL_Event;
struct SDL_Window;
struct SDL_Renderer;

namespace engine {

class Runtime;
class RenderWorld;
class SdlSpriteDrawer;
class TextRenderer;

struct FrontEndConfig {
    std::string title = "Gloomvault";
    int width = 1280;
    int height = 720;
    bool fullScreen = false;
    int vsync = 0;
    bool resizable = true;
    /// Keep the window hidden (tests, the screenshot mode under Xvfb).
    bool hidden = false;
};

class SdlFrontEnd final : public DisplayBackend {
public:
    SdlFrontEnd();
    ~SdlFrontEnd() override;
    SdlFrontEnd(const SdlFrontEnd&) = delete;
    SdlFrontEnd& operator=(const SdlFrontEnd&) = delete;

    /// Success when SDL can open a window here; else why not.
    static Result<void> DisplayAvailable();

    /// Opens the window and its renderer and installs itself as the
    /// Display backend, or says why SDL cannot.
    Result<void> Open(const FrontEndConfig& cfg);
    void Close();
    bool isOpen() const { return _window != nullptr; }

    void Attach(Runtime& runtime, RenderWorld& render);
    void Detach();
    /// Runs frames until the runtime is asked to quit.
    void Run(Runtime& runtime);

    /// Draws the main camera's view and the overlays without presenting
    /// (the Draw hook calls this, then Present).
    void RenderFrame();
    void Present();
    /// Reads the window's pixels as drawn since the last Present.
    bool ReadPixels(RgbaImage& out) const;
    /// Writes the current frame as PNG now (between RenderFrame and Present),
    /// or, when called elsewhere, after the next frame is drawn.
    Result<void> SaveScreenshot(const std::string& path);
    std::string screenshotFolder = ".";

    /// The screenshot mode: runs `frames` frames on the runtime's clock (a
    /// virtual one makes the picture the same on every run) and writes the
    /// last one to `path` as PNG, or says why it cannot.
    Result<void> RunAndCapture(Runtime& runtime, int frames, const std::string& path);

    /// Letterbox of the current window.
    Rect GameViewRect() const;

    /// Called every frame after the world is drawn, before Present (UI, texts).
    std::function<void(SDL_Renderer*)> onDrawOverlay;
    std::function<void(const SDL_Event&)> onEvent;
    std::function<void(bool focused)> onFocusChanged;
    std::function<void(bool minimized)> onMinimizedChanged;
    std::function<void()> onCloseRequested;

    SDL_Window* window() const { return _window; }
    SDL_Renderer* renderer() const { return _renderer; }
    TextRenderer& text() { return *_text; }
    SdlSpriteDrawer& sprites() { return *_sprites; }
    const DrawList& lastDrawList() const { return _list; }
    bool minimized() const { return _minimized; }
    /// Frames Run has paced so far (virtual-clock runs are never paced).
    long long pacedFrames() const { return _pacedFrames; }
    bool focused() const { return _focused; }

    /// Pumps pending window events (the PollInput hook).
    void PumpEvents();

    // DisplayBackend
    int Width() const override;
    int Height() const override;
    int RefreshRate() const override;
    bool FullScreen() const override;
    void SetFullScreen(bool on) override;
    int VSyncCount() const override;
    void SetVSyncCount(int count) override;

private:
    void HandleWindowEvent(const SDL_Event& e);
    void Pace(Runtime& rt);

    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<SdlSpriteDrawer> _sprites;
    std::unique_ptr<TextRenderer> _text;
    Runtime* _runtime = nullptr;
    RenderWorld* _render = nullptr;
    Connection _hookPoll, _hookDraw;
    DrawList _list;
    std::string _pendingShot;
    Result<void> _shot;  ///< outcome of the last screenshot the Draw hook wrote
    bool _drawnSincePresent = false;
    bool _minimized = false;
    bool _focused = true;
    bool _sdlInit = false;
    bool _imgInit = false;
    int _shotCounter = 0;
    double _nextDeadline = 0.0;
    long long _pacedFrames = 0;
};

}  // namespace engine
