/*
 * Pauses the game when its window loses focus and tells the pause menu why; a controller that goes
 * away sets the reason too. The reason is stored, since the menu may open only after the pause. A
 * hook in the update phase connects to the UI manager's pause signal once a manager exists, and
 * forgets the reason when play resumes.
 */
#include "game/DesktopShell.hpp"

#include <SDL.h>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/render/sdl/SdlFrontEnd.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/runtime/Runtime.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/PlayerController.hpp"

DesktopShell::DesktopShell(engine::Runtime& rt, engine::InputSystem& input, engine::SdlFrontEnd* front)
    : _rt(rt), _input(input), _front(front) {
    _hook = _rt.ConnectHook(engine::Phase::Update, 500, [this] { OnFrame(); });
    _detachConnection = _input.OnDeviceDetached.Connect([this](const engine::InputDevice& d) {
        // The game state pauses itself on a detach; the notice says why.
        _reason = d.Name() + " was disconnected";
        if (_pauseShown)
            if (UIManager* ui = _ui.Get()) ui->SetPauseReason(_reason);
    });
    if (_front) {
        _front->onFocusChanged = [this](bool focused) {
            if (!focused) PauseFor("The window lost focus");
        };
        _front->onDrawOverlay = [this](SDL_Renderer*) { Draw(); };
    }
}

DesktopShell::~DesktopShell() {
    _hook.Disconnect();
    _detachConnection.Disconnect();
    // Both handlers capture this, and the front end can outlive the shell, so they are emptied
    // here.
    if (_front) {
        _front->onFocusChanged = nullptr;
        _front->onDrawOverlay = nullptr;
    }
    _showPauseConnection.Disconnect();
}

void DesktopShell::FollowUiManager() {
    if (_ui) return;
    UIManager* ui = UIManager::Existing();
    if (!ui) return;
    _ui = ui;
    _showPauseConnection = ui->OnShowPause.Connect([this] { ShowPause(); });
}

void DesktopShell::PauseFor(const std::string& reason) {
    GameManager* gm = GameManager::Existing();
    // A game that is already paused keeps its reason.
    if (!gm || gm->paused) return;
    gm->PauseGame(true, true, 0.f);
    // PauseGame may leave the game running; storing the reason anyway would show it at some later,
    // unrelated pause.
    if (gm->paused) _reason = reason;
}

void DesktopShell::ShowPause() {
    _pauseShown = true;
    if (UIManager* ui = _ui.Get()) ui->SetPauseReason(_reason);
}

void DesktopShell::OnFrame() {
    FollowUiManager();
    if (!_pauseShown) return;
    GameManager* gm = GameManager::Existing();
    if (!gm || !gm->paused) {
        _pauseShown = false;
        _reason.clear();
    }
}

void DesktopShell::Draw() {
    // The menus draw themselves on their canvases; nothing of the shell's own
    // is drawn over the game today.
}
