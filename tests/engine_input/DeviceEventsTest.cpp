/*
 * Checks when InputSystem tells its listeners about devices, and in what order. Attaching,
 * detaching and control changes are queued; the next Rig frame applies them and raises the events.
 * Several tests hook a local log to the three device events and compare its lines, while others
 * read an action to see how its state fits in with the events or with a second device.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "InputTestUtil.hpp"

using namespace engine;
using inputtest::Rig;

namespace {

// The callbacks capture this, so an object must not be copied or moved once Hook has run. Tests
// declare it after the Rig, so it is destroyed before the system it listens to.
struct Recorder {
    std::vector<std::string> log;
    // Keeps what Connect returns for as long as the log the callbacks write to.
    std::vector<Connection> connections;
    void Hook(InputSystem& sys) {
        connections.push_back(sys.OnDeviceAttached.Connect([this](const InputDevice& d) { log.push_back("attached " + d.Name()); }));
        connections.push_back(sys.OnDeviceDetached.Connect([this](const InputDevice& d) {
            // The device must already say it is not attached when listeners hear of the detach;
            // the extra text would make the log comparison fail.
            log.push_back("detached " + d.Name() + (d.IsAttached() ? " (still attached?)" : ""));
        }));
        connections.push_back(sys.OnActiveDeviceChanged.Connect([this](const InputDevice& d) { log.push_back("active " + d.Name()); }));
    }
};

TEST(DeviceEvents, AttachIsRaisedAtTheNextFrame) {
    Rig r;
    Recorder rec;
    rec.Hook(r.sys);
    // The id is handed out at once, but looking it up finds no device until the frame has run.
    int id = inputtest::AttachPad(r.sys, "Pad one");
    EXPECT_TRUE(rec.log.empty());
    EXPECT_EQ(r.sys.FindDevice(id), nullptr);
    r.Frame();
    EXPECT_EQ(rec.log, std::vector<std::string>{"attached Pad one"});
    ASSERT_NE(r.sys.FindDevice(id), nullptr);
    EXPECT_EQ(r.sys.FindDevice(id)->Guid(), "guid-test");
    EXPECT_EQ(r.sys.ActiveDevice().Name(), "None");  // attaching is not using
}

TEST(DeviceEvents, PressMakesADeviceActiveOnce) {
    Rig r;
    Recorder rec;
    rec.Hook(r.sys);
    int a = inputtest::AttachPad(r.sys, "A");
    int b = inputtest::AttachPad(r.sys, "B");
    r.Frame();
    // Drops the two attach lines, so the checks below see only changes of the active device.
    rec.log.clear();

    r.sys.QueueControl(a, InputControlType::LeftStickX, 0.3f);  // noise: not a use
    r.Frame();
    EXPECT_TRUE(rec.log.empty());

    r.sys.QueueControl(a, InputControlType::Action1, 1.f);
    r.Frame();
    // Both changes come from pad A, which is active already, so they must add no second line.
    r.sys.QueueControl(a, InputControlType::Action1, 0.f);
    r.sys.QueueControl(a, InputControlType::Action2, 1.f);
    r.Frame();
    EXPECT_EQ(rec.log, std::vector<std::string>{"active A"});
    r.sys.QueueControl(b, InputControlType::RightTrigger, 0.9f);
    r.Frame();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"active A", "active B"}));
    EXPECT_EQ(r.sys.ActiveDevice().Name(), "B");
}

TEST(DeviceEvents, DetachReleasesHeldActionsAndRaisesAfterTheStatesAreFinal) {
    Rig r;
    Recorder rec;
    rec.Hook(r.sys);
    InputActionSet set;
    InputAction& right = set.CreateAction("Right");
    right.AddControlBinding(InputControlType::DPadRight);
    int pad = inputtest::AttachPad(r.sys, "Pad");
    r.sys.QueueControl(pad, InputControlType::DPadRight, 1.f);
    r.Frame();
    ASSERT_TRUE(right.IsPressed());

    bool releasedSeenInCallback = false;
    // Reads the action from inside the event. Finding it released shows that the frame settles the
    // action states before it raises the detach.
    r.sys.OnDeviceDetached.Add([&](const InputDevice&) { releasedSeenInCallback = right.WasReleased(); });
    rec.log.clear();
    // The pad sends no release for its held button, so the action's release has to come from the
    // detach itself.
    r.sys.DetachDevice(pad);
    r.Frame();
    EXPECT_TRUE(right.WasReleased());
    EXPECT_FALSE(right.IsPressed());
    EXPECT_TRUE(releasedSeenInCallback);
    // The detach is announced first, then the fall back to the device named None.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"detached Pad", "active None"}));
    EXPECT_EQ(r.sys.FindDevice(pad), nullptr);
    EXPECT_TRUE(r.sys.Devices().empty());
}

TEST(DeviceEvents, ListenersMayChangeTheListsAndSetsDuringARaise) {
    Rig r;
    std::vector<std::string> log;
    std::unique_ptr<InputActionSet> created;
    // Declared first so that the first listener can capture it by reference; the second Add below
    // fills it in before a frame runs.
    CallbackList<const InputDevice&>::Token second = 0;
    r.sys.OnDeviceAttached.Add([&](const InputDevice& d) {
        log.push_back("first " + d.Name());
        r.sys.OnDeviceAttached.Remove(second);
        r.sys.OnDeviceAttached.Add([&](const InputDevice& d2) { log.push_back("new " + d2.Name()); });
        created = std::make_unique<InputActionSet>();  // registering a set from a callback
        created->CreateAction("X").AddKeyBinding(Key::X);
    });
    second = r.sys.OnDeviceAttached.Add([&](const InputDevice& d) { log.push_back("second " + d.Name()); });
    inputtest::AttachPad(r.sys, "P1");
    r.Frame();
    // The second listener was removed before its turn and the new one was added too late for this
    // raise, so one line remains.
    EXPECT_EQ(log, std::vector<std::string>{"first P1"});
    // The set made inside the callback has to take part in the very next frame.
    r.Press(Key::X);
    r.Frame();
    EXPECT_TRUE(created->FindAction("X")->WasPressed());
    created.reset();
    r.Frame();  // the destroyed set is gone from the system
}

TEST(DeviceEvents, DetachBeforeAttachLeavesNoTrace) {
    Rig r;
    Recorder rec;
    rec.Hook(r.sys);
    int id = inputtest::AttachPad(r.sys, "Flaky");
    // The attach is still waiting when the detach is queued. Both are applied in that order within
    // one frame, so listeners hear of the pair although no device is left at the end.
    r.sys.DetachDevice(id);
    r.sys.DetachDevice(12345);  // unknown: ignored
    r.Frame();
    EXPECT_EQ(rec.log, (std::vector<std::string>{"attached Flaky", "detached Flaky"}));
    EXPECT_TRUE(r.sys.Devices().empty());
}

TEST(DeviceEvents, ControlsOfTwoDevicesCombine) {
    Rig r;
    InputActionSet set;
    InputAction& left = set.CreateAction("Left");
    left.AddControlBinding(InputControlType::LeftBumper);
    int a = inputtest::AttachPad(r.sys, "A");
    int b = inputtest::AttachPad(r.sys, "B");
    r.sys.QueueControl(a, InputControlType::LeftBumper, 1.f);
    r.sys.QueueControl(b, InputControlType::LeftBumper, 1.f);
    r.Frame();
    // Pad B still holds the bumper, so the action must report neither a release nor a change when
    // A lets go.
    r.sys.QueueControl(a, InputControlType::LeftBumper, 0.f);
    r.Frame();
    EXPECT_TRUE(left.IsPressed());
    EXPECT_FALSE(left.HasChanged());
}

}  // namespace
