#pragma once
// Plays a run log again inside a headless game: once the main menu is up, it
// puts the clock (and the shakes' random state) where the recorded run had
// them, asks for a new game as the menu would, and from then on gives every
// frame the recorded frame time, the recorded action states and what came
// from outside, until the game reaches its ending or the log runs out.
// The outcome says whether the ending came in the same frame with the same
// play time as the log claims.

#include <optional>
#include <string>

#include "engine/object/Connection.hpp"
#include "engine/object/Object.hpp"
#include "engine/runtime/Runtime.hpp"
#include "leaderboard/RunLog.hpp"

class PlayerController;

namespace leaderboard {

struct ReplayOutcome {
    bool started = false;
    bool ended = false;        ///< the main game's ending was reached
    uint32_t endFrame = 0;     ///< its frame, from 1 (as RunLog::endFrame)
    float playTime = 0.f;
    int32_t deaths = 0;
    int32_t dvds = 0;
    uint32_t framesPlayed = 0;
    /// "" when the replay confirms the log; otherwise why not.
    std::string Verdict(const RunLog& log) const;
};

class RunReplay {
public:
    /// Frames the main menu is given to come up before the new game.
    static constexpr int kMenuFrames = 30;

    explicit RunReplay(const RunLog& log) : _log(log) {}
    RunReplay(const RunReplay&) = delete;
    RunReplay& operator=(const RunReplay&) = delete;

    /// Hooks into the runtime of the game that plays it (before its first frame).
    void Attach(engine::Runtime& rt);
    void Detach();
    /// The replay is over (ended, or the log ran out): the game may quit.
    bool Done() const { return _done; }
    const ReplayOutcome& Outcome() const { return _outcome; }
    const RunLog& Log() const { return _log; }
    /// Called after each frame the log drives, with its index (from 1).
    std::function<void(uint32_t frame)> onFrame;

private:
    void BeforeFrameInput();
    void AtUpdate();
    void AfterFrame();
    const RunFrame* Current() const;

    const RunLog& _log;
    engine::Runtime* _rt = nullptr;
    engine::Connection _pollHook, _updateHook, _endHook, _gameOver;
    engine::Handle<PlayerController> _player;
    int _menuFrames = 0;
    int64_t _startFrame = -1;
    bool _done = false;
    ReplayOutcome _outcome;
};

}  // namespace leaderboard
