#include "leaderboard/RunRecorder.hpp"

#include <climits>
#include <fstream>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/log/Log.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/tween/TweenManager.hpp"
#include "leaderboard/ContentHash.hpp"
#include "leaderboard/RunActions.hpp"
#include "platform/PlatformManager.hpp"
#include "player/PlayerController.hpp"

namespace leaderboard {

engine::Result<void> WriteFileAtomically(const std::filesystem::path& file, const std::string& bytes) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    const std::filesystem::path tmp = file.string() + ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) return engine::Error{tmp.string(), "cannot write"};
    }
    std::filesystem::rename(tmp, file, ec);
    if (ec) return engine::Error{file.string(), "cannot replace: " + ec.message()};
    return {};
}

RunRecorder::RunRecorder(engine::Runtime& rt, std::filesystem::path dataDir) : _rt(rt), _dataDir(std::move(dataDir)) {
    // Right after the input system's own step (the first hook of the phase).
    _pollHook = rt.ConnectHook(engine::Phase::PollInput, INT_MIN + 1, [this] { Capture(); });
    _endHook = rt.ConnectHook(engine::Phase::AfterTeardown, 100, [this] { AfterFrame(); });
    _newGame = ApplicationManager::OnStartNewGame.Connect([this] { Begin(); });
    if (engine::InputSystem* in = engine::InputSystem::Current())
        _padLost = in->OnDeviceDetached.Connect([this](const engine::InputDevice&) { NoteOutside(RunFrame::kPadLost); });
}

RunRecorder::~RunRecorder() = default;

void RunRecorder::Begin() {
    _log = RunLog{};
    _log.clock = _rt.clock().SaveState();
    if (engine::TweenManager* t = engine::TweenManager::Current()) _log.tweenSeed = t->SeedState();
    _log.assists = CurrentAssists();
    _startFrame = _rt.clock().frameCount;
    _recording = true;
    _sawGame = false;
    _player = nullptr;
    _gameOver.Disconnect();
}

void RunRecorder::NoteOutside(uint8_t bit) {
    if (!_recording) return;
    // A pad lost in the input step belongs to the frame about to be taken;
    // the window's notices come after it, in the frame last taken.
    if (bit == RunFrame::kPadLost) {
        if (_log.frames.size() < static_cast<size_t>(_rt.clock().frameCount - _startFrame)) {
            _pendingPadLost = true;
            return;
        }
    }
    if (!_log.frames.empty()) _log.frames.back().outside |= bit;
}

void RunRecorder::Capture() {
    if (!_recording || _rt.clock().frameCount <= _startFrame) return;
    if (_log.frames.size() >= kMaxFrames) {
        engine::Log::Warning("RunRecorder - [WARNING] - the run is longer than a run log holds; it is not recorded");
        _recording = false;
        return;
    }
    RunFrame f;
    f.frameTime = _rt.clock().realFrameTime;
    if (_pendingPadLost) f.outside |= RunFrame::kPadLost;
    _pendingPadLost = false;
    const auto actions = LiveLoggedActions();
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] && actions[i]->Owner().Enabled()) f.actions[i] = actions[i]->CurrentFrame();
    _log.frames.push_back(f);
}

void RunRecorder::AfterFrame() {
    if (!_recording) return;
    GameManager* gm = GameManager::Existing();
    if (gm) _sawGame = true;
    if (_sawGame && !gm) {
        // Back at the main menu: the run ended without its ending.
        _recording = false;
        _gameOver.Disconnect();
        return;
    }
    PlayerController* p = PlayerController::Live();
    if (p && p != _player.Get()) {
        _player = p;
        _gameOver = p->OnGameOver.Connect([this](GameManager::GameMode mode) {
            GameManager* g = GameManager::Existing();
            if (mode == GameManager::GameMode::Normal && _recording) End(g ? g->playTime : 0.f);
        });
    }
}

void RunRecorder::End(float playTime) {
    _recording = false;
    _gameOver.Disconnect();
    _log.ending = RunEnding::MainGame;
    _log.playTime = playTime;
    _log.endFrame = static_cast<uint32_t>(_log.frames.size());
    if (GameManager* gm = GameManager::Existing()) {
        _log.deaths = gm->deathCounter;
        _log.dvds = gm->DvdsCollected();
    }
    _log.version = GameVersion();
    if (auto hash = ContentHash(engine::Resources::Root()))
        _log.contentHash = *hash;
    else
        engine::Log::Error("RunRecorder - [ERROR] - " + hash.error().ToString());
    _finished = _log;
    if (_dataDir.empty()) return;
    const std::string bytes = _log.Encode();
    _writeError.clear();
    auto note = [this](const engine::Result<void>& r) {
        if (r) return;
        _writeError = r.error().ToString();
        engine::Log::Error("RunRecorder - [ERROR] - the run log is not kept: " + _writeError);
    };
    note(WriteFileAtomically(_dataDir / kLastFile, bytes));
    // The final warp has stored the best time by now: this run's log goes
    // beside it when this run made it.
    const std::optional<float> best = PlatformManager::StoredBestTime();
    if (best && *best == playTime) {
        auto old = RunLog::LoadFile((_dataDir / kBestFile).string());
        if (!old || old->playTime != playTime) {
            note(WriteFileAtomically(_dataDir / kBestFile, bytes));
            if (onNewBest) onNewBest(_log);
        }
    }
}

}  // namespace leaderboard
