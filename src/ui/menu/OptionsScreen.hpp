#pragma once
// The options screen: one panel of rows (music and effect volumes, full
// screen and vertical sync on desktop builds, vibration and thumb control
// on touch builds, the language, the analytics opt-in, the best run's ghost,
// a row opening the controls screen: assists and remapping) and a back button,
// in the main menu and behind the pause menu. Each row's handler loads its
// widget when the screen is shown and writes its setting on every change
// (see OptionsRows.hpp).
//
// Shown and hidden through ToggleOptionsMenuVisibility. Each showing
// selects the first row (one navigator for the life of the screen); each
// hiding flushes the settings store to disk and raises ListenOnClose. While
// shown, the navigator reads the keyboard and gamepad once a frame (nothing
// on touch builds, where the widgets are pressed directly); Cancel presses
// back, and in a running game Pause resumes it from here.

#include <memory>
#include <vector>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/object/Event.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "ui/UiMenuData.hpp"
#include "ui/UiMenuHandler.hpp"

class ControlsScreen;

class OptionsScreen : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<OptionsScreen> Log{};

    engine::Event<> ListenOnClose;
    engine::Handle<engine::GameObject> _standaloneBtns;
    engine::Handle<engine::GameObject> _mobileBtns;
    UiMenuData _menuData;

    /// Builds the screen, switched off, as a child covering `parent`.
    static OptionsScreen* Build(engine::GameObject* parent);

    void ToggleOptionsMenuVisibility(bool active);
    /// The in-game resume button: the running game's UIManager.ResumeGame.
    void ResumeGame();

    UiMenuHandler* menuHandler() const { return _menuHandler.get(); }
    const std::vector<engine::Handle<engine::ui::Button>>& allMobileButtons() const { return _allMobileButtons; }
    /// The screen's row objects by name ("MusicRow", "VsyncRow", ...).
    engine::GameObject* Row(const std::string& name) const;

    /// The controls and assists, over the panel; back on the controls row when left.
    void OpenControls();
    bool ControlsOpen() const;
    ControlsScreen* controls() const { return _controls.Get(); }

    void OnEnable() override;
    void Start() override;
    void OnDisable() override;
    void Update() override;
    static void Register();

private:
    /// Keeps each slider's fill and percentage in step with its value.
    void ShowSliderValues();
    void ControlsClosed();

    std::unique_ptr<UiMenuHandler> _menuHandler;
    std::vector<engine::Handle<engine::ui::Button>> _allMobileButtons;
    struct SliderView {
        engine::Handle<engine::ui::Slider> slider;
        engine::Handle<engine::ui::Image> fill;
        engine::Handle<engine::ui::Text> percent;
    };
    std::vector<SliderView> _sliders;
    engine::Handle<engine::GameObject> _panel;
    engine::Handle<ControlsScreen> _controls;
    engine::Connection _controlsClosed;
    bool _skipInput = false;
};
