#pragma once
// The application object: comes up first (in the main-menu scene, or from
// the template a level scene instantiates when opened directly), stays for
// the whole run, prepares pools, settings, the saved game, the language, the
// frame rate and the input actions, and starts a new game, continues the
// saved one or starts the bonus mode on the main menu's request.

#include <memory>
#include <string>
#include <vector>

#include "core/frame/Singleton.hpp"
#include "engine/object/Event.hpp"
#include "engine/scene/Reflect.hpp"
#include "world/saveload/SaveData.hpp"

class GeneralControlActions;
class MainMenuUiManager;

class ApplicationManager : public Singleton<ApplicationManager> {
public:
    static inline const Hob::LogSystem::HobLog<ApplicationManager> Log{};

    ApplicationManager();
    ~ApplicationManager() override;

    /// The duration of the step being run: the frame's, or the fixed step's
    /// inside a physics step.
    static float CurrDeltaTime();
    static bool HackForceFixed() { return _hackForceFixed; }
    static void SetHackForceFixed(bool v) { _hackForceFixed = v; }

    engine::PrefabAsset soundPoolSystem;
    std::shared_ptr<::SaveData> SaveData;  ///< none until one has been read
    /// The main menu's screen manager; reads as none once its scene is gone.
    engine::Handle<MainMenuUiManager> mainMenuUi;
    std::vector<engine::Handle<engine::GameObject>> touchButtons;

    GeneralControlActions* Input() const { return _input.get(); }
    void SetInput(std::unique_ptr<GeneralControlActions> in);

    void Init();
    void SetupInput();
    void StartNewGame();
    /// Raised as a new game is asked for, before anything of it happens
    /// (where a run log begins).
    static inline engine::Event<> OnStartNewGame;
    void _StartNewGame();
    void ContinueGame();
    void _ContinueGame();
    void StartMabelsDream();
    void _StartMabelsDream();
    void StartGameFromLevelScene();
    void QuitGame();
    static void Quit();
    void Reset();
    /// Shows and hides the touch overlay (`touchButtons`) for the pause
    /// screen. Apart from that the overlay gives way to a gamepad: it hides
    /// in the frame a gamepad's button or stick is pressed, and comes back
    /// in the frame a finger touches the screen.
    void EnableTouchButtons();
    void DisableTouchButtons();
    /// Buttons that come with a scene join the overlay (shown or hidden as
    /// it is now) and leave it when their scene goes.
    void AddTouchButton(engine::GameObject* button);
    void RemoveTouchButton(engine::GameObject* button);
    /// True while a gamepad has hidden the overlay.
    bool GamepadInUse() const { return _gamepadInUse; }
    void Update() override;

    /// The save handler's answer at start-up (and the main menu's second
    /// look): stores the record and applies the quick-respawner rule.
    void OnSaveDataLoaded(const ::SaveData* data);
    /// The quick-respawner rule: the current level's record takes the
    /// respawn point's position and camera state, and a respawn point of
    /// another level makes that level current.
    static void ApplyQuickRespawner(::SaveData& data);

    static void Register();

protected:
    void SingletonAwake() override;

private:
    void FlashAndFade(void (ApplicationManager::*then)());
    void ShowTouchButtons();
    static inline bool _hackForceFixed = false;
    bool _touchWanted = true;    // the pause screen's word
    bool _gamepadInUse = false;  // a gamepad was pressed after the last touch
    bool _padWasPressed = false;
    uint64_t _fingerDowns = 0;
    std::unique_ptr<GeneralControlActions> _input;
};
