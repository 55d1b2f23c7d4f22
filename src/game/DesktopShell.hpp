#pragma once
// The desktop game around the engine's window: draws the main menu's entry
// list and the pause notice over the game view, pauses the game when the
// window loses focus or a controller goes away (and says why), and offers
// the plain pause screen the game uses until its menu screens exist.

#include <memory>
#include <string>

#include "core/frame/GameServices.hpp"
#include "engine/object/Connection.hpp"

namespace engine {
class Runtime;
class RenderWorld;
class SdlFrontEnd;
class InputSystem;
}  // namespace engine

class DesktopShell : public IUIManager {
public:
    DesktopShell(engine::Runtime& rt, engine::InputSystem& input, engine::SdlFrontEnd* front);
    ~DesktopShell() override;

    /// Why the game is paused, for the notice ("" when it is not).
    const std::string& pauseReason() const { return _reason; }
    bool pauseShown() const { return _pauseShown; }

    // IUIManager: the plain pause screen.
    void ShowPause() override;
    bool isShowingSlides() const override { return false; }
    bool IsShowingPUPHint() const override { return false; }
    void ShowIntroZerada() override {}
    void ShowMabelIntroZerada() override {}

private:
    void OnFrame();
    void Draw();
    void PauseFor(const std::string& reason);

    engine::Runtime& _rt;
    engine::InputSystem& _input;
    engine::SdlFrontEnd* _front;
    std::string _reason;
    bool _pauseShown = false;
    int64_t _shownFrame = -1;
    engine::Connection _hook;
    engine::Connection _detachConnection;
};
