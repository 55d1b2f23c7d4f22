// Game controllers through SDL, with virtual joysticks standing in for pads.
// Runs headless: the dummy video driver, no window.

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>

#include "InputTestUtil.hpp"
#include "engine/input/Vibration.hpp"

using namespace engine;
using inputtest::Rig;

namespace {

struct RumbleLog {
    int calls = 0;
    Uint16 low = 0, high = 0;
};

// Owns one virtual pad for the length of a test. _joy and _index tell TearDown what is left to
// clean up, so a test that removes the pad itself must reset both.
class SdlGamepad : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before SDL_Init so that SDL finds it when it picks a driver; the last argument
        // replaces a value already in the environment.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        // A skip here leaves out the test body, but gtest still runs TearDown, which is why that
        // checks the handle and the index first.
        if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) GTEST_SKIP() << "no SDL game controller subsystem: " << SDL_GetError();
    }
    void TearDown() override {
        if (_joy) SDL_JoystickClose(_joy);
        if (_index >= 0) SDL_JoystickDetachVirtual(_index);
        SDL_Quit();
    }

    // A virtual game controller whose buttons and axes use SDL's controller
    // numbering.
    void AttachVirtualPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "Virtual pad";
        // Points into the fixture, which outlives the pad. The Rumble callback is a plain function
        // pointer, so its lambda can capture nothing and reaches the log only through this
        // pointer.
        desc.userdata = &_rumble;
        desc.Rumble = [](void* ud, Uint16 low, Uint16 high) -> int {
            auto* log = static_cast<RumbleLog*>(ud);
            ++log->calls;
            log->low = low;
            log->high = high;
            return 0;
        };
        _index = SDL_JoystickAttachVirtualEx(&desc);
        // A failed ASSERT returns from this helper only, not from the test that called it.
        ASSERT_GE(_index, 0) << SDL_GetError();
        _joy = SDL_JoystickOpen(_index);
        ASSERT_NE(_joy, nullptr) << SDL_GetError();
        // Triggers rest at the bottom of the virtual axis range.
        SDL_JoystickSetVirtualAxis(_joy, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SDL_JoystickSetVirtualAxis(_joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
    }

    // What the window's event pump does: every SDL event to the input system.
    void Pump(InputSystem& sys) {
        SDL_PumpEvents();
        SDL_Event e;
        while (SDL_PollEvent(&e)) sys.HandleSdlEvent(e);
    }

    RumbleLog _rumble;
    SDL_Joystick* _joy = nullptr;
    int _index = -1;
};

