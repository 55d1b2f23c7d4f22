#pragma once
// The two-button assists, kept in the settings store: the double-tap window
// of the dash (0.15 to 0.40 s; the game's own is 0.25 s), a grace time for
// which both buttons must be held before the jetpack fires (0 to 0.30 s; none
// by default) and a toggle mode in which pressing both buttons switches the
// jetpack on and again off. A run played with any of them changed is marked
// as such: its log carries them, and the board shows it.
//
// The options screen places its rows over these functions: each setter
// stores the value (clamped into its range) and flushes the store.

#include "engine/store/SettingsStore.hpp"
#include "leaderboard/RunLog.hpp"

namespace leaderboard {

namespace AssistKeys {
inline constexpr const char* DoubleTapWindow = "AssistDoubleTapWindow";
inline constexpr const char* JetpackGrace = "AssistJetpackGrace";
inline constexpr const char* JetpackToggle = "AssistJetpackToggle";
}  // namespace AssistKeys

inline constexpr float kMinDoubleTapWindow = 0.15f, kMaxDoubleTapWindow = 0.40f;
inline constexpr float kMaxJetpackGrace = 0.30f;

/// The stored assists; a stored value out of its range is taken at the
/// nearest end of the range, with a warning naming the key and the value.
RunAssists LoadAssists(const engine::SettingsStore& store);
/// The assists of the game's settings store (the defaults without one).
RunAssists CurrentAssists();

void SetDoubleTapWindow(engine::SettingsStore& store, float seconds);
void SetJetpackGrace(engine::SettingsStore& store, float seconds);
void SetJetpackToggle(engine::SettingsStore& store, bool on);
/// Back to the game's defaults (the keys removed).
void ResetAssists(engine::SettingsStore& store);
void SaveAssists(engine::SettingsStore& store, const RunAssists& a);

}  // namespace leaderboard
