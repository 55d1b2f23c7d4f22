/*
 * Simulated fingers press on-screen buttons, and the bound actions show the result after the next
 * frame. Finger positions are fractions of the screen, while button offsets and sizes are pixels,
 * so with a 1000 x 500 screen (0.15, 0.7) is pixel (150, 350). Each test changes fingers or
 * buttons first and then calls Frame, where the change takes effect.
 */
#include <gtest/gtest.h>

#include "InputTestUtil.hpp"
#include "engine/input/TouchControls.hpp"

using namespace engine;
using inputtest::Rig;

namespace {

struct TouchRig : Rig {
    InputActionSet set;
    InputAction& left = set.CreateAction("Left");
    InputAction& right = set.CreateAction("Right");
    // These pointers are kept while further buttons are added, so AddButton must not move the
    // buttons it returned earlier.
    TouchButton* leftButton = nullptr;
    TouchButton* rightButton = nullptr;

    TouchRig() {
        left.AddControlBinding(InputControlType::DPadLeft);
        right.AddControlBinding(InputControlType::Action2);
        TouchControls& t = sys.Touch();
        t.SetScreenSize({1000.f, 500.f});
        // Bottom-left and bottom-right corners, 200 x 200 pixels.
        leftButton = &t.AddButton(InputControlType::DPadLeft, {0.f, 1.f}, {150.f, -150.f}, {200.f, 200.f});
        // The anchor (1, 1) is pixel (1000, 500); the offset puts the centre at (850, 350), so the
        // button covers x 750 to 950 and y 250 to 450.
        rightButton = &t.AddButton(InputControlType::Action2, {1.f, 1.f}, {-150.f, -150.f}, {200.f, 200.f});
        Frame();
    }
};

TEST(TouchControls, FingerOnAButtonDrivesItsControl) {
    TouchRig r;
    ASSERT_EQ(r.sys.Devices().size(), 1u);
    EXPECT_EQ(r.sys.Devices()[0]->Kind(), InputDeviceKind::Touch);
    r.sys.Touch().FingerDown(1, {0.15f, 0.7f});  // (150, 350): inside the left button
    r.Frame();
    EXPECT_TRUE(r.left.WasPressed());
    EXPECT_TRUE(r.leftButton->IsHeld());
    EXPECT_FALSE(r.right.IsPressed());
    EXPECT_EQ(r.sys.ActiveDevice().Kind(), InputDeviceKind::Touch);
    r.sys.Touch().FingerUp(1);
    r.Frame();
    EXPECT_TRUE(r.left.WasReleased());
}

TEST(TouchControls, SlidingAcrossButtonsMovesThePress) {
    TouchRig r;
    r.sys.Touch().FingerDown(7, {0.15f, 0.7f});
    r.Frame();
    // Pixel x 500 lies between the left button's edge at 250 and the right one's at 750.
    r.sys.Touch().FingerMove(7, {0.5f, 0.7f});  // between the buttons
    r.Frame();
    EXPECT_TRUE(r.left.WasReleased());
    r.sys.Touch().FingerMove(7, {0.85f, 0.7f});  // onto the right button
    r.Frame();
    EXPECT_TRUE(r.right.WasPressed());
    EXPECT_FALSE(r.left.IsPressed());
}

TEST(TouchControls, TwoFingersHoldBothButtons) {
    TouchRig r;
    r.sys.Touch().FingerDown(1, {0.15f, 0.7f});
    r.sys.Touch().FingerDown(2, {0.85f, 0.7f});
    r.Frame();
    EXPECT_TRUE(r.left.IsPressed());
    EXPECT_TRUE(r.right.IsPressed());
}

TEST(TouchControls, HiddenButtonsLetGoAndIgnoreFingers) {
    TouchRig r;
    r.sys.Touch().FingerDown(1, {0.15f, 0.7f});
    r.Frame();
    ASSERT_TRUE(r.left.IsPressed());
    r.leftButton->visible = false;
    r.Frame();
    EXPECT_TRUE(r.left.WasReleased());
    r.sys.Touch().FingerUp(1);
    // A new finger id at the same place: a hidden button must also ignore touches that begin on
    // it.
    r.sys.Touch().FingerDown(2, {0.15f, 0.7f});
    r.Frame();
    EXPECT_FALSE(r.left.IsPressed());
    EXPECT_EQ(r.sys.Devices().size(), 1u);  // hiding is no detach
}

TEST(TouchControls, MovingAButtonIsPickedUp) {
    TouchRig r;
    r.sys.Touch().FingerDown(1, {0.35f, 0.7f});  // (350, 350): right of the left button
    r.Frame();
    EXPECT_FALSE(r.left.IsPressed());
    // The finger does not move, so the press can only come from testing held fingers against the
    // new layout.
    r.leftButton->offset.x = 300.f;  // now spans 200..400
    r.Frame();
    EXPECT_TRUE(r.left.WasPressed());
}

}  // namespace
