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
#include "leaderboard/Ghost.hpp"
#include "leaderboard/RunLog.hpp"

class PlayerController;
class GameManager;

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

    /// The recorder of the running game (the last one made; none once it is gone).
    static RunRecorder* Current();

    bool Recording() const { return _recording; }
    /// The splits of the run being recorded (or of the last one), and the
    /// best run's log they are compared with (none without one).
    const std::vector<RunSplit>& Splits() const { return _log.splits; }
    const std::optional<RunLog>& Best() const { return _best; }
    /// The last split of the run being recorded against the best run's
    /// (seconds behind: positive; ahead: negative), with the frame it was taken.
    struct SplitNotice {
        std::string name;
        std::string label;  ///< what the player reads (SplitLabel)
        float playTime = 0.f;
        std::optional<float> delta;
        int64_t frame = 0;  ///< the engine's frame counter when it was taken
    };
    const std::optional<SplitNotice>& LastSplit() const { return _lastSplit; }
    /// The character's track of the run being recorded (kept as the ghost of a best run).
    const GhostTrack& Track() const { return _track; }
    /// The best run's ghost being shown (none unless the option is on).
    const GhostFigure& Ghost() const { return _figure; }
    /// The best run the last finished one was compared with (none without one).
    const std::optional<RunLog>& FinishedAgainst() const { return _finishedAgainst; }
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
    void ShowGhost();
    void End(float playTime);
    void TakeSplits(GameManager& gm);
    void AddSplit(RunSplit::Kind kind, std::string name, float playTime);

    engine::Runtime& _rt;
    std::filesystem::path _dataDir;
    engine::Connection _pollHook, _endHook, _ghostHook, _newGame, _gameOver, _padLost;
    engine::Handle<PlayerController> _player;
    bool _recording = false;
    bool _sawGame = false;
    bool _pendingPadLost = false;
    int64_t _startFrame = 0;
    RunLog _log;
    RunFrame _lastCapture;  // the actions as the latest input step left them
    int64_t _lastCaptureFrame = -1;
    std::optional<RunLog> _finished;
    std::optional<RunLog> _best;
    std::optional<RunLog> _finishedAgainst;
    std::optional<SplitNotice> _lastSplit;
    float _respawnX = 0.f, _respawnY = 0.f;
    std::string _respawnLevel;
    bool _haveRespawn = false;
    bool _wasInTransition = false;
    GhostTrack _track;
    std::optional<GhostTrack> _ghost;
    GhostFigure _figure;
    std::string _writeError;
};

/// Writes `bytes` to `file` through a temporary file and a rename, so a
/// crash leaves the old file or the new one.
engine::Result<void> WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes);

}  // namespace leaderboard
