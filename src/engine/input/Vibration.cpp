/*
 * Routes vibration requests to a replaceable backend, or to a gamepad backend when none is set.
 * The gamepad backend looks up its input system on each request and does nothing without one;
 * haptic kinds are first turned into a pulse of two motor strengths and a length.
 */
#include "engine/input/Vibration.hpp"

#include "engine/input/InputSystem.hpp"

namespace engine {

namespace {
VibrationBackend* gBackend = nullptr;
}

InputSystem* GamepadVibration::System() const { return _sys ? _sys : InputSystem::Current(); }

void GamepadVibration::Vibrate(uint32_t ms) {
    if (InputSystem* s = System()) s->Rumble(1.f, 1.f, ms);
}

GamepadVibration::Pulse GamepadVibration::PulseFor(HapticType type) {
    switch (type) {
        case HapticType::SelectionChange: return {0.f, 0.3f, 15};
        case HapticType::ImpactLight: return {0.25f, 0.25f, 25};
        case HapticType::ImpactMedium: return {0.5f, 0.5f, 35};
        case HapticType::ImpactHeavy: return {1.f, 1.f, 50};
        case HapticType::Success: return {0.4f, 0.6f, 60};
        case HapticType::Warning: return {0.6f, 0.4f, 80};
        case HapticType::Failure: return {0.8f, 0.8f, 100};
        case HapticType::None: break;
    }
    // The zero length marks "no pulse": Haptic returns on it before it looks for an input system.
    return {0.f, 0.f, 0};
}

void GamepadVibration::Haptic(HapticType type) {
    Pulse p = PulseFor(type);
    if (p.ms == 0) return;
    if (InputSystem* s = System()) s->Rumble(p.low, p.high, p.ms);
}

void GamepadVibration::Stop() {
    if (InputSystem* s = System()) s->StopRumble();
}

VibrationBackend& Vibration::Backend() {
    // Built on first use without a system of its own, so it follows whichever InputSystem is
    // current at each call.
    static GamepadVibration fallback;
    return gBackend ? *gBackend : fallback;
}

void Vibration::SetBackend(VibrationBackend* backend) { gBackend = backend; }
void Vibration::Vibrate(uint32_t ms) { Backend().Vibrate(ms); }
void Vibration::Haptic(HapticType type) { Backend().Haptic(type); }
void Vibration::StopVibration() { Backend().Stop(); }

}  // namespace engine
