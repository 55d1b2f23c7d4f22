#pragma once
// The monkey: seeded random play for robustness runs. It is an input
// backend that, frame by frame, holds and taps the two movement buttons at
// random (runs, dashes, jetpack bursts, idle spells), opens and closes the
// pause screen, goes back to the main menu and starts or continues a game
// from it (never choosing Quit), and after each frame checks the game's
// invariants:
//   - the character is inside the level's bounds, or back inside within a
//     respawn's time;
//   - the counters (deaths, DVDs, notes, torches) never decrease, except when
//     a new game sets all of them back to zero;
//   - the saved game in the settings store always decodes;
//   - nothing is logged at error level.
// The same seed gives the same run; what it pressed can be recorded as an
// input script that replays the run.

#include <cstdint>
#include <mutex>
#include <optional>
#include <random>
#include <string>

#include "engine/input/InputSystem.hpp"
#include "engine/log/Log.hpp"

namespace engine {
class SettingsStore;
}

class Monkey final : public engine::InputBackend {
public:
    Monkey(std::uint64_t seed, engine::SettingsStore& store);
    ~Monkey() override;
    Monkey(const Monkey&) = delete;
    Monkey& operator=(const Monkey&) = delete;

    void Poll(engine::InputSystem& sys, std::int64_t frame) override;
    /// After a frame: what is wrong, or nothing.
    std::optional<std::string> Check(std::int64_t frame);

private:
    enum class Hold { None, Left, Right, Both };
    void Press(engine::InputSystem& sys, Hold hold);
    void Tap(engine::InputSystem& sys, int key);
    std::optional<std::string> CheckPlayer(std::int64_t frame);
    std::optional<std::string> CheckCounters();
    std::optional<std::string> CheckSave();
    static void OnLog(void* self, engine::LogLevel level, std::string_view line);

    std::mt19937_64 _rng;
    engine::SettingsStore& _store;
    Hold _held = Hold::None;
    std::int64_t _segmentEnd = 0;
    /// Down held since the last poll (the pause menu reads a held Down, not a tap).
    bool _downHeld = false;
    int _listener = -1;
    std::mutex _errorMutex;  ///< lines may be logged on the store's writer thread
    std::string _firstError;
    std::int64_t _outsideSince = -1;
    bool _haveCounters = false;
    std::int64_t _counters[4] = {};
    std::string _lastSave;
};
