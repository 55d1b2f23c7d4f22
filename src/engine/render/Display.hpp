#pragma once
// The screen as the game sees it: window size, refresh rate, full-screen
// mode, vertical-sync count and target frame rate.
//
// Without a window (headless runs, tests) a built-in virtual screen answers:
// 1280×720 at 60 Hz, windowed; settings are remembered and reported back
// (vertical sync as 0 or 1). The SDL front end installs itself as the
// backend while its window exists and applies changes at once.

namespace engine {

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    /// Hz; 60 where the system reports none.
    virtual int RefreshRate() const = 0;
    virtual bool FullScreen() const = 0;
    virtual void SetFullScreen(bool on) = 0;
    /// 0 off, 1 on (as applied).
    virtual int VSyncCount() const = 0;
    virtual void SetVSyncCount(int count) = 0;
};

struct Display {
    /// Window size in pixels.
    static int width();
    static int height();
    static int refreshRate();
    static bool fullScreen();
    static void SetFullScreen(bool on);
    /// 0: no vertical sync; 1: every refresh. Counts above 1 are applied as 1
    /// (SDL knows on and off); negative counts as 0.
    static int vSyncCount();
    static void SetVSyncCount(int count);
    /// Frames per second the windowed loop paces to; 0 or less: the refresh
    /// rate. Headless runs ignore it (their clock is virtual).
    static int targetFrameRate();
    static void SetTargetFrameRate(int fps);

    /// Installs (or with nullptr removes) the backend.
    static void SetBackend(DisplayBackend* backend);
    static DisplayBackend* backend();
};

}  // namespace engine
