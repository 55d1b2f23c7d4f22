#pragma once
// The controls screen, opened from a row of the options screen and drawn
// over it: the two-button assists (the double-tap window, the jetpack's
// grace time and its toggle mode), one row per remappable action with its
// keys and buttons, a reset of every action to its defaults, a warning line
// naming a key or button that two actions share where the defaults do not
// put them together, and a back button.
//
// Choosing an action's row waits for the next key or gamepad button: a key
// replaces the action's keys, a button its gamepad buttons (the other kind
// stays), and Escape gives up waiting. The new bindings are stored (and on
// disk) at once and hold at once, in the menus and for the character. While
// it waits the screen reads nothing else; otherwise it is walked like the
// options screen (keyboard, gamepad, pointer) and Cancel goes back.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/InputAction.hpp"
#include "engine/input/InputControl.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Event.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "localization/HUDTextMap.hpp"
#include "player/input/Remapping.hpp"
#include "ui/UiMenuData.hpp"
#include "ui/UiMenuHandler.hpp"

class BaseAssistSliderHandler;

class ControlsScreen : public engine::Component {
public:
    /// Raised when the screen is left (its back button or Cancel).
    engine::Event<> ListenOnClose;

    /// Builds the screen, switched off, as a child covering `parent`.
    static ControlsScreen* Build(engine::GameObject* parent);

    void Open();
    void Close();

    /// The rows' objects by name ("DoubleTapRow", "BindRow_Move Left", "ResetRow"...).
    engine::GameObject* Row(const std::string& name) const;
    static std::string BindRowName(const Remapping::ActionRef& a) { return "BindRow_" + a.action; }

    /// Waits for the key or button of the action shown on row `index` of
    /// BoundActions().
    void BeginCapture(size_t index);
    bool Capturing() const { return _capturing >= 0; }
    /// The actions with a row, in row order ("Any key" has none: it reacts to everything).
    const std::vector<Remapping::ActionRef>& BoundActions() const { return _actions; }
    /// What the row of action `index` shows ("LeftArrow, A   pad: LB, LT").
    std::string BindingsText(size_t index) const;
    /// The warning line ("" when no two actions share a key against the defaults).
    std::string WarningText() const;
    /// Every action back to its default bindings.
    void ResetBindings();

    /// One binding as the warning names it: a key by its name, a gamepad control as "pad LB".
    static std::string Describe(const engine::InputBinding& b);
    /// A gamepad control's short name ("LB", "LS up", "A").
    static std::string PadName(engine::InputControlType c);
    /// The words for an action, in the current language.
    static std::string ActionLabel(const Remapping::ActionRef& a);

    UiMenuHandler* menuHandler() const { return _menuHandler.get(); }

    void OnEnable() override;
    void Update() override;
    static void Register();

private:
    void Assign(const engine::InputBinding& b);
    void EndCapture();
    void Refresh();
    void ShowSliderValues();

    struct BindRow {
        engine::Handle<engine::ui::Text> keys;
    };
    struct SliderView {
        engine::Handle<engine::ui::Slider> slider;
        engine::Handle<engine::ui::Image> fill;
        engine::Handle<engine::ui::Text> value;
        engine::Handle<BaseAssistSliderHandler> handler;
    };
    UiMenuData _menuData;
    std::unique_ptr<UiMenuHandler> _menuHandler;
    std::vector<Remapping::ActionRef> _actions;
    std::vector<BindRow> _rows;
    std::vector<SliderView> _sliders;
    engine::Handle<engine::GameObject> _panel;
    engine::Handle<engine::ui::Text> _warning;
    int _capturing = -1;
    bool _selectFirst = false;
    std::vector<bool> _keysBefore;
    std::array<bool, engine::kControlCount> _controlsBefore{};
};
