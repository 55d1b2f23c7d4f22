#pragma once
// The device's vibration and haptic feedback.
//
// Phones vibrate; on desktop the same requests rumble the gamepad in use
// (InputSystem::Rumble). Game code calls the static facade; the backend is
// replaceable (a recording stand-in in tests, a phone backend on Android).
// Without a backend set, GamepadVibration on the current InputSystem serves.

#include <cstdint>

namespace engine {

class InputSystem;

/// Kinds of haptic feedback, as the phone platforms offer them.
enum class HapticType : uint8_t {
    SelectionChange = 0,
    ImpactLight = 1,
    ImpactMedium = 2,
    ImpactHeavy = 3,
    Success = 4,
    Warning = 5,
    Failure = 6,
    None = 7,
};

class VibrationBackend {
public:
    virtual ~VibrationBackend() = default;
    virtual void Vibrate(uint32_t ms) = 0;
    virtual void Haptic(HapticType type) = 0;
    virtual void Stop() = 0;
};

/// Rumbles a gamepad of an InputSystem (the current one when none is given).
class GamepadVibration final : public VibrationBackend {
public:
    explicit GamepadVibration(InputSystem* sys = nullptr) : _sys(sys) {}
    void Vibrate(uint32_t ms) override;
    /// Each kind is a short rumble of its own strength and length; None does
    /// nothing.
    void Haptic(HapticType type) override;
    void Stop() override;

    struct Pulse {
        float low, high;
        uint32_t ms;
    };
    static Pulse PulseFor(HapticType type);

private:
    InputSystem* System() const;
    InputSystem* _sys;
};

class Vibration {
public:
    /// A plain vibration, the length of a phone's default buzz unless given.
    static constexpr uint32_t kDefaultMs = 250;
    static void Vibrate(uint32_t ms = kDefaultMs);
    static void Haptic(HapticType type);
    static void StopVibration();

    /// Not owned; null restores the gamepad default.
    static void SetBackend(VibrationBackend* backend);
    static VibrationBackend& Backend();
};

}  // namespace engine
