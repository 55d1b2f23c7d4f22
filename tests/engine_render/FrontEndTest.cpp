// The front end's window events and display settings, through SDL's dummy
// video driver.

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "RenderFixture.hpp"
#include "engine/render/Display.hpp"
#include "engine/render/sdl/SdlFrontEnd.hpp"

using namespace engine;

namespace {

// Writes down the application callbacks in the order they arrive, so a test can compare the whole
// sequence and notice extra or repeated calls.
class AppProbe : public Component {
public:
    void OnApplicationFocus(bool f) override { events.push_back(f ? "focus" : "blur"); }
    void OnApplicationPause(bool p) override { events.push_back(p ? "pause" : "resume"); }
    void OnApplicationQuit() override { events.push_back("quit"); }
    std::vector<std::string> events;
};

class FrontEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // SDL reads these variables when it starts, so they must be set before Open. The dummy
        // driver is chosen only when neither a driver nor a display is given, while the software
        // renderer is forced in either case.
        if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_RENDER_DRIVER", "software", 1);
        auto opened = front.Open({.width = 640, .height = 360, .hidden = true});
        ASSERT_TRUE(opened) << opened.error().ToString();
        front.Attach(rt, render);
        probe = GameObject::Create("app")->AddComponent<AppProbe>();
    }
    void TearDown() override { front.Close(); }

    // Queues a made-up event carrying the real window's id. SDL copies it into its queue, so the
    // local may go out of scope; nothing is delivered until the next RunFrame.
    void PushWindowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(front.window());
        e.window.event = what;
        SDL_PushEvent(&e);
    }

    // Members are built in this order and destroyed in reverse: render is constructed from rt, so
    // rt has to come first.
    Runtime rt;
    RenderWorld render{rt};
    SdlFrontEnd front;
    AppProbe* probe = nullptr;
};

TEST_F(FrontEndTest, WindowEventsReachTheGameAndEveryEventTheInputLayer) {
    std::vector<Uint32> seen;
    std::vector<bool> focus, minimized;
    front.onEvent = [&](const SDL_Event& e) { seen.push_back(e.type); };
    front.onFocusChanged = [&](bool f) { focus.push_back(f); };
    front.onMinimizedChanged = [&](bool m) { minimized.push_back(m); };
    // Pumping moves waiting system events into the queue, where the flush can drop them. One
    // arriving later would add entries to the exact lists compared below.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);  // whatever the window's creation queued

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_LEFT;
    SDL_PushEvent(&key);
    rt.RunFrame();
    EXPECT_EQ(probe->events, (std::vector<std::string>{"blur"}));
    EXPECT_EQ(focus, (std::vector<bool>{false}));
    EXPECT_NE(std::find(seen.begin(), seen.end(), Uint32(SDL_KEYDOWN)), seen.end()) << "keys go to the input layer";
    EXPECT_NE(std::find(seen.begin(), seen.end(), Uint32(SDL_WINDOWEVENT)), seen.end());

    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);  // repeated: nothing new
    PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    rt.RunFrame();
    // Restoring comes before regaining focus, which fixes the order of "resume" and "focus" in the
    // expected list.
    PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    rt.RunFrame();
    EXPECT_EQ(probe->events, (std::vector<std::string>{"blur", "pause", "resume", "focus"}))
        << "losing focus is not a suspend; minimising is";
    EXPECT_EQ(minimized, (std::vector<bool>{true, false}));
}

TEST_F(FrontEndTest, CloseRequestQuitsOrCallsTheHandler) {
    SDL_Event q{};
    q.type = SDL_QUIT;
    SDL_PushEvent(&q);
    rt.RunFrame();
    EXPECT_TRUE(rt.quitRequested());
    EXPECT_EQ(probe->events.back(), "quit");

    // The first runtime has already been asked to quit, so the handler case needs a fresh one
    // whose flag starts out false.
    Runtime rt2;
    RenderWorld render2(rt2);
    front.Attach(rt2, render2);
    int asked = 0;
    front.onCloseRequested = [&] { ++asked; };
    SDL_PushEvent(&q);
    rt2.RunFrame();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(rt2.quitRequested()) << "the handler decides";
    // The front end is a fixture member and outlives rt2 and render2, so it must let go of them
    // before they are destroyed here. The pacing test ends with the same step.
    front.Detach();
}

TEST_F(FrontEndTest, DisplaySettingsAreReportedAsApplied) {
    EXPECT_EQ(Display::backend(), &front);
    EXPECT_EQ(Display::width(), 640);
    EXPECT_EQ(Display::height(), 360);
    EXPECT_GT(Display::refreshRate(), 0);
    // Includes values outside 0 and 1; the setting read back must be one of those two whatever was
    // asked.
    for (int asked : {1, 0, 3, -2}) {
        SCOPED_TRACE(asked);
        Display::SetVSyncCount(asked);
        int v = Display::vSyncCount();
        EXPECT_TRUE(v == 0 || v == 1);
        // The software renderer may refuse; it then keeps reporting what it does.
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(front.renderer(), &info);
        EXPECT_EQ(v, (info.flags & SDL_RENDERER_PRESENTVSYNC) ? 1 : 0);
    }
    // TearDown closes the front end once more, so Close has to accept a second call.
    front.Close();
    EXPECT_EQ(Display::backend(), nullptr);
    // Without a window: the virtual screen remembers, clamped to 0 or 1.
    Display::SetVSyncCount(4);
    EXPECT_EQ(Display::vSyncCount(), 1);
    Display::SetVSyncCount(0);
    EXPECT_EQ(Display::vSyncCount(), 0);
    Display::SetFullScreen(true);
    EXPECT_TRUE(Display::fullScreen());
    Display::SetFullScreen(false);
    // With the window closed its 640 no longer counts; the virtual screen reports its own size and
    // refresh rate.
    EXPECT_EQ(Display::width(), 1280);
    EXPECT_EQ(Display::refreshRate(), 60);
}

// Asks for the quit during the Update whose number equals limit. The count rises before the
// comparison, so a limit of 3 gives three updates; limit must be set to at least 1 or Run is not
// ended by this component.
struct QuitAfter : Component {
    int frames = 0, limit = 0;
    void Update() override {
        if (++frames == limit) Runtime::Get().RequestQuit();
    }
};

TEST_F(FrontEndTest, OnlyRealTimeRunsArePaced) {
    // The virtual clock of a headless or screenshot run is left alone: no
    // frame is paced and time advances by exactly the virtual frames.
    GameObject::Create("q")->AddComponent<QuitAfter>()->limit = 120;
    front.Run(rt);
    EXPECT_EQ(rt.frame(), 120);
    // 120 frames make 2 seconds, so each virtual frame lasts 1/60 of a second however fast the
    // loop really runs.
    EXPECT_NEAR(rt.clock().unscaledTime, 2.0, 1e-6);
    EXPECT_EQ(front.pacedFrames(), 0);

    // Built with 0.0 in place of the default configuration, this runtime follows real time, and
    // each of its three frames is expected to be paced.
    Runtime real(RuntimeConfig{0.0});
    RenderWorld render2(real);
    front.Attach(real, render2);
    GameObject::Create("q")->AddComponent<QuitAfter>()->limit = 3;
    front.Run(real);
    EXPECT_EQ(front.pacedFrames(), 3);
    front.Detach();
}

}  // namespace
