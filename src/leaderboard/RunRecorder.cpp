/*
 * Builds a run's log while the game plays it and writes it out once the ending is reached. Begin
 * resets the run's state and sets _recording, which gates what the hooks then add. In the frames
 * that follow, Capture appends the input, ShowGhost places the best run's ghost, and AfterFrame
 * takes splits, extends the track and connects to the player's game-over signal, which leads to
 * End. The later steps number the current frame by _log.frames.size(), so Capture has to run
 * before them.
 */
#include "leaderboard/RunRecorder.hpp"

#include <climits>
#include <cstdio>
#include <fstream>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/Prefs.hpp"
#include "leaderboard/Splits.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/log/Log.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/tween/TweenManager.hpp"
#include "leaderboard/ContentHash.hpp"
#include "leaderboard/Assists.hpp"
#include "leaderboard/RunActions.hpp"
#include "platform/PlatformManager.hpp"
#include "player/PlayerController.hpp"

namespace leaderboard {

// The temporary file sits beside the target, so the rename stays within one directory. On a failed
// write the target is untouched and the .tmp file may remain.
engine::Result<void> WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code ec;
    // The error code is not looked at here: a directory that could not be made shows up as a
    // failed write below.
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        // The inner block closes the stream before the rename, which some platforms refuse for an
        // open file. A failed open is caught by the flush check too, as the stream stays in its
        // failed state.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return engine::Error{tmp.string(), "cannot write"};
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) return engine::Error{file.string(), "cannot replace: " + ec.message()};
    return {};
}

namespace {
RunRecorder* gCurrent = nullptr;
}

RunRecorder* RunRecorder::Current() { return gCurrent; }

RunRecorder::RunRecorder(engine::Runtime& rt, std::filesystem::path dataDir) : _rt(rt), _dataDir(std::move(dataDir)) {
    gCurrent = this;
    // Right after the input system's own step (the first hook of the phase).
    _pollHook = rt.ConnectHook(engine::Phase::PollInput, INT_MIN + 1, [this] { Capture(); });
    _endHook = rt.ConnectHook(engine::Phase::AfterTeardown, 100, [this] { AfterFrame(); });
    // The ghost moves after everything of the frame moved, before it is drawn.
    _ghostHook = rt.ConnectHook(engine::Phase::LateUpdate, 1000, [this] { ShowGhost(); });
    _newGame = ApplicationManager::OnStartNewGame.Connect([this] { Begin(); });
    if (engine::InputSystem* in = engine::InputSystem::Current())
        _padLost = in->OnDeviceDetached.Connect([this](const engine::InputDevice&) { NoteOutside(RunFrame::kPadLost); });
}

RunRecorder::~RunRecorder() {
    // A newer recorder may have taken the slot already; destroying an older one must not
    // unregister it.
    if (gCurrent == this) gCurrent = nullptr;
}

void RunRecorder::Begin() {
    _log = RunLog{};
    // Clock and tween seed are saved at the moment of the request, because a replay restores both
    // just before it starts the new game.
    _log.clock = _rt.clock().SaveState();
    if (engine::TweenManager* t = engine::TweenManager::Current()) _log.tweenSeed = t->SeedState();
    _log.assists = CurrentAssists();
    // Frames are numbered from here: with _startFrame 500, engine frame 501 becomes frames[0], the
    // log's frame 1.
    _startFrame = _rt.clock().frameCount;
    // This frame's input, which the new game may read as it starts.
    if (_lastCaptureFrame == _startFrame) _log.start = _lastCapture;
    _log.start.frameTime = _rt.clock().realFrameTime;
    _recording = true;
    _sawGame = false;
    // Forgetting the player makes AfterFrame connect to the game-over signal afresh, even if the
    // same player object is still live.
    _player = nullptr;
    _gameOver.Disconnect();
    _lastSplit.reset();
    _haveRespawn = false;
    _wasInTransition = false;
    _best.reset();
    // Loaded before the run, so the splits are compared with the previous best even if End later
    // overwrites the file.
    if (!_dataDir.empty())
        if (auto best = RunLog::LoadFile((_dataDir / kBestFile).string())) _best = std::move(*best);
    _track = GhostTrack{};
    _track.startFrame = _startFrame;
    _ghost.reset();
    if (!_dataDir.empty() && Prefs::HasStore() && GhostEnabled(Prefs::Store())) {
        // A ghost file that does not exist is the normal case before a first best run; the warning
        // is for one that exists but cannot be read.
        if (auto g = GhostTrack::LoadFile(_dataDir / kGhostFile))
            _ghost = std::move(*g);
        else if (std::filesystem::exists(_dataDir / kGhostFile))
            engine::Log::Warning("RunRecorder - [WARNING] - no ghost: " + g.error().ToString());
    }
}

