#pragma once
// Records the run log of every new game of a session: from the frame the new
// game is asked for to the main game's ending. A run that goes back to the
// main menu (or is replaced by another new game) is dropped; a finished one
// is written into the data directory as "last-run.gvrun", and as
// "best-run.gvrun" too when its time is the stored best time (the log beside
// "BestTime").
//
// Frames are taken right after the input system's step of each frame, so a
// frame holds exactly what the game's code then reads of the logged actions.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/object/Connection.hpp"
#include "engine/object/Object.hpp"
#include "engine/runtime/Runtime.hpp"
#include "leaderboard/RunLog.hpp"

class PlayerController;

namespace leaderboard {

class RunRecorder {
public:
    static constexpr const char* kLastFile = "last-run.gvrun";
    static constexpr const char* kBestFile = "best-run.gvrun";

    /// `dataDir` empty: logs are kept in memory only.
    RunRecorder(engine::Runtime& rt, std::filesystem::path dataDir);
    ~RunRecorder();
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    /// What happened to the game from outside in this frame (RunFrame bits
    /// beyond the pad's, which the recorder sees itself).
    void NoteOutside(uint8_t bit);

    bool Recording() const { return _recording; }
    /// The last finished main game's log.
    const std::optional<RunLog>& Finished() const { return _finished; }
    /// Called with the log of a finished run whose time is the new best.
    std::function<void(const RunLog&)> onNewBest;
    /// Where the last write went wrong ("" when it did not).
    const std::string& WriteError() const { return _writeError; }

private:
    void Begin();
    void Capture();
    void AfterFrame();
    void End(float playTime);

    engine::Runtime& _rt;
    std::filesystem::path _dataDir;
    engine::Connection _pollHook, _endHook, _newGame, _gameOver, _padLost;
    engine::Handle<PlayerController> _player;
    bool _recording = false;
    bool _sawGame = false;
    bool _pendingPadLost = false;
    int64_t _startFrame = 0;
    RunLog _log;
    std::optional<RunLog> _finished;
    std::string _writeError;
};

/// Writes `bytes` to `file` through a temporary file and a rename, so a
/// crash leaves the old file or the new one.
engine::Result<void> WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes);

}  // namespace leaderboard
