/*
 * Forwards screen queries and settings to the installed backend, or to a file-local virtual screen
 * when there is none. The choice is made anew on each call, so a setting kept by one backend is
 * not carried over to the next. The target frame rate is held apart from both and survives a swap.
 */
#include "engine/render/Display.hpp"

#include <algorithm>

namespace engine {

namespace {
class VirtualScreen final : public DisplayBackend {
public:
    int Width() const override { return 1280; }
    int Height() const override { return 720; }
    int RefreshRate() const override { return 60; }
    bool FullScreen() const override { return _full; }
    void SetFullScreen(bool on) override { _full = on; }
    int VSyncCount() const override { return _vsync; }
    void SetVSyncCount(int count) override { _vsync = std::clamp(count, 0, 1); }

private:
    bool _full = false;
    int _vsync = 0;
};

VirtualScreen gVirtual;
DisplayBackend* gBackend = nullptr;
int gTargetFps = -1;
DisplayBackend& B() { return gBackend ? *gBackend : gVirtual; }
}  // namespace

int Display::width() { return B().Width(); }
int Display::height() { return B().Height(); }
int Display::refreshRate() { return B().RefreshRate(); }
bool Display::fullScreen() { return B().FullScreen(); }
void Display::SetFullScreen(bool on) { B().SetFullScreen(on); }
int Display::vSyncCount() { return B().VSyncCount(); }
// Clamped before the call, so a backend given 3 receives 1, and -2 arrives as 0.
void Display::SetVSyncCount(int count) { B().SetVSyncCount(std::clamp(count, 0, 1)); }
int Display::targetFrameRate() { return gTargetFps; }
void Display::SetTargetFrameRate(int fps) { gTargetFps = fps; }
// Keeps the bare pointer without owning it: remove the backend here before destroying it.
void Display::SetBackend(DisplayBackend* b) { gBackend = b; }
DisplayBackend* Display::backend() { return gBackend; }

}  // namespace engine
