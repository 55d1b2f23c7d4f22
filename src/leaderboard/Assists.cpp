/*
 * Moves the assists between the settings store and a RunAssists value. Reading repairs unusable
 * numbers in memory without writing them back, while the setters clamp before they store. A
 * default-constructed RunAssists supplies the defaults, and a missing key stands for them. Each
 * function that writes also flushes before it returns.
 */
#include "leaderboard/Assists.hpp"

#include <algorithm>
#include <cmath>

#include "core/frame/Prefs.hpp"
#include "engine/log/Log.hpp"

namespace leaderboard {

namespace {

// A missing key gives the fallback silently. With the window's range, a stored 0.5 gives 0.40 and
// 0.1 gives 0.15. NaN and infinity have no meaningful nearest end, so they give the fallback.
float InRange(const engine::SettingsStore& store, const char* key, float fallback, float lo, float hi) {
    if (!store.Has(key)) return fallback;
    const float v = store.GetFloat(key, fallback);
    if (std::isfinite(v) && v >= lo && v <= hi) return v;
    const float used = std::isfinite(v) ? std::clamp(v, lo, hi) : fallback;
    engine::Log::Warning("Assists - [WARNING] - the setting \"" + std::string(key) + "\" is " + std::to_string(v) +
                         ", outside " + std::to_string(lo) + " to " + std::to_string(hi) + "; " +
                         std::to_string(used) + " is used");
    return used;
}

}  // namespace

RunAssists LoadAssists(const engine::SettingsStore& store) {
    RunAssists a;
    // The member's own default is passed as the fallback, so it is read before it is overwritten.
    a.doubleTapWindow =
        InRange(store, AssistKeys::DoubleTapWindow, a.doubleTapWindow, kMinDoubleTapWindow, kMaxDoubleTapWindow);
    a.jetpackGrace = InRange(store, AssistKeys::JetpackGrace, a.jetpackGrace, 0.f, kMaxJetpackGrace);
    // Exactly 1 means on; an absent key or another number means off.
    a.jetpackToggle = store.GetInt(AssistKeys::JetpackToggle, 0) == 1;
    return a;
}

RunAssists CurrentAssists() { return Prefs::HasStore() ? LoadAssists(Prefs::Store()) : RunAssists{}; }

void SetDoubleTapWindow(engine::SettingsStore& store, float seconds) {
    // The finiteness test comes before the clamp because NaN compares false with both limits and
    // would pass through unchanged.
    store.SetFloat(AssistKeys::DoubleTapWindow,
                   std::clamp(std::isfinite(seconds) ? seconds : RunAssists{}.doubleTapWindow, kMinDoubleTapWindow,
                              kMaxDoubleTapWindow));
    store.Flush();
}

void SetJetpackGrace(engine::SettingsStore& store, float seconds) {
    store.SetFloat(AssistKeys::JetpackGrace, std::clamp(std::isfinite(seconds) ? seconds : 0.f, 0.f, kMaxJetpackGrace));
    store.Flush();
}

void SetJetpackToggle(engine::SettingsStore& store, bool on) {
    store.SetInt(AssistKeys::JetpackToggle, on ? 1 : 0);
    store.Flush();
}

void ResetAssists(engine::SettingsStore& store) {
    store.Delete(AssistKeys::DoubleTapWindow);
    store.Delete(AssistKeys::JetpackGrace);
    store.Delete(AssistKeys::JetpackToggle);
    store.Flush();
}

// Stores the values as given; the ranges are applied when LoadAssists reads them.
void SaveAssists(engine::SettingsStore& store, const RunAssists& a) {
    // A default stays unset: the double-tap window is then the authored one.
    const RunAssists d;
    if (a.doubleTapWindow != d.doubleTapWindow)
        store.SetFloat(AssistKeys::DoubleTapWindow, a.doubleTapWindow);
    else
        store.Delete(AssistKeys::DoubleTapWindow);
    if (a.jetpackGrace != d.jetpackGrace)
        store.SetFloat(AssistKeys::JetpackGrace, a.jetpackGrace);
    else
        store.Delete(AssistKeys::JetpackGrace);
    if (a.jetpackToggle)
        store.SetInt(AssistKeys::JetpackToggle, 1);
    else
        store.Delete(AssistKeys::JetpackToggle);
    store.Flush();
}

}  // namespace leaderboard
