/*
 * Gives the input tests an InputSystem that is current for as long as the Rig lives, and a
 * compact, comparable form of an action's states. Press and Release only queue a key; the change
 * shows after the next Frame.
 */
#pragma once
// Shared helpers of the input tests: a system with its own frame counter.

#include "engine/input/InputAction.hpp"
#include "engine/input/InputSystem.hpp"

namespace inputtest {

struct Rig {
    engine::InputSystem sys;
    int64_t frame = 0;

    Rig() { engine::InputSystem::SetCurrent(&sys); }
    ~Rig() { engine::InputSystem::SetCurrent(nullptr); }

    // Counts before use, so the first frame begun is 1.
    void Frame() { sys.BeginFrame(++frame); }
    void Press(engine::Key k) { sys.QueueKey(k, true); }
    void Release(engine::Key k) { sys.QueueKey(k, false); }
};

/// A device the tests drive directly.
inline int AttachPad(engine::InputSystem& sys, const char* name = "Test pad") {
    return sys.AttachDevice(
        std::make_unique<engine::InputDevice>(engine::InputDeviceKind::Gamepad, name, "guid-test"));
}

struct States {
    bool pressed, wasPressed, wasReleased, changed;
    bool operator==(const States&) const = default;
};

inline States Of(const engine::InputAction& a) {
    return {a.IsPressed(), a.WasPressed(), a.WasReleased(), a.HasChanged()};
}

}  // namespace inputtest

#include <ostream>
namespace inputtest {
// Placed in the namespace of States so that gtest finds it by argument lookup and prints the
// fields when a comparison fails.
inline std::ostream& operator<<(std::ostream& os, const States& s) {
    return os << "{pressed " << s.pressed << ", wasPressed " << s.wasPressed << ", wasReleased " << s.wasReleased
              << ", changed " << s.changed << "}";
}
}  // namespace inputtest
