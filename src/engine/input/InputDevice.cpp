/*
 * Stores one float per control and maps reads and writes of derived controls onto the slots of
 * their sources. GetValue and SetValue must mirror each other: a stick direction is one half of
 * its axis, and a d-pad axis is the difference of two buttons. The press tests go through
 * GetValue, so derived controls follow the same threshold as stored ones.
 */
#include "engine/input/InputDevice.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
using C = InputControlType;

constexpr int I(C c) { return static_cast<int>(c); }

float Pos(float v) { return v > 0.f ? v : 0.f; }
// Answers a magnitude, so -0.7 gives 0.7 and a positive input gives 0.
float Neg(float v) { return v < 0.f ? -v : 0.f; }
}  // namespace

InputDevice::InputDevice(InputDeviceKind kind, std::string name, std::string guid)
    : _kind(kind), _name(std::move(name)), _guid(std::move(guid)) {}

// One shared object, created on first use. It is const, so SetValue can't reach it and its
// controls stay at rest.
const InputDevice& InputDevice::Null() {
    static const InputDevice none(InputDeviceKind::None, "None", "");
    return none;
}

float InputDevice::GetValue(C c) const {
    switch (c) {
        case C::None:
        case C::Count: return 0.f;
        case C::LeftStickUp: return Pos(_raw[I(C::LeftStickY)]);
        case C::LeftStickDown: return Neg(_raw[I(C::LeftStickY)]);
        case C::LeftStickLeft: return Neg(_raw[I(C::LeftStickX)]);
        case C::LeftStickRight: return Pos(_raw[I(C::LeftStickX)]);
        case C::RightStickUp: return Pos(_raw[I(C::RightStickY)]);
        case C::RightStickDown: return Neg(_raw[I(C::RightStickY)]);
        case C::RightStickLeft: return Neg(_raw[I(C::RightStickX)]);
        case C::RightStickRight: return Pos(_raw[I(C::RightStickX)]);
        // Opposite buttons cancel out: right and left both at 1 read as 0.
        case C::DPadX: return _raw[I(C::DPadRight)] - _raw[I(C::DPadLeft)];
        case C::DPadY: return _raw[I(C::DPadUp)] - _raw[I(C::DPadDown)];
        default: return _raw[I(c)];
    }
}

// The magnitude matters for axes: -0.8 on LeftStickX is pressed, as is LeftStickLeft.
bool InputDevice::IsPressed(C c) const { return std::fabs(GetValue(c)) > kPressThreshold; }

bool InputDevice::AnyPressed() const {
    for (int i = 1; i < kControlCount; ++i)
        if (IsPressed(static_cast<C>(i))) return true;
    return false;
}

void InputDevice::SetValue(C c, float v) {
    // std::clamp would let NaN through, and the stored slot would then fail every comparison.
    if (std::isnan(v)) v = 0.f;
    auto setHalf = [&](C axis, float sign) {
        float cur = _raw[I(axis)];
        float mag = std::clamp(v, 0.f, 1.f);
        // Releasing one direction leaves the other alone.
        if (mag > 0.f || cur * sign > 0.f) _raw[I(axis)] = sign * mag;
    };
    // Writes both buttons each time, so a change of direction releases the opposite one: -0.4 on
    // DPadX sets right to 0 and left to 0.4.
    auto setPair = [&](C plus, C minus) {
        float x = std::clamp(v, -1.f, 1.f);
        _raw[I(plus)] = Pos(x);
        _raw[I(minus)] = Neg(x);
    };
    switch (c) {
        case C::None:
        case C::Count: return;
        case C::LeftStickUp: setHalf(C::LeftStickY, 1.f); return;
        case C::LeftStickDown: setHalf(C::LeftStickY, -1.f); return;
        case C::LeftStickLeft: setHalf(C::LeftStickX, -1.f); return;
        case C::LeftStickRight: setHalf(C::LeftStickX, 1.f); return;
        case C::RightStickUp: setHalf(C::RightStickY, 1.f); return;
        case C::RightStickDown: setHalf(C::RightStickY, -1.f); return;
        case C::RightStickLeft: setHalf(C::RightStickX, -1.f); return;
        case C::RightStickRight: setHalf(C::RightStickX, 1.f); return;
        case C::DPadX: setPair(C::DPadRight, C::DPadLeft); return;
        case C::DPadY: setPair(C::DPadUp, C::DPadDown); return;
        default:
            // Of the two-sided axes only the four stick axes arrive here. A negative value for a
            // button or trigger becomes 0.
            _raw[I(c)] = IsTwoSidedAxis(c) ? std::clamp(v, -1.f, 1.f) : std::clamp(v, 0.f, 1.f);
            return;
    }
}

// Clearing the source slots is enough to bring derived controls to 0; the id and attached flag are
// untouched.
void InputDevice::ClearState() { _raw.fill(0.f); }

}  // namespace engine
