/*
 * Drives input by hand: key and pad changes are queued on a private input system, and Frame() then
 * starts the next numbered frame. Each struct installs itself through a static setter when built
 * and sets null when destroyed. Two of the same kind must therefore not overlap, since the first
 * to go clears the slot for both.
 */
#pragma once
// An input system with its own frame counter, a test gamepad, and a
// vibration backend that records what it was asked.

#include <memory>
#include <string>
#include <vector>

#include "engine/input/InputSystem.hpp"
#include "engine/input/Vibration.hpp"
#include "player/input/InputSettings.hpp"

namespace playertest {

struct Rig {
    engine::InputSystem sys;
    int frame = 0;
    int pad = -1;

    Rig() {
        engine::InputSystem::SetCurrent(&sys);
        pad = sys.AttachDevice(
            std::make_unique<engine::InputDevice>(engine::InputDeviceKind::Gamepad, "Test pad", "guid"));
    }
    // The destructor body runs before sys is destroyed, so the current pointer does not outlive
    // its target.
    ~Rig() { engine::InputSystem::SetCurrent(nullptr); }

    // The counter goes up before use, so the first frame is 1 and frame holds the number of the
    // frame in progress.
    void Frame() { sys.BeginFrame(++frame); }
    void Key(engine::Key k, bool down) { sys.QueueKey(k, down); }
    void Pad(engine::InputControlType c, float v) { sys.QueueControl(pad, c, v); }
};

struct RecordingVibration final : engine::VibrationBackend {
    std::vector<std::string> calls;
    RecordingVibration() { engine::Vibration::SetBackend(this); }
    ~RecordingVibration() override { engine::Vibration::SetBackend(nullptr); }
    void Vibrate(uint32_t ms) override { calls.push_back("vibrate " + std::to_string(ms)); }
    void Haptic(engine::HapticType t) override { calls.push_back("haptic " + std::to_string(static_cast<int>(t))); }
    void Stop() override { calls.push_back("stop"); }
};

struct FakeSettings final : InputSettingsSource {
    bool touchVibration = false;
    bool thumbControl = false;
    FakeSettings() { InputSettings::Set(this); }
    ~FakeSettings() override { InputSettings::Set(nullptr); }
    bool TouchVibration() const override { return touchVibration; }
    bool ThumbControl() const override { return thumbControl; }
};

}  // namespace playertest
