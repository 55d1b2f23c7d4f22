/*
 * Plays a recorded run through the live game and notes how it ends, so that the outcome can be
 * held against the log's claims. AtUpdate waits for a settled main menu, restores the recorded
 * clock and seed and starts the new game. From then on BeforeFrameInput feeds in the logged
 * actions and outside events, while AfterFrame sets the next frame's duration and stops at the
 * ending or the log's last frame. Both find their frame as the clock's frameCount minus
 * _startFrame.
 */
#include "leaderboard/RunReplay.hpp"

#include <climits>
#include <cstring>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/tween/TweenManager.hpp"
#include "leaderboard/RunActions.hpp"
#include "player/PlayerController.hpp"

namespace leaderboard {

namespace {

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof(float)) == 0; }

std::string Seconds(float t) {
    char buf[48];
    std::snprintf(buf, sizeof(buf), "%.3f s", static_cast<double>(t));
    return buf;
}

}  // namespace

// Gives the first mismatch found, or an empty string when the outcome matches. The frame is
// checked before time, deaths and DVDs, since a run that ended in another frame has already
// diverged.
std::string ReplayOutcome::Verdict(const RunLog& log) const {
    if (log.ending != RunEnding::MainGame) return "the log claims no ending";
    if (!started) return "the replay never reached the main menu to start the new game";
    if (!ended)
        return "the replay did not reach the main game's ending within the log's " + std::to_string(log.frames.size()) +
               " frames";
    if (endFrame != log.endFrame)
        return "the replay reached the ending in frame " + std::to_string(endFrame) + ", the log claims frame " +
               std::to_string(log.endFrame);
    if (!SameFloat(playTime, log.playTime))
        return "the replay's play time is " + Seconds(playTime) + ", the log claims " + Seconds(log.playTime);
    if (deaths != log.deaths)
        return "the replay died " + std::to_string(deaths) + " times, the log claims " + std::to_string(log.deaths);
    if (dvds != log.dvds)
        return "the replay collected " + std::to_string(dvds) + " DVDs, the log claims " + std::to_string(log.dvds);
    return "";
}

void RunReplay::Attach(engine::Runtime& rt) {
    _rt = &rt;
    _pollHook = rt.ConnectHook(engine::Phase::PollInput, INT_MIN + 1, [this] { BeforeFrameInput(); });
    // First of the phase's hooks, after the components' updates: where the
    // main menu's own update would have asked for the new game.
    _updateHook = rt.ConnectHook(engine::Phase::Update, INT_MIN, [this] { AtUpdate(); });
    _endHook = rt.ConnectHook(engine::Phase::AfterTeardown, 100, [this] { AfterFrame(); });
}

void RunReplay::Detach() {
    _pollHook.Disconnect();
    _updateHook.Disconnect();
    _endHook.Disconnect();
    _gameOver.Disconnect();
    // Without a runtime Current returns null, so no logged frame can be applied after this.
    _rt = nullptr;
}

const RunFrame* RunReplay::Current() const {
    if (_startFrame < 0 || !_rt) return nullptr;
    const int64_t i = _rt->clock().frameCount - _startFrame;
    // Log frames count from 1: the start frame gives i = 0 and null, the next gives i = 1 and
    // frames[0]. Past the last logged frame the result is null again.
    if (i < 1 || i > static_cast<int64_t>(_log.frames.size())) return nullptr;
    return &_log.frames[static_cast<size_t>(i - 1)];
}

void RunReplay::BeforeFrameInput() {
    const RunFrame* f = _done ? nullptr : Current();
    if (!f) return;
    GameManager* gm = GameManager::Existing();
    // A pad that went away paused the game inside the input step.
    if ((f->outside & RunFrame::kPadLost) && gm) gm->PauseGame(true, true, 0.f);
    const auto actions = LiveLoggedActions();
    for (size_t i = 0; i < actions.size(); ++i)
        if (actions[i] && actions[i]->Owner().Enabled()) actions[i]->ReplayFrame(f->actions[i]);
    // The window's notices come after the input step, as the desktop shell
    // handles them: a focus loss pauses a game that is not paused yet.
    if ((f->outside & RunFrame::kFocusLost) && gm && !gm->paused) gm->PauseGame(true, true, 0.f);
    // If a frame holds both bits, the pause is sent before the resume.
    if (f->outside & RunFrame::kSuspended) _rt->SendApplicationPause(true);
    if (f->outside & RunFrame::kResumed) _rt->SendApplicationPause(false);
}

void RunReplay::AtUpdate() {
    if (_outcome.started || _done) return;
    ApplicationManager* app = ApplicationManager::Existing();
    engine::SceneManager* sm = engine::SceneManager::Current();
    if (!app || !sm || !sm->GetSceneByName("MainMenu") || sm->IsLoading()) return;
    // Counts updates in which the menu is loaded and nothing else is loading; the new game starts
    // on the kMenuFrames-th.
    if (++_menuFrames < kMenuFrames) return;
    engine::Clock& clock = _rt->clock();
    // Has to come before _startFrame is read, because it also restores frameCount. The start frame
    // then carries the number it had in the recording.
    clock.RestoreState(_log.clock);
    if (engine::TweenManager* t = engine::TweenManager::Current()) t->SetSeedState(_log.tweenSeed);
    _startFrame = clock.frameCount;
    _outcome.started = true;
    app->StartNewGame();
    if (_log.frames.empty()) {
        _done = true;
        return;
    }
    // Sets the duration of the first frame after the start; AfterFrame supplies the later ones.
    clock.SetVirtualFrameTime(_log.frames[0].frameTime);
}

void RunReplay::AfterFrame() {
    if (!_outcome.started || _done) return;
    const int64_t i = _rt->clock().frameCount - _startFrame;
    if (PlayerController* p = PlayerController::Live(); p && p != _player.Get()) {
        _player = p;
        _gameOver = p->OnGameOver.Connect([this](GameManager::GameMode mode) {
            if (mode != GameManager::GameMode::Normal || _outcome.ended || !_rt) return;
            _outcome.ended = true;
            // Counted as the recorder counts it, frames since the request, so it can be compared
            // directly with the log's endFrame.
            _outcome.endFrame = static_cast<uint32_t>(_rt->clock().frameCount - _startFrame);
            if (GameManager* gm = GameManager::Existing()) {
                _outcome.playTime = gm->playTime;
                _outcome.deaths = gm->deathCounter;
                _outcome.dvds = gm->DvdsCollected();
            }
        });
    }
    // In the start frame i is 0: a live player is connected above, but no logged frame has been
    // played yet.
    if (i < 1) return;
    _outcome.framesPlayed = static_cast<uint32_t>(i);
    if (onFrame) onFrame(static_cast<uint32_t>(i));
    // Checked after onFrame, so the final frame is reported too. When the log runs out first,
    // ended stays false and Verdict says so.
    if (_outcome.ended || i >= static_cast<int64_t>(_log.frames.size())) {
        _done = true;
        return;
    }
    // The next frame lasts what the recorded one did.
    _rt->clock().SetVirtualFrameTime(_log.frames[static_cast<size_t>(i)].frameTime);
}

}  // namespace leaderboard