TEST_F(SdlGamepad, HotPlugButtonsSticksAndRumble) {
    Rig r;
    std::vector<std::string> log;
    r.sys.OnDeviceAttached.Add([&](const InputDevice& d) { log.push_back("attached " + d.Name() + " " + d.Guid()); });
    r.sys.OnDeviceDetached.Add([&](const InputDevice& d) { log.push_back("detached " + d.Name()); });
    InputActionSet set;
    InputAction& pause = set.CreateAction("Pause menu");
    pause.AddControlBinding(InputControlType::Command);
    InputAction& left = set.CreateAction("Left button");
    left.AddControlBinding(InputControlType::LeftStickLeft);
    InputAction& up = set.CreateAction("Cycle up");
    up.AddControlBinding(InputControlType::LeftStickUp);
    InputAction& trig = set.CreateAction("Move Right");
    trig.AddControlBinding(InputControlType::RightTrigger);

    AttachVirtualPad();
    Pump(r.sys);
    r.Frame();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].rfind("attached Virtual pad ", 0), 0u) << log[0];
    ASSERT_EQ(r.sys.Devices().size(), 1u);
    EXPECT_EQ(r.sys.Devices()[0]->Kind(), InputDeviceKind::Gamepad);
    // Holds because the helper put the trigger axes at -32768; an axis left at 0 would stand at
    // mid-range.
    EXPECT_FALSE(trig.IsPressed());

    r.sys.OpenConnectedGamepads();  // already open: no second device
    r.Frame();
    EXPECT_EQ(r.sys.Devices().size(), 1u);

    // Press and release of start within one frame: both seen.
    SDL_JoystickSetVirtualButton(_joy, SDL_CONTROLLER_BUTTON_START, 1);
    // SDL turns the virtual button's state into events when it is pumped. Without a pump between
    // the two settings, the press would be overwritten by the release and never become an event.
    Pump(r.sys);
    SDL_JoystickSetVirtualButton(_joy, SDL_CONTROLLER_BUTTON_START, 0);
    Pump(r.sys);
    r.Frame();
    EXPECT_TRUE(pause.WasPressed());
    EXPECT_TRUE(pause.WasReleased());
    EXPECT_EQ(r.sys.ActiveDevice().Name(), "Virtual pad");

    // Stick: SDL's Y axis points down; the game's up is positive.
    SDL_JoystickSetVirtualAxis(_joy, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    SDL_JoystickSetVirtualAxis(_joy, SDL_CONTROLLER_AXIS_LEFTY, -30000);
    Pump(r.sys);
    r.Frame();
    EXPECT_TRUE(left.WasPressed());
    EXPECT_TRUE(up.WasPressed());
    // -14000 of 32768 is about -0.43, short of the half needed to stay pressed. The Y axis is left
    // at -30000, so Cycle up is still held when the pad goes away.
    SDL_JoystickSetVirtualAxis(_joy, SDL_CONTROLLER_AXIS_LEFTX, -14000);  // below half
    Pump(r.sys);
    r.Frame();
    EXPECT_TRUE(left.WasReleased());

    SDL_JoystickSetVirtualAxis(_joy, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
    Pump(r.sys);
    r.Frame();
    EXPECT_TRUE(trig.IsPressed());

    EXPECT_TRUE(r.sys.Rumble(1.f, 0.5f, 35));
    EXPECT_EQ(_rumble.calls, 1);
    EXPECT_EQ(_rumble.low, 65535);
    // Half of 65535 is 32767.5, rounded up to 32768.
    EXPECT_EQ(_rumble.high, 32768);
    // The vibration facade reaches the same pad on desktop.
    Vibration::Haptic(HapticType::ImpactHeavy);
    EXPECT_EQ(_rumble.calls, 2);
    EXPECT_EQ(_rumble.high, 65535);
    Vibration::StopVibration();
    // Stopping is itself a rumble call with zero strength, so the count rises to 3.
    EXPECT_EQ(_rumble.calls, 3);
    EXPECT_EQ(_rumble.low, 0);

    // Closed before it is detached, and both fields are reset so that TearDown does not do it
    // again.
    SDL_JoystickClose(_joy);
    _joy = nullptr;
    SDL_JoystickDetachVirtual(_index);
    _index = -1;
    // The removal reaches the input system as an SDL event, so it needs this pump before the
    // frame.
    Pump(r.sys);
    r.Frame();
    EXPECT_EQ(log.back(), "detached Virtual pad");
    EXPECT_TRUE(r.sys.Devices().empty());
    // The trigger and the stick were never moved back: losing the device has to release what it
    // held.
    EXPECT_TRUE(trig.WasReleased());
    EXPECT_TRUE(up.WasReleased());
    EXPECT_FALSE(r.sys.Rumble(1.f, 1.f, 35));
}

TEST_F(SdlGamepad, KeyRepeatsAreIgnored) {
    Rig r;
    InputActionSet set;
    InputAction& a = set.CreateAction("A");
    a.AddKeyBinding(Key::LeftArrow);
    // The event is built by hand and passed straight to HandleSdlEvent, so this test needs neither
    // a virtual pad nor a pump.
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_LEFT;
    r.sys.HandleSdlEvent(e);
    r.Frame();
    EXPECT_TRUE(a.WasPressed());
    e.key.repeat = 1;
    r.sys.HandleSdlEvent(e);
    r.Frame();
    EXPECT_FALSE(a.WasPressed());
    EXPECT_TRUE(a.IsPressed());
    e.type = SDL_KEYUP;
    e.key.repeat = 0;
    r.sys.HandleSdlEvent(e);
    // Focus is lost in the same frame as the key up; the release must still be reported once the
    // frame begins.
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    r.sys.HandleSdlEvent(focus);
    r.Frame();
    EXPECT_TRUE(a.WasReleased());
}

}  // namespace
