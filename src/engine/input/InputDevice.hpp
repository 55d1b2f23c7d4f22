#pragma once
// An input device: a gamepad, the on-screen touch controls, or the scripted
// gamepad of an input script. The keyboard is not a device; key bindings read
// it directly.
//
// A device stores the raw state of its source controls (buttons, triggers
// and the four stick axes) and derives the rest: stick directions are the
// positive and negative halves of the stick axes, DPadX/DPadY are made from
// the four d-pad buttons. Devices are owned by the InputSystem; their state
// changes only inside InputSystem::BeginFrame, when queued events are applied.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/input/InputControl.hpp"

namespace engine {

enum class InputDeviceKind : uint8_t { None, Gamepad, Touch, Scripted };

class InputDevice {
public:
    InputDevice(InputDeviceKind kind, std::string name, std::string guid);
    virtual ~InputDevice() = default;
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    /// The stand-in for "no device" (kind None, name "None", empty GUID),
    /// reported as the active device when none is.
    static const InputDevice& Null();

    /// Set by the InputSystem when the device is attached; SDL's joystick
    /// instance id for gamepads.
    int Id() const { return _id; }
    InputDeviceKind Kind() const { return _kind; }
    const std::string& Name() const { return _name; }
    /// The device's identifier (SDL's joystick GUID string for gamepads).
    const std::string& Guid() const { return _guid; }
    bool IsAttached() const { return _attached; }

    /// Current value of a control: 0..1 for one-sided controls, -1..1 for
    /// the two-sided axes.
    float GetValue(InputControlType c) const;
    /// |value| past kPressThreshold.
    bool IsPressed(InputControlType c) const;
    /// True when any control is pressed.
    bool AnyPressed() const;

    /// Sets a control. Derived controls write their source: LeftStickLeft v
    /// sets LeftStickX to -v (when the stick points left or rests), DPadX v
    /// sets DPadRight/DPadLeft. Values are clamped to their range.
    void SetValue(InputControlType c, float v);
    /// All controls back to rest.
    void ClearState();

    /// Gamepad rumble; false when the device has none.
    virtual bool Rumble(float /*low*/, float /*high*/, uint32_t /*ms*/) { return false; }

private:
    friend class InputSystem;

    InputDeviceKind _kind;
    std::string _name;
    std::string _guid;
    int _id = -1;
    bool _attached = false;
    std::array<float, kControlCount> _raw{};  // only source controls are stored
};

}  // namespace engine
