#include "game/DesktopShell.hpp"

#include <SDL.h>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/render/sdl/SdlFrontEnd.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/MainMenuEntries.hpp"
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
    if (!gm || gm->paused) return;
    gm->PauseGame(true, true, 0.f);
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
    if (!_front) return;
    engine::TextRenderer& text = _front->text();
    engine::Rect view = _front->GameViewRect();
    const float cx = view.x + view.width * 0.5f;
    const int big = static_cast<int>(view.height / 14.f);
    const int small = static_cast<int>(view.height / 28.f);
    if (auto* menu = engine::World::Get().FindObjectOfType<MainMenuEntries>()) {
        text.Draw("GLOOMVAULT", cx, view.y + view.height * 0.18f, big * 2, {0.85f, 0.8f, 1.f, 1.f},
                  engine::TextAlign::Center);
        float y = view.y + view.height * 0.5f;
        for (const std::string& line : menu->Lines()) {
            bool sel = line.rfind("> ", 0) == 0;
            text.Draw(line, cx, y, big,
                      sel ? engine::Color{1.f, 0.9f, 0.4f, 1.f} : engine::Color{0.8f, 0.8f, 0.85f, 1.f},
                      engine::TextAlign::Center);
            y += big * 1.4f;
        }
        text.Draw("Up/Down to choose, Return to start", cx, view.y + view.height * 0.9f, small, {0.6f, 0.6f, 0.7f, 1.f},
                  engine::TextAlign::Center);
    }
}
