#pragma once
// The in-game screens on the game frame: a level loader (in "Level3"), the
// game state (playing, unpaused) and a real UIManager in place of the
// recording double, with helpers that tap keys and run frames.

#include "MenuFixture.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/ui/Selectable.hpp"
#include "ui/UIManager.hpp"

class UIManagerTest : public MenuFixture {
protected:
    UIManagerTest() {
        // The real screens instead of the recording double.
        engine::Destroy(UiDouble());
        rt.RunFrame();
        engine::GameObject* lmGo = engine::GameObject::Create("Levels");
        engine::DontDestroyOnLoad(lmGo);
        levels = lmGo->AddComponent<LevelManager>();
        levels->currLevelName = "Level3";
        gm = engine::GameObject::Create("Game")->AddComponent<GameManager>();
        // Kept over the menu loads of the quit tests (in the game the
        // screens go with the common scene).
        engine::GameObject* uiGo = engine::GameObject::Create("UI");
        engine::DontDestroyOnLoad(uiGo);
        ui = uiGo->AddComponent<UIManager>();
        rt.RunFrame();
        gm->CanPause = true;
        gm->UnpauseGame(true);
        // The level is ready: the curtain of the start lifts (0.3 s).
        Frames(30);
    }

    void Tap(engine::Key key) {
        input.QueueKey(key, true);
        rt.RunFrame();
        input.QueueKey(key, false);
        rt.RunFrame();
    }
    void Seconds(float s) { Frames(static_cast<int>(s * 60.f + 0.5f)); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) rt.RunFrame();
    }
    /// Presses the button of a pause-menu entry as a click would.
    static void Click(engine::GameObject* entry) { entry->GetComponent<engine::ui::Button>()->Press(); }

    float CurtainAlpha() const { return ui->blackCourtain()->color.a; }
    bool CurtainUp() const { return ui->blackCourtain()->gameObject()->activeInHierarchy(); }

    LevelManager* levels = nullptr;
    GameManager* gm = nullptr;
    UIManager* ui = nullptr;
};