void RunRecorder::AddSplit(RunSplit::Kind kind, std::string name, float playTime) {
    RunSplit s;
    s.frame = static_cast<uint32_t>(_log.frames.size());
    s.playTime = playTime;
    s.kind = kind;
    s.name = std::move(name);
    // Past the limit a split is dropped without a notice, and _lastSplit keeps the one before. The
    // run itself goes on recording.
    if (_log.splits.size() >= kMaxSplits) return;
    _log.splits.push_back(s);
    SplitNotice n;
    n.name = s.name;
    n.label = SplitLabel(_log.splits, _log.splits.size() - 1);
    n.playTime = playTime;
    n.frame = _rt.clock().frameCount;
    // Without a best run the delta stays empty, which is different from a delta of zero.
    if (_best) n.delta = SplitAgainst(_best->splits, _log.splits, _log.splits.size() - 1);
    _lastSplit = n;
}

void RunRecorder::TakeSplits(GameManager& gm) {
    LevelManager* lm = LevelManager::Existing();
    const std::string level = lm ? lm->currLevelName : std::string();
    // A quick respawner reached: the respawn point moved within the level.
    const auto& r = gm.currQuickRespawnerData;
    const bool moved = r.currentRespawnPos.x != _respawnX || r.currentRespawnPos.y != _respawnY;
    // The first call after Begin only sets the baseline, and a respawn point that moved because
    // the level changed is no split. Within "Level3", a move to x = 12.5 gives "Level3 respawner
    // at 12.50".
    if (_haveRespawn && moved && !level.empty() && level == _respawnLevel && !(lm && lm->isLoadingLevel)) {
        char at[32];
        std::snprintf(at, sizeof(at), "%.2f", static_cast<double>(r.currentRespawnPos.x));
        AddSplit(RunSplit::Kind::Respawner, level + " respawner at " + at, gm.playTime);
    }
    _respawnX = r.currentRespawnPos.x;
    _respawnY = r.currentRespawnPos.y;
    _respawnLevel = level;
    _haveRespawn = true;
    // A portal taken: the level transition begins.
    if (LevelManager::InLevelTransition && !_wasInTransition && !level.empty())
        AddSplit(RunSplit::Kind::Portal, level + " portal", gm.playTime);
    _wasInTransition = LevelManager::InLevelTransition;
}

void RunRecorder::NoteOutside(uint8_t bit) {
    if (!_recording) return;
    // A pad lost in the input step belongs to the frame about to be taken;
    // the window's notices come after it, in the frame last taken.
    if (bit == RunFrame::kPadLost) {
        // With _startFrame 500 and the clock at 503, two logged frames mean Capture has yet to run
        // (2 < 3), so the bit waits for it. With three logged, frame 503 is already there and
        // takes the bit directly.
        if (_log.frames.size() < static_cast<size_t>(_rt.clock().frameCount - _startFrame)) {
            _pendingPadLost = true;
            return;
        }
    }
    if (!_log.frames.empty()) _log.frames.back().outside |= bit;
}

void RunRecorder::Capture() {
    RunFrame now;
    const auto live = LiveLoggedActions();
    for (size_t i = 0; i < live.size(); ++i)
        if (live[i] && live[i]->Owner().Enabled()) now.actions[i] = live[i]->CurrentFrame();
    _lastCapture = now;
    _lastCaptureFrame = _rt.clock().frameCount;
    // The frame of the request itself is not appended; logged frames start with the one after it.
    if (!_recording || _rt.clock().frameCount <= _startFrame) return;
    // The limit is 5,400,000 frames. Clearing _recording here also keeps End from being called, so
    // no shortened log is written.
    if (_log.frames.size() >= kMaxFrames) {
        engine::Log::Warning("RunRecorder - [WARNING] - the run is longer than a run log holds; it is not recorded");
        _recording = false;
        return;
    }
    RunFrame f;
    f.frameTime = _rt.clock().realFrameTime;
    if (_pendingPadLost) f.outside |= RunFrame::kPadLost;
    _pendingPadLost = false;
    f.actions = now.actions;
    _log.frames.push_back(f);
}

