#pragma once
// The desktop game around the engine's window: pauses the game when the window loses focus or a
// controller goes away, and has the pause menu say why (it follows
// UIManager's ShowPause).

#include <memory>
#include <string>

#include "engine/object/Connection.hpp"
#include "engine/object/Object.hpp"
#include "ui/UIManager.hpp"

namespace engine {
class Runtime;
class RenderWorld;
class SdlFrontEnd;
class InputSystem;
}  // namespace engine

class DesktopShell {
public:
    DesktopShell(engine::Runtime& rt, engine::InputSystem& input, engine::SdlFrontEnd* front);
    ~DesktopShell();

    /// Why the game is paused, for the notice ("" when it is not).
    const std::string& pauseReason() const { return _reason; }
    bool pauseShown() const { return _pauseShown; }

    /// Gives the pause menu the reason of this pause (UIManager's ShowPause raises it).
    void ShowPause();

private:
    void OnFrame();
    void Draw();
    void PauseFor(const std::string& reason);
    /// Follows the UI manager's pause (again after it was replaced).
    void FollowUiManager();

    engine::Runtime& _rt;
    engine::InputSystem& _input;
    engine::SdlFrontEnd* _front;
    std::string _reason;
    bool _pauseShown = false;
    engine::Connection _hook;
    engine::Connection _detachConnection;
    engine::Handle<UIManager> _ui;
    engine::Connection _showPauseConnection;
};
