// InputButtonResizer and HapticButton on scene objects.

#include <gtest/gtest.h>

#include "Rig.hpp"
#include "engine/input/InputAction.hpp"
#include "engine/input/TouchButtonControl.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "player/input/HapticButton.hpp"
#include "player/input/InputButtonResizer.hpp"

using namespace engine;

namespace {

struct AspectCase {
    float aspect;
    const char* layout;  // "4:3", "16:10", "5:3" or "none"
};

TEST(InputButtonResizer, PicksTheLayoutWithinOneHundredth) {
    InputButtonResizer r;
    // The distance to the nominal ratio decides. 4:3 is 1.3333, so 1.3243 is 0.0090 away and
    // accepted while 1.3223 is 0.0110 away and refused. In the same way 1.609 lies 0.009 from
    // 16:10, but 1.62 lies 0.02 from it and 0.047 from 5:3, so it gets no layout.
    const AspectCase cases[] = {
        {4.f / 3.f, "4:3"}, {1.34f, "4:3"},    {1.3243f, "4:3"}, {1.3223f, "none"}, {1.6f, "16:10"},
        {1.609f, "16:10"},  {1.62f, "none"},   {5.f / 3.f, "5:3"}, {1.675f, "5:3"}, {1.78f, "none"},
        {16.f / 9.f, "none"}, {1.f, "none"},
    };
    for (const AspectCase& c : cases) {
        SCOPED_TRACE(c.aspect);
        const Vec2* got = r.LayoutFor(c.aspect);
        // LayoutFor returns a pointer to one of the resizer's own fields, so the address tells
        // which was picked even if two layouts hold equal values.
        const char* name = got == &r.fourByTreeXOffsetSize      ? "4:3"
                           : got == &r.sixteenByTenXOffsetSize ? "16:10"
                           : got == &r.fiveByTreeXOffsetSize   ? "5:3"
                                                               : "none";
        EXPECT_STREQ(name, c.layout);
    }
}

// The runtime is declared first, so it exists before the input rig and is destroyed after it.
struct SceneRig {
    Runtime rt{RuntimeConfig{1.0 / 60.0}};
    playertest::Rig input;
};

TEST(InputButtonResizer, OnEnableMovesAndResizesTheTouchButtonOnly) {
    SceneRig s;
    // The source is static and would stay set for later tests, so it is put back to null at the
    // end. The ratio 1.34 is within a hundredth of 4:3.
    InputButtonResizer::SetMainCameraAspectSource([] { return std::optional<float>(1.34f); });
    GameObject* go = GameObject::Create("LeftButton");
    // Components added to an inactive object are not enabled yet, which leaves time to fill in the
    // fields that OnEnable reads.
    go->SetActive(false);
    auto* control = go->AddComponent<TouchButtonControl>();
    control->target = InputControlType::DPadLeft;
    control->offset = {100.f, -80.f};
    control->size = {150.f, 120.f};
    auto* resizer = go->AddComponent<InputButtonResizer>();
    resizer->fourByTreeXOffsetSize = {60.f, 110.f};
    resizer->sixteenByTenXOffsetSize = {70.f, 130.f};
    go->SetActive(true);

    // A layout holds the new x offset and the new width, not a point: {60, 110} turns offset.x
    // from 100 to 60 and size.x from 150 to 110. Both y values stay as authored.
    EXPECT_EQ(control->Offset(), (Vec2{60.f, -80.f}));
    EXPECT_EQ(control->Size(), (Vec2{110.f, 120.f}));
    ASSERT_NE(control->Button(), nullptr);
    EXPECT_EQ(control->Button()->offset, (Vec2{60.f, -80.f}));  // the live button follows
    EXPECT_EQ(control->Button()->size, (Vec2{110.f, 120.f}));

    // A 16:9 screen keeps the authored layout; no camera changes nothing.
    for (std::optional<float> aspect : {std::optional<float>(1.78f), std::optional<float>()}) {
        // The offset is put back to 100 first, so a layout applied by mistake would show as 60.
        control->SetOffset({100.f, -80.f});
        EXPECT_FALSE(resizer->Apply(aspect, *control));
        EXPECT_EQ(control->Offset(), (Vec2{100.f, -80.f}));
    }
    InputButtonResizer::SetMainCameraAspectSource(nullptr);
}

TEST(TouchButtonControl, DeactivatingTheObjectLetsGoAndRemovesTheButton) {
    SceneRig s;
    s.input.sys.Touch().SetScreenSize({1000.f, 1000.f});
    auto* go = GameObject::Create("RightButton");
    go->SetActive(false);  // authored fields are set before the first enable
    auto* control = go->AddComponent<TouchButtonControl>();
    control->target = InputControlType::Action2;
    control->anchor = {0.5f, 0.5f};
    control->size = {200.f, 200.f};
    go->SetActive(true);

    // The action is bound to the control the button targets, so it sees the finger through the
    // input system and knows nothing of the button.
    InputActionSet set;
    InputAction& right = set.CreateAction("Move Right");
    right.AddControlBinding(InputControlType::Action2);
    s.input.Frame();
    // The finger lands on the button's anchor point; the press is read after the next Frame().
    s.input.sys.Touch().FingerDown(1, {0.5f, 0.5f});
    s.input.Frame();
    EXPECT_TRUE(right.WasPressed());
    EXPECT_TRUE(control->IsHeld());

    // The button goes at once, but the action reports its release on the following frame.
    go->SetActive(false);  // the pause screen hides the touch buttons
    EXPECT_EQ(control->Button(), nullptr);
    EXPECT_TRUE(s.input.sys.Touch().Buttons().empty());
    s.input.Frame();
    EXPECT_TRUE(right.WasReleased());

    go->SetActive(true);  // shown again under a finger that never lifted
    s.input.Frame();
    EXPECT_TRUE(right.WasPressed());
}

// Members are built in this order, which matters for the last one: creating the game object needs
// the runtime in scene. The recorder and the settings are installed before the button exists.
struct HapticRig {
    SceneRig scene;
    playertest::RecordingVibration vib;
    playertest::FakeSettings settings;
    HapticButton* button = GameObject::Create("Button")->AddComponent<HapticButton>();
};

TEST(HapticButton, DownAndUpGiveOnePulseEach) {
    HapticRig h;
    h.settings.touchVibration = true;
    h.button->hapticType = HapticType::ImpactMedium;
    h.button->OnPointerDown();
    h.button->OnPointerDown();  // already held: no second pulse
    EXPECT_TRUE(h.button->held);
    h.button->OnPointerUp();
    h.button->OnPointerUp();
    EXPECT_FALSE(h.button->held);
    // The recorder writes the enum's number, so ImpactMedium appears as 2. Four calls give two
    // pulses because a repeated down or up changes nothing.
    EXPECT_EQ(h.vib.calls, (std::vector<std::string>{"haptic 2", "haptic 2"}));
}

TEST(HapticButton, SlidingAFingerAcrossGivesAPulseOnEnteringAndLeaving) {
    HapticRig h;
    h.settings.touchVibration = true;
    h.button->OnPointerEnter(false);  // hovering mouse: nothing
    h.button->OnPointerEnter(true);
    h.button->OnPointerExit(true);
    h.button->OnPointerExit(false);
    EXPECT_EQ(h.vib.calls, (std::vector<std::string>{"haptic 1", "haptic 1"}));  // ImpactLight by default
}

TEST(HapticButton, FlagsAndTheOptionGateTheFeedback) {
    struct Case {
        const char* what;
        bool vibration, onDown, onUp, onEnter, onExit;
        std::vector<std::string> expect;  // after: enter(down), exit(down), down, up
    };
    // Held state links the four calls. With OnUp off, the press taken on entering is not let go on
    // leaving, so the later down adds no pulse and one is left. With OnExit off, the press also
    // stays held and the final up gives the second pulse. With OnEnter off, the two pulses come
    // from the plain down and up.
    const Case cases[] = {
        {"vibration off", false, true, true, true, true, {}},
        {"no OnDown", true, false, true, true, true, {}},
        {"no OnUp", true, true, false, true, true, {"haptic 1"}},
        {"no OnEnter", true, true, true, false, true, {"haptic 1", "haptic 1"}},
        {"no OnExit", true, true, true, true, false, {"haptic 1", "haptic 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case starts with an unheld button and no recorded calls; the previous
        // one has already cleared the static slots.
        HapticRig h;
        h.settings.touchVibration = c.vibration;
        HapticButton& b = *h.button;
        b.OnDown = c.onDown;
        b.OnUp = c.onUp;
        b.OnEnter = c.onEnter;
        b.OnExit = c.onExit;
        b.OnPointerEnter(true);
        b.OnPointerExit(true);
        b.OnPointerDown();
        b.OnPointerUp();
        EXPECT_EQ(h.vib.calls, c.expect);
    }
}

TEST(HapticButton, SwitchingVibrationOffWhileHeldLeavesNoStuckPress) {
    HapticRig h;
    h.settings.touchVibration = true;
    h.button->OnPointerDown();
    h.settings.touchVibration = false;
    h.button->OnPointerUp();  // no pulse, but the button is let go
    EXPECT_FALSE(h.button->held);
    h.settings.touchVibration = true;
    h.button->OnPointerDown();  // the next press pulses again
    // One pulse belongs to the first down and one to the last. A press still marked as held would
    // swallow the last one and leave a single entry.
    EXPECT_EQ(h.vib.calls, (std::vector<std::string>{"haptic 1", "haptic 1"}));
}

}  // namespace
