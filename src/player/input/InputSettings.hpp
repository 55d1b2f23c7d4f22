#pragma once
// What the input code reads of the player's options: touch vibration (the
// "TouchVibration" setting) and thumb control ("ThumbControl"). GameSettings
// owns the keys and their rules; the game installs an adapter over it with
// InputSettings::Set. Until one is installed both read as off, which is their
// stored default.

class InputSettingsSource {
public:
    virtual ~InputSettingsSource() = default;
    virtual bool TouchVibration() const = 0;
    virtual bool ThumbControl() const = 0;
    /// The two-button assists: the dash's double-tap window (the authored
    /// one unless the player changed it), how long both buttons are held
    /// before the jetpack fires, and whether both buttons switch it on and off.
    virtual float DoubleTapWindow(float authored) const { return authored; }
    virtual float JetpackGrace() const { return 0.f; }
    virtual bool JetpackToggle() const { return false; }
};

namespace InputSettings {
/// The installed source, or one that answers false to both.
const InputSettingsSource& Get();
/// Not owned; null restores the all-off default.
void Set(const InputSettingsSource* source);
}  // namespace InputSettings
