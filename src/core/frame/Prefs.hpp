#pragma once
// The game's key-value settings store (the engine's SettingsStore), reached
// from anywhere in the game. The game's start-up opens it in the data
// directory; tests set one of their own.

namespace engine {
class SettingsStore;
}

struct Prefs {
    /// The current store. Without one, a store in a fresh temporary folder
    /// is opened (and a warning logged) so nothing writes to a player's data.
    static engine::SettingsStore& Store();
    static void SetStore(engine::SettingsStore* store);
    static bool HasStore();
};
