/*
 * Checks how queued keys, sticks and buttons become the state of an action. A test binds an action
 * within a set, queues events, runs a frame and then reads the state; nothing queued shows before
 * that frame. The order of events inside a frame counts, so a key that goes down and up between
 * two frames reports both edges. Further tests cover sets that are disabled, cleared, created late
 * or left without their system, and the last one checks the names of keys and controls.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "InputTestUtil.hpp"

using namespace engine;
using inputtest::Of;
using inputtest::Rig;
using inputtest::States;

namespace {

// The four flags read: down now, went down this frame, went up this frame, changed this frame. A
// press sets the first, second and fourth; one frame later just the first is left.
constexpr States kIdle{false, false, false, false};
constexpr States kDown{true, true, false, true};
constexpr States kHeld{true, false, false, false};
constexpr States kUp{false, false, true, true};

TEST(InputAction, PressAndReleaseWithinOneFrameAreBothSeen) {
    Rig r;
    InputActionSet set;
    InputAction& jump = set.CreateAction("Jump");
    jump.AddKeyBinding(Key::Space);
    // A frame without input after binding, so the action starts from idle before the events under
    // test.
    r.Frame();

    r.Press(Key::Space);
    r.Release(Key::Space);
    r.Frame();
    // The key is up again when the frame ends, yet both edges are reported, so a tap shorter than
    // a frame is not lost.
    EXPECT_EQ(Of(jump), (States{false, true, true, true}));

    r.Frame();
    EXPECT_EQ(Of(jump), kIdle);
}

TEST(InputAction, DoubleTapWithinOneFrameEndsHeld) {
    Rig r;
    InputActionSet set;
    InputAction& a = set.CreateAction("A");
    a.AddKeyBinding(Key::D);
    r.Frame();
    r.Press(Key::D);
    r.Release(Key::D);
    r.Press(Key::D);
    r.Frame();
    // Down, up and down again leaves the action down with both edges set. The frame after drops
    // the edges and keeps it held.
    EXPECT_EQ(Of(a), (States{true, true, true, true}));
    r.Frame();
    EXPECT_EQ(Of(a), kHeld);
}

TEST(InputAction, EdgesLastOneFrame) {
    Rig r;
    InputActionSet set;
    InputAction& a = set.CreateAction("A");
    a.AddKeyBinding(Key::Return);
    r.Frame();
    EXPECT_EQ(Of(a), kIdle);
    r.Press(Key::Return);
    r.Frame();
    EXPECT_EQ(Of(a), kDown);
    r.Frame();
    EXPECT_EQ(Of(a), kHeld);
    r.Release(Key::Return);
    r.Frame();
    EXPECT_EQ(Of(a), kUp);
    EXPECT_EQ(a.Value(), 0.f);
}

TEST(InputAction, EventsQueuedBeforeTheFrameAreNotSeenEarly) {
    Rig r;
    InputActionSet set;
    InputAction& a = set.CreateAction("A");
    a.AddKeyBinding(Key::A);
    r.Frame();
    r.Press(Key::A);
    EXPECT_FALSE(a.IsPressed());  // queued, not applied until BeginFrame
    EXPECT_FALSE(r.sys.IsKeyDown(Key::A));
    r.Frame();
    EXPECT_TRUE(a.IsPressed());
}

// bound is the control the action listens to and set is the one the pad reports. They differ where
// half an axis is bound, such as LeftStickLeft fed by LeftStickX.
struct StickCase {
    // Describes the case and, with other characters replaced, also becomes part of the test's
    // name.
    const char* what;
    InputControlType bound;
    InputControlType set;
    float value;
    bool pressed;
};

class StickThreshold : public ::testing::TestWithParam<StickCase> {};

// Half itself is not enough: -0.5 leaves LeftStickLeft released and -0.51 presses it.
TEST_P(StickThreshold, PressedOnlyPastHalf) {
    const StickCase& c = GetParam();
    Rig r;
    int pad = inputtest::AttachPad(r.sys);
    InputActionSet set;
    InputAction& a = set.CreateAction("A");
    a.AddControlBinding(c.bound);
    r.Frame();
    r.sys.QueueControl(pad, c.set, c.value);
    r.Frame();
    EXPECT_EQ(a.IsPressed(), c.pressed);
    // The value is new in this frame, so being down and going down must give the same answer.
    EXPECT_EQ(a.WasPressed(), c.pressed);
}

// A half direction takes only its own side, so X at 1 does not press LeftStickLeft. A binding to
// the whole axis goes by magnitude, so -0.8 and 0.8 both press it. DPadX is also fed by the
// DPadLeft button.
INSTANTIATE_TEST_SUITE_P(
    Cases, StickThreshold,
    ::testing::Values(
        StickCase{"left stick left at 0.49", InputControlType::LeftStickLeft, InputControlType::LeftStickX, -0.49f, false},
        StickCase{"left stick left at exactly 0.5", InputControlType::LeftStickLeft, InputControlType::LeftStickX, -0.5f, false},
        StickCase{"left stick left at 0.51", InputControlType::LeftStickLeft, InputControlType::LeftStickX, -0.51f, true},
        StickCase{"stick pushed right is not left", InputControlType::LeftStickLeft, InputControlType::LeftStickX, 1.f, false},
        StickCase{"left stick up", InputControlType::LeftStickUp, InputControlType::LeftStickY, 0.9f, true},
        StickCase{"left stick down is negative Y", InputControlType::LeftStickDown, InputControlType::LeftStickY, -0.9f, true},
        StickCase{"X axis binding, pushed left", InputControlType::LeftStickX, InputControlType::LeftStickX, -0.8f, true},
        StickCase{"X axis binding, pushed right", InputControlType::LeftStickX, InputControlType::LeftStickX, 0.8f, true},
        StickCase{"X axis binding, barely moved", InputControlType::LeftStickX, InputControlType::LeftStickX, -0.3f, false},
        StickCase{"left trigger past half", InputControlType::LeftTrigger, InputControlType::LeftTrigger, 0.7f, true},
        StickCase{"left trigger resting lightly", InputControlType::LeftTrigger, InputControlType::LeftTrigger, 0.4f, false},
        StickCase{"d-pad X axis from d-pad left", InputControlType::DPadX, InputControlType::DPadLeft, 1.f, true},
        StickCase{"right stick Y axis", InputControlType::RightStickY, InputControlType::RightStickY, -0.6f, true}),
    [](const auto& info) {
        // GoogleTest accepts only letters, digits and underscores here and needs the names to be
        // unique. "left stick up" becomes "left_stick_up"; two texts that differ only in spaces or
        // punctuation would clash.
        std::string n = info.param.what;
        for (char& ch : n)
            if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST(InputAction, AxisNoiseIsNoChange) {
    Rig r;
    int pad = inputtest::AttachPad(r.sys);
    InputActionSet set;
    InputAction& a = set.CreateAction("Any");
    a.AddControlBinding(InputControlType::LeftStickX);
    r.Frame();

    // Wobbling below the threshold: never pressed, never changed.
    for (float v : {0.1f, -0.2f, 0.45f, 0.05f}) {
        r.sys.QueueControl(pad, InputControlType::LeftStickX, v);
        r.Frame();
        EXPECT_EQ(Of(a), kIdle) << v;
        // The value follows the stick even while the action reads idle: -0.2 gives 0.2.
        EXPECT_FLOAT_EQ(a.Value(), std::fabs(v));
    }
    // Past it, then wobbling above it: one press, then held without change.
    r.sys.QueueControl(pad, InputControlType::LeftStickX, 0.6f);
    r.Frame();
    EXPECT_EQ(Of(a), kDown);
    for (float v : {0.7f, 0.55f, 0.95f}) {
        r.sys.QueueControl(pad, InputControlType::LeftStickX, v);
        r.Frame();
        // 0.55 lies close to the threshold but still past it, so it must not release the action.
        EXPECT_EQ(Of(a), kHeld) << v;
    }
    // Crossing to the other side within one frame stays held: magnitude.
    r.sys.QueueControl(pad, InputControlType::LeftStickX, -0.9f);
    r.Frame();
    EXPECT_EQ(Of(a), kHeld);
    // 0.2 is below half on either side, so this is the one release of the whole movement.
    r.sys.QueueControl(pad, InputControlType::LeftStickX, 0.2f);
    r.Frame();
    EXPECT_EQ(Of(a), kUp);
}

TEST(InputAction, ValueIsTheLargestBinding) {
    Rig r;
    int pad = inputtest::AttachPad(r.sys);
    InputActionSet set;
    InputAction& up = set.CreateAction("Up");
    up.AddControlBinding(InputControlType::LeftStickUp);
    up.AddControlBinding(InputControlType::LeftTrigger);
    r.Frame();
    // Y at 0.3 gives LeftStickUp 0.3 and the trigger gives 0.8. The action takes the larger, 0.8,
    // not the sum of 1.1.
    r.sys.QueueControl(pad, InputControlType::LeftStickY, 0.3f);
    r.sys.QueueControl(pad, InputControlType::LeftTrigger, 0.8f);
    r.Frame();
    EXPECT_FLOAT_EQ(up.Value(), 0.8f);
    // A held key counts as 1, and a binding added later takes part from the next frame on.
    up.AddKeyBinding(Key::W);
    r.Press(Key::W);
    r.Frame();
    EXPECT_FLOAT_EQ(up.Value(), 1.f);
}

TEST(InputAction, TwoHeldBindingsAreOneHeldAction) {
    Rig r;
    InputActionSet set;
    InputAction& left = set.CreateAction("Move Left");
    left.AddKeyBinding(Key::LeftArrow);
    left.AddKeyBinding(Key::A);
    r.Frame();
    r.Press(Key::LeftArrow);
    r.Frame();
    EXPECT_EQ(Of(left), kDown);
    r.Press(Key::A);
    r.Frame();
    EXPECT_EQ(Of(left), kHeld);  // a second key adds no press
    r.Release(Key::LeftArrow);
    r.Frame();
    EXPECT_EQ(Of(left), kHeld);  // still held by A
    r.Release(Key::A);
    r.Frame();
    EXPECT_EQ(Of(left), kUp);
}

TEST(InputAction, OneKeyReachesEveryActionBoundToIt) {
    Rig r;
    InputActionSet general;
    InputAction& pause = general.CreateAction("Pause menu");
    InputAction& confirm = general.CreateAction("Confirm");
    InputAction& cancel = general.CreateAction("Cancel");
    pause.AddKeyBinding(Key::Return);
    pause.AddKeyBinding(Key::Escape);
    confirm.AddKeyBinding(Key::Return);
    cancel.AddKeyBinding(Key::Escape);
    InputActionSet other;  // a second set sharing the key
    InputAction& any = other.CreateAction("Any key");
    any.AddKeyBinding(Key::Return);
    r.Frame();

    // Return is bound to three actions in two sets, and none of them takes the key away from the
    // others.
    r.Press(Key::Return);
    r.Frame();
    EXPECT_EQ(Of(pause), kDown);
    EXPECT_EQ(Of(confirm), kDown);
    EXPECT_EQ(Of(any), kDown);
    EXPECT_EQ(Of(cancel), kIdle);

    // The release is queued before the press, so Pause goes up and then down again within the
    // frame. Confirm sees only the release of Return and Cancel only the press of Escape.
    r.Release(Key::Return);
    r.Press(Key::Escape);
    r.Frame();
    EXPECT_EQ(Of(pause), (States{true, true, true, true}));  // let go of Return, Escape held
    EXPECT_EQ(Of(confirm), kUp);
    EXPECT_EQ(Of(cancel), kDown);
}

TEST(InputAction, BindingsAreUniqueAndRemovable) {
    // Made without a system, since bindings can be edited without one.
    InputActionSet set(nullptr);
    InputAction& a = set.CreateAction("A");
    EXPECT_TRUE(a.AddKeyBinding(Key::A));
    // False means the binding is there already; the list is left alone, so its size below is 2
    // with the control added.
    EXPECT_FALSE(a.AddKeyBinding(Key::A));
    EXPECT_TRUE(a.AddControlBinding(InputControlType::Action1));
    EXPECT_EQ(a.Bindings().size(), 2u);
    EXPECT_TRUE(a.RemoveBinding(InputBinding::ForKey(Key::A)));
    EXPECT_FALSE(a.RemoveBinding(InputBinding::ForKey(Key::A)));
    ASSERT_EQ(a.Bindings().size(), 1u);
    EXPECT_EQ(a.Bindings()[0].ToString(), "control Action1");
}

TEST(InputAction, RemovingTheHeldBindingReleases) {
    Rig r;
    int pad = inputtest::AttachPad(r.sys);
    InputActionSet set;
    InputAction& right = set.CreateAction("Move Right");
    right.AddKeyBinding(Key::D);
    right.AddControlBinding(InputControlType::Action2);
    r.Frame();
    r.sys.QueueControl(pad, InputControlType::Action2, 1.f);
    r.Frame();
    ASSERT_TRUE(right.IsPressed());
    // The button stays down on the pad, but its binding is gone and D is not pressed. The next
    // frame finds nothing that holds the action and reports a release.
    right.ClearBindings();
    right.AddKeyBinding(Key::D);
    r.Frame();
    EXPECT_EQ(Of(right), kUp);
}

TEST(InputActionSet, DisabledSetReadsReleasedAndEnablingReportsNoPress) {
    Rig r;
    InputActionSet set;
    InputAction& a = set.CreateAction("A");
    a.AddKeyBinding(Key::D);
    r.Frame();
    r.Press(Key::D);
    r.Frame();
    ASSERT_EQ(Of(a), kDown);

    // Takes effect without waiting for a frame, and it reports no release edge: the action reads
    // idle and not kUp.
    set.SetEnabled(false);
    EXPECT_EQ(Of(a), kIdle);  // at once
    // A release and a fresh press while the set is disabled must leave no edge behind. D ends up
    // down, which is the state the set meets once it is enabled again.
    r.Release(Key::D);
    r.Press(Key::D);
    r.Frame();
    EXPECT_EQ(Of(a), kIdle);
    EXPECT_EQ(a.Value(), 0.f);

    set.SetEnabled(true);
    r.Frame();
    EXPECT_EQ(Of(a), kHeld);  // held through, no fresh press
    r.Release(Key::D);
    r.Frame();
    EXPECT_EQ(Of(a), kUp);
    // Only a press that comes after enabling counts as a new one.
    r.Press(Key::D);
    r.Frame();
    EXPECT_EQ(Of(a), kDown);
}

TEST(InputActionSet, ClearForgetsThePastButSeesNewEvents) {
    Rig r;
    InputActionSet set;
    InputAction& pause = set.CreateAction("Pause");
    pause.AddKeyBinding(Key::Return);
    r.Frame();
    r.Press(Key::Return);
    r.Frame();
    ASSERT_TRUE(pause.WasPressed());

    // Drops the action's state and its edges at once, but the system still knows that the key is
    // down.
    set.ClearInputState();
    EXPECT_EQ(Of(pause), kIdle);
    r.Frame();
    EXPECT_EQ(Of(pause), kHeld);  // the key still down gives no second press
    r.Release(Key::Return);
    r.Press(Key::Return);
    r.Frame();
    EXPECT_EQ(Of(pause), (States{true, true, true, true}));  // a real re-press after the clear is seen
}

TEST(InputActionSet, ClearThenTapInTheNextFrameIsSeen) {
    Rig r;
    InputActionSet set;
    InputAction& a = set.CreateAction("A");
    a.AddKeyBinding(Key::Space);
    r.Frame();
    // Clearing with no key down must not hide the next frame's input: the tap that follows has to
    // show both of its edges.
    set.ClearInputState();
    r.Press(Key::Space);
    r.Release(Key::Space);
    r.Frame();
    EXPECT_EQ(Of(a), (States{false, true, true, true}));
}

TEST(InputActionSet, SetCreatedWhileAKeyIsHeldSeesNoPress) {
    Rig r;
    // The press is applied before the set exists, so the new action meets a key that is already
    // down and must not take it for a press.
    r.Press(Key::Return);
    r.Frame();
    InputActionSet set;
    InputAction& a = set.CreateAction("Confirm");
    a.AddKeyBinding(Key::Return);
    r.Frame();
    EXPECT_EQ(Of(a), kHeld);
}

TEST(InputActionSet, OutlivesItsSystem) {
    // Kept on the heap so that it can be destroyed while the set is still alive.
    auto sys = std::make_unique<InputSystem>();
    InputActionSet set(sys.get());
    set.CreateAction("A").AddKeyBinding(Key::A);
    EXPECT_EQ(set.System(), sys.get());
    // The set must learn of this and drop its pointer, or System() would return the address of a
    // destroyed object.
    sys.reset();
    EXPECT_EQ(set.System(), nullptr);
    // The action itself stays readable and reads as released.
    EXPECT_FALSE(set.Actions()[0]->IsPressed());
}

TEST(InputSystem, FocusLossReleasesKeys) {
    Rig r;
    InputActionSet set;
    InputAction& a = set.CreateAction("A");
    a.AddKeyBinding(Key::LeftArrow);
    r.Press(Key::LeftArrow);
    r.Frame();
    // No release is queued for the key itself. Releasing all keys has to clear it and must reach
    // the action as an ordinary release edge.
    r.sys.QueueReleaseAllKeys();
    r.Frame();
    EXPECT_FALSE(r.sys.IsKeyDown(Key::LeftArrow));
    EXPECT_TRUE(a.WasReleased());
}

TEST(InputControlNames, RoundTrip) {
    for (Key k : {Key::A, Key::Z, Key::Alpha0, Key::Alpha1, Key::Return, Key::LeftArrow, Key::F1, Key::F12,
                  Key::Space, Key::RightShift}) {
        auto back = KeyFromName(KeyName(k));
        ASSERT_TRUE(back.has_value()) << KeyName(k);
        EXPECT_EQ(*back, k);
    }
    // Covers the values from 1 to kControlCount - 1, so a control added inside that range is
    // tested without a change here. Value 0 is left out.
    for (int i = 1; i < kControlCount; ++i) {
        auto c = static_cast<InputControlType>(i);
        EXPECT_EQ(ControlFromName(ControlName(c)), c);
    }
    EXPECT_FALSE(KeyFromName("F13"));
    // Case matters: a lower-case letter finds no key.
    EXPECT_FALSE(KeyFromName("a"));
    // "None" yields no control, so a caller can tell a name that cannot be bound from a real one.
    EXPECT_FALSE(ControlFromName("None"));
}

}  // namespace
