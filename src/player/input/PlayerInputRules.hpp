#pragma once
// The player controller's input rules that sit around the snapshot:
// the un-pause gate and the touch vibration on button presses. The player
// controller calls them from its update; they hold no state of their own.

#include <cstdint>

#include "engine/input/Vibration.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/input/GloomInputState.hpp"

namespace PlayerInputRules {

/// Length of the vibration when a player button goes down.
inline constexpr uint32_t kButtonVibrationMs = 35;

/// The input gate after un-pausing. While `HACKjustUnlockedInput` is set,
/// input handling must return at once unless the general set's Any action
/// changed state in this frame; when it did, "Any changed!" is logged, the
/// flag is cleared and handling goes on in the same step. So the press that
/// closed the pause menu does not also move the character; the next change of
/// any bound key or control releases the gate.
///
/// Returns true when input handling may go on. Without a general action set
/// (no ApplicationManager) nothing could ever open the gate and the
/// character would stay frozen, so the gate opens at once, with a warning.
/// `Logger` is the caller's class logger (Debug and Warning taking a text).
template <class Logger>
bool PassUnpauseGate(bool& HACKjustUnlockedInput, const GeneralControlActions* general, const Logger& log) {
    if (!HACKjustUnlockedInput) return true;
    if (!general) {
        log.Warning("no general input actions; the input gate after un-pausing opens at once");
        HACKjustUnlockedInput = false;
        return true;
    }
    if (!general->Any.HasChanged()) return false;
    log.Debug("Any changed!");
    HACKjustUnlockedInput = false;
    return true;
}

/// True when a player button went down in this step and the touch
/// vibration setting is on.
inline bool ShouldVibrateOnPress(const Gloom::GloomInputState& s, bool touchVibration) {
    return touchVibration && (s.RightWasPressed || s.LeftWasPressed);
}

/// Vibrates the device for kButtonVibrationMs when ShouldVibrateOnPress.
inline void VibrateOnPress(const Gloom::GloomInputState& s, bool touchVibration) {
    if (ShouldVibrateOnPress(s, touchVibration)) engine::Vibration::Vibrate(kButtonVibrationMs);
}

}  // namespace PlayerInputRules