void RunRecorder::ShowGhost() {
    if (!_ghost || !_recording || _log.frames.empty()) return;
    // This frame is the log's frames.size()-th; its point is where the best run ended the same frame.
    const size_t i = _log.frames.size() - 1;
    LevelManager* lm = LevelManager::Existing();
    const std::string level = lm && !lm->isLoadingLevel ? lm->currLevelName : std::string();
    if (i < _ghost->points.size())
        _figure.Show(_ghost->points[i], level);
    else
        _figure.Hide();
}

void RunRecorder::AfterFrame() {
    if (!_recording) return;
    GameManager* gm = GameManager::Existing();
    if (gm) {
        _sawGame = true;
        TakeSplits(*gm);
    }
    // Right after the request there may be no GameManager yet, so its absence means a return to
    // the menu only once one has been seen.
    if (_sawGame && !gm) {
        // Back at the main menu: the run ended without its ending.
        _recording = false;
        _figure.Hide();
        _gameOver.Disconnect();
        return;
    }
    PlayerController* p = PlayerController::Live();
    LevelManager* lm = LevelManager::Existing();
    const std::string level = lm && !lm->isLoadingLevel ? lm->currLevelName : std::string();
    // The character where this frame left it, and the best run's ghost where it was then.
    while (_track.points.size() < _log.frames.size()) {
        GhostPoint g;
        if (p) {
            const engine::Vec3 at = p->transform().position();
            g = GhostPoint{level, at.x, at.y, p->Facing() < 0.f, {}};
            if (auto* look = p->gameObject()->GetComponentInChildren<engine::SpriteRenderer>(); look && look->sprite())
                g.sprite = look->sprite()->name();
        }
        _track.points.push_back(g);
    }
    // Connects once per player object; a new player in a later level is picked up at the end of
    // its first frame here.
    if (p && p != _player.Get()) {
        _player = p;
        _gameOver = p->OnGameOver.Connect([this](GameManager::GameMode mode) {
            GameManager* g = GameManager::Existing();
            if (mode == GameManager::GameMode::Normal && _recording) End(g ? g->playTime : 0.f);
        });
    }
}

void RunRecorder::End(float playTime) {
    // Cleared first, so a second game-over signal cannot end the same run twice.
    _recording = false;
    _gameOver.Disconnect();
    _figure.Hide();
    if (CurrentAssists() != _log.assists) {
        // The log holds the assists of its start only: such a run would not replay.
        engine::Log::Warning("RunRecorder - [WARNING] - the assists changed during the run; it keeps no run log");
        return;
    }
    _log.ending = RunEnding::MainGame;
    _log.playTime = playTime;
    // The ending comes after this frame's Capture, so the number of frames is also the number of
    // the ending's frame, counted from 1.
    _log.endFrame = static_cast<uint32_t>(_log.frames.size());
    if (GameManager* gm = GameManager::Existing()) {
        _log.deaths = gm->deathCounter;
        _log.dvds = gm->DvdsCollected();
    }
    _log.version = GameVersion();
    // A failed hash does not stop the log from being kept; it is written with contentHash empty.
    if (auto hash = ContentHash(engine::Resources::Root()))
        _log.contentHash = *hash;
    else
        engine::Log::Error("RunRecorder - [ERROR] - " + hash.error().ToString());
    _finished = _log;
    _finishedAgainst = _best;
    if (_dataDir.empty()) return;
    const std::string bytes = _log.Encode();
    _writeError.clear();
    // Collects failures from the three writes below. One failure does not stop the others, and
    // _writeError ends up with the latest.
    auto note = [this](const engine::Result<void>& r) {
        if (r) return;
        _writeError = r.error().ToString();
        engine::Log::Error("RunRecorder - [ERROR] - the run log is not kept: " + _writeError);
    };
    note(WriteFileAtomically(_dataDir / kLastFile, bytes));
    // The final warp has stored the best time by now: this run's log goes
    // beside it when this run made it.
    const std::optional<float> best = PlatformManager::StoredBestTime();
    // Exact float equality is intended: the stored time has to be this run's own value, not one
    // close to it.
    if (best && *best == playTime) {
        auto old = RunLog::LoadFile((_dataDir / kBestFile).string());
        // A best log with the same play time is left alone, so a run that merely ties the best
        // replaces neither the log nor the ghost and does not call onNewBest.
        if (!old || old->playTime != playTime) {
            note(WriteFileAtomically(_dataDir / kBestFile, bytes));
            note(WriteFileAtomically(_dataDir / kGhostFile, _track.Encode()));
            if (onNewBest) onNewBest(_log);
        }
    }
}

}  // namespace leaderboard
