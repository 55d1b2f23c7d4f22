/*
 * Builds a settings screen in code and runs it in one of two modes, walking the menu or waiting
 * for a new binding, told apart by _capturing. A binding row's button calls BeginCapture, Update
 * watches for a fresh press, and Assign stores it, applies it to the live actions and ends the
 * wait. Refresh derives the binding texts from the store, so a change has to reach the store
 * first.
 */
#include "ui/menu/ControlsScreen.hpp"

#include <optional>
#include <type_traits>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/ui/RectTransform.hpp"
#include "localization/LocalizationJsonParser.hpp"
#include "player/PlayerController.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "ui/UiMenuItem.hpp"
#include "ui/menu/MenuWidgets.hpp"
#include "ui/menu/OptionsRows.hpp"
#include "ui/menu/SettingsRows.hpp"

using engine::GameObject;
using engine::InputBinding;
namespace ui = engine::ui;
namespace W = MenuWidgets;
namespace R = SettingsRows;

namespace {
constexpr float kPanelWidth = 1060.f, kPanelHeight = 700.f;
// The step exceeds the row height by 3, which is the gap between rows. A further row takes another
// 41 of the fixed panel height, while the back button keeps its place.
constexpr float kRowWidth = 960.f, kRowHeight = 38.f, kRowStep = 41.f;
constexpr float kLabelX = -320.f, kWidgetX = 170.f, kKeysWidth = 600.f;
constexpr int kFont = 24;
const engine::Color kWarn{0.94f, 0.42f, 0.33f, 1.f};

// Ties an action's stored name to its text code and to the English words used when no translation
// is found.
struct ActionText {
    const char* action;
    HUDTextMap code;
    const char* english;
};
// The first column must equal ActionRef::action exactly. An action missing here gets no row on the
// screen, though ResetBindings still covers it.
constexpr ActionText kActionTexts[] = {
    {"Move Left", HUDTextMap::MENU_BIND_MOVELEFT, "Run left"},
    {"Move Right", HUDTextMap::MENU_BIND_MOVERIGHT, "Run right"},
    {"Left button", HUDTextMap::MENU_BIND_MENULEFT, "Menu left"},
    {"Right button", HUDTextMap::MENU_BIND_MENURIGHT, "Menu right"},
    {"Pause menu", HUDTextMap::MENU_BIND_PAUSE, "Pause"},
    {"Cycle up", HUDTextMap::MENU_BIND_UP, "Menu up"},
    {"Cycle down", HUDTextMap::MENU_BIND_DOWN, "Menu down"},
    {"Confirm", HUDTextMap::MENU_BIND_CONFIRM, "Confirm"},
    {"Cancel", HUDTextMap::MENU_BIND_CANCEL, "Cancel"},
};

// The result points into the constant table, so it stays valid; null means the action has no text.
const ActionText* TextOf(const Remapping::ActionRef& a) {
    for (const ActionText& t : kActionTexts)
        if (a.action == t.action) return &t;
    return nullptr;
}

/// The words of `code` in the current language, `fallback` without a table.
std::string Words(HUDTextMap code, const char* fallback) {
    const std::string c = HUDTextMapCode(code);
    std::string w = LocalizationJsonParser::RetrieveLocalizedHUDText(c);
    // An empty answer and the code handed back unchanged both count as having no translation.
    return w.empty() || w == c ? std::string(fallback) : w;
}

constexpr R::RowLayout kRow{kRowWidth, kRowHeight, 22.f, 32.f, kFont + 4, kLabelX, 300.f, kFont};
constexpr R::SliderLayout kSlider{{kWidgetX - 60.f, 0.f}, {260.f, 18.f}, "Value",
                                  {kWidgetX + 150.f, 0.f}, {120.f, kRowHeight}, kFont};
constexpr R::SwitchLayout kSwitch{{kWidgetX - 60.f, 0.f}, {64.f, 32.f}};

// Asked again at each use, so the bindings shown, compared and applied follow the setting of that
// moment.
bool ThumbControl() { return GameSettings::ThumbControl(); }

/// The stored bindings of `a` onto the live sets: the application's menus
/// and the character (when one is playing).
void ApplyLive(const Remapping::ActionRef& a) {
    if (a.set == Remapping::ActionSet::Player) {
        if (PlayerController* p = PlayerController::Live()) p->UpdatePlayerInputSetup();
        return;
    }
    ApplicationManager* app = ApplicationManager::Existing();
    GeneralControlActions* set = app ? app->Input() : nullptr;
    engine::InputAction* action = set ? set->FindAction(a.action) : nullptr;
    // Tested before the bindings are cleared: without a store there would be nothing to put back,
    // and the action would be left without a key.
    if (!action || !Prefs::HasStore()) return;
    // AddBinding adds to what is there, so without this the replaced keys would go on working.
    action->ClearBindings();
    for (const InputBinding& b : Remapping::BindingsOf(Prefs::Store(), a, ThumbControl())) action->AddBinding(b);
}
}  // namespace

void ControlsScreen::Register() { engine::ComponentRegistry::Get().Register<ControlsScreen>("ControlsScreen"); }

std::string ControlsScreen::PadName(engine::InputControlType c) {
    using C = engine::InputControlType;
    static const struct {
        C control;
        const char* name;
    } names[] = {{C::Action1, "A"},           {C::Action2, "B"},           {C::Action3, "X"},
                 {C::Action4, "Y"},           {C::DPadUp, "D-pad up"},     {C::DPadDown, "D-pad down"},
                 {C::DPadLeft, "D-pad left"}, {C::DPadRight, "D-pad right"}, {C::LeftBumper, "LB"},
                 {C::RightBumper, "RB"},      {C::LeftStickButton, "L3"},  {C::RightStickButton, "R3"},
                 {C::Command, "Start"},       {C::Menu, "Back"},           {C::LeftTrigger, "LT"},
                 {C::RightTrigger, "RT"},     {C::LeftStickUp, "LS up"},   {C::LeftStickDown, "LS down"},
                 {C::LeftStickLeft, "LS left"}, {C::LeftStickRight, "LS right"}, {C::RightStickUp, "RS up"},
                 {C::RightStickDown, "RS down"}, {C::RightStickLeft, "RS left"}, {C::RightStickRight, "RS right"}};
    for (const auto& n : names)
        if (n.control == c) return n.name;
    // A control outside the table is shown under the engine's own name.
    return std::string(engine::ControlName(c));
}

std::string ControlsScreen::Describe(const InputBinding& b) {
    if (b.kind == InputBinding::Kind::Key) return engine::KeyName(b.key);
    return "pad " + PadName(b.control);
}

// Looks the words up on each call, so a change of language shows the next time the label is made.
// An action without a table entry is shown by its stored name.
std::string ControlsScreen::ActionLabel(const Remapping::ActionRef& a) {
    const ActionText* t = TextOf(a);
    return t ? Words(t->code, t->english) : a.action;
}

// Fills _menuData completely before the screen is first opened. OnEnable gives the handler a copy
// of it once, so an item added after that would not be walked.
ControlsScreen* ControlsScreen::Build(GameObject* parent) {
    const R::Shell shell =
        R::MakeShell(parent, "ControlsScreen", "Controls", {{kPanelWidth, kPanelHeight}, 312.f, {700.f, 48.f}, 36},
                     HUDTextMap::MENU_CONTROLS, "Controls and assists");
    GameObject* screen = shell.screen;
    GameObject* panel = shell.panel;
    auto* self = screen->AddComponent<ControlsScreen>();
    self->_panel = panel;
    UiMenuData& data = self->_menuData;
    data.menuSelectionClip = W::kMoveClip;
    data.menuConfirmClip = W::kConfirmClip;

    // Each call of next() takes the following row position. Rows must therefore be made in the
    // order they are pushed to MenuItems, or the selection would jump about the screen.
    R::RowCursor rows(262.f, kRowStep);
    auto next = [&rows] { return rows.Next(); };
    // The tag is a null pointer that carries a handler type into the lambda; it is never
    // dereferenced. The handler is kept through its base type, so ShowSliderValues can treat the
    // sliders alike.
    auto slider = [&](auto* tag, const std::string& name, HUDTextMap code, const char* fallback) {
        using Handler = std::remove_pointer_t<decltype(tag)>;
        auto r = R::SliderRowOf<Handler>(panel, kRow, kSlider, name, next(), code, fallback, data);
        self->_sliders.push_back(
            {r.parts.slider, r.parts.fill, r.parts.value, engine::Handle<BaseAssistSliderHandler>(r.handler)});
    };
    slider(static_cast<DoubleTapWindowSliderHandler*>(nullptr), "DoubleTapRow", HUDTextMap::MENU_DOUBLETAP,
           "Double-tap window");
    slider(static_cast<JetpackGraceSliderHandler*>(nullptr), "JetpackGraceRow", HUDTextMap::MENU_JETPACK_GRACE,
           "Jetpack grace time");
    R::SwitchRowOf<JetpackToggleHandler>(panel, kRow, kSwitch, "JetpackToggleRow", next(),
                                         HUDTextMap::MENU_JETPACK_TOGGLE, "Jetpack toggle mode", data);
    for (const Remapping::ActionRef& a : Remapping::Actions()) {
        const ActionText* t = TextOf(a);
        if (!t) continue;  // "Any key": everything reaches it
        // Taken before the push, so the same index fits _actions and _rows. Skipped actions leave
        // no gap: if the third were skipped, the fourth would get index 2. It is not an index into
        // MenuItems, where the assist rows come first.
        const size_t index = self->_actions.size();
        self->_actions.push_back(a);
        const std::string name = BindRowName(a);
        R::RowParts r = R::MakeRow(panel, kRow, name, next(), t->code, t->english);
        ui::RectTransform* b = W::Element(r.row, name + "Keys", {kWidgetX + 10.f, 0.f}, {kKeysWidth, kRowHeight - 4.f});
        b->gameObject()->AddComponent<ui::Image>()->sprite = "ui_button";
        auto* button = b->gameObject()->AddComponent<ui::Button>();
        // The handle lets a click that comes after the screen is gone do nothing, where a plain
        // pointer would dangle.
        button->onClick.Add([self = engine::Handle<ControlsScreen>(self), index] {
            if (ControlsScreen* c = self.Get()) c->BeginCapture(index);
        });
        ui::Text* keys =
            W::Label(b->gameObject(), name + "KeysText", {}, {kKeysWidth - 20.f, kRowHeight - 6.f}, kFont - 2, W::kInk);
        // Confirm on the selected row presses this same button, so keyboard, gamepad and pointer
        // all start the wait through onClick.
        r.item->Button = button;
        self->_rows.push_back({keys});
        data.MenuItems.push_back(r.item);
    }
    {
        W::MenuButton reset = W::Button(panel, "ResetRow", {0.f, next()}, {420.f, kRowHeight}, kFont,
                                        HUDTextMap::MENU_BIND_RESET, "Reset to defaults",
                                        [self = engine::Handle<ControlsScreen>(self)] {
                                            if (ControlsScreen* c = self.Get()) c->ResetBindings();
                                        });
        data.MenuItems.push_back(reset.item);
    }
    // A label only, not pushed to MenuItems, so the selection passes over it. It sits below the
    // last row taken from the cursor.
    self->_warning = W::Label(panel, "BindWarning", {0.f, rows.y() - 2.f}, {kRowWidth, 30.f}, kFont - 2, kWarn);
    W::MenuButton back =
        W::Button(panel, "ControlsBack", {0.f, -316.f}, {300.f, 48.f}, 28, HUDTextMap::MENU_BACK, "Back",
                  [self = engine::Handle<ControlsScreen>(self)] {
                      if (ControlsScreen* c = self.Get()) c->Close();
                  });
    data.MenuItems.push_back(back.item);
    // The back button is both the last item and the cancel item, so Cancel leaves through the same
    // Close as a click.
    data.CancelMenuItem = back.item;
    return self;
}

// Looks the row up by name under the panel; null when the panel is gone or has no such child.
GameObject* ControlsScreen::Row(const std::string& name) const {
    GameObject* panel = _panel.Get();
    if (!panel) return nullptr;
    ui::RectTransform* rt = panel->GetComponent<ui::RectTransform>()->FindChild(name);
    return rt ? rt->gameObject() : nullptr;
}

void ControlsScreen::Open() { gameObject()->SetActive(true); }

void ControlsScreen::Close() {
    // Ends a pending wait first, so the row shows its bindings again instead of the prompt when
    // the screen is next opened.
    EndCapture();
    gameObject()->SetActive(false);
    if (Prefs::HasStore()) Prefs::Store().Flush();
    // Raised last: listeners find the screen switched off and the settings flushed.
    ListenOnClose.Raise();
}

// Runs at each opening. The handler is made once and kept, so the selection of the previous visit
// survives until _selectFirst moves it back to the first row.
void ControlsScreen::OnEnable() {
    _capturing = -1;
    if (!_menuHandler) _menuHandler = std::make_unique<UiMenuHandler>(_menuData);
    // The rows are switched on after this: the first row is selected in the first frame.
    _selectFirst = true;
    // The store, the thumb setting or the language may have changed while the screen was off, so
    // the texts are made anew.
    Refresh();
    ShowSliderValues();
}

// Empty for an index out of range, without a store, or for an action with no bindings. With
// gamepad buttons alone the text starts at "pad:", without the gap that follows the keys.
std::string ControlsScreen::BindingsText(size_t index) const {
    if (index >= _actions.size() || !Prefs::HasStore()) return {};
    // The keys, then the gamepad's buttons after one "pad:".
    std::string keys, pad;
    for (const InputBinding& b : Remapping::BindingsOf(Prefs::Store(), _actions[index], ThumbControl())) {
        std::string& into = b.kind == InputBinding::Kind::Key ? keys : pad;
        if (!into.empty()) into += ", ";
        into += b.kind == InputBinding::Kind::Key ? engine::KeyName(b.key) : PadName(b.control);
    }
    if (pad.empty()) return keys;
    return keys.empty() ? "pad: " + pad : keys + "   pad: " + pad;
}

std::string ControlsScreen::WarningText() const {
    if (!Prefs::HasStore()) return {};
    const auto conflicts = Remapping::Conflicts(Prefs::Store(), ThumbControl());
    if (conflicts.empty()) return {};
    const Remapping::Conflict& c = conflicts.front();
    std::string what = Describe(c.binding) + " (" + ActionLabel(c.first) + ", " + ActionLabel(c.second) + ")";
    // The first conflict is named and the rest are counted: three conflicts give the first one's
    // text followed by " +2".
    if (conflicts.size() > 1) what += " +" + std::to_string(conflicts.size() - 1);
    std::string format = Words(HUDTextMap::MENU_BIND_CONFLICT, "Two actions on {0}");
    // A translation without the placeholder would drop the name of the shared key, so the English
    // sentence replaces it.
    if (format.find("{0}") == std::string::npos) format = "Two actions on {0}";
    return LocalizationJsonParser::ReplacePlaceholder(format, what);
}

// Rewrites every row, not just the waiting one, so a row that stops waiting loses its highlight.
// The warning is worked out again as well, since one new binding can start or end a conflict.
void ControlsScreen::Refresh() {
    for (size_t i = 0; i < _rows.size(); ++i)
        if (ui::Text* t = _rows[i].keys.Get()) {
            if (static_cast<int>(i) == _capturing) {
                t->color = W::kHighlight;
                t->SetText(Words(HUDTextMap::MENU_BIND_WAIT, "Press a key or button (Esc cancels)"));
            } else {
                t->color = W::kInk;
                t->SetText(BindingsText(i));
            }
        }
    if (ui::Text* w = _warning.Get()) w->SetText(WarningText());
}

// Reads the sliders back instead of being told of changes, so a move by key or by pointer shows
// the same way. The fill uses the normalized value, the text the raw one.
void ControlsScreen::ShowSliderValues() {
    for (SliderView& v : _sliders) {
        ui::Slider* s = v.slider.Get();
        if (!s) continue;
        if (ui::Image* fill = v.fill.Get()) fill->fillAmount = s->normalizedValue();
        if (ui::Text* t = v.value.Get())
            if (BaseAssistSliderHandler* h = v.handler.Get()) t->SetText(h->Describe(s->value()));
    }
}

// Starts the wait, or moves it to another row if one is already waiting. An index without a row is
// ignored.
void ControlsScreen::BeginCapture(size_t index) {
    if (index >= _actions.size()) return;
    _capturing = static_cast<int>(index);
    // What is held now (the press that chose the row) is not the answer.
    engine::InputSystem* in = engine::InputSystem::Current();
    _keysBefore.assign(engine::kKeyCount, false);
    _controlsBefore.fill(false);
    if (in) {
        // Notes what is down at the start. If Enter chose the row, it is marked as held and does
        // not count; once Update has seen it released, a new press of Enter does. Index 0 is left
        // out here and in Update.
        for (int k = 1; k < engine::kKeyCount; ++k) _keysBefore[size_t(k)] = in->IsKeyDown(static_cast<engine::Key>(k));
        // Analog controls are reduced to down or up by the press threshold, the same test Update
        // uses, so a trigger already held does not count as new.
        for (int c = 1; c < engine::kControlCount; ++c)
            _controlsBefore[size_t(c)] = in->ControlValue(static_cast<engine::InputControlType>(c)) >= engine::kPressThreshold;
    }
    Refresh();
}

void ControlsScreen::EndCapture() {
    // Does nothing when no row is waiting, so Close can call it freely.
    if (_capturing < 0) return;
    _capturing = -1;
    Refresh();
}

// For an action on LeftArrow, A and pad LB, pressing Q leaves Q and pad LB, while pressing RB
// leaves LeftArrow, A and pad RB.
void ControlsScreen::Assign(const InputBinding& pressed) {
    if (_capturing < 0 || !Prefs::HasStore()) return EndCapture();
    // A copy, taken while _capturing still names the row; EndCapture resets it to -1.
    const Remapping::ActionRef a = _actions[size_t(_capturing)];
    // The new key replaces the action's keys, a new button its buttons.
    std::vector<InputBinding> keys, controls;
    for (const InputBinding& b : Remapping::BindingsOf(Prefs::Store(), a, ThumbControl()))
        (b.kind == InputBinding::Kind::Key ? keys : controls).push_back(b);
    (pressed.kind == InputBinding::Kind::Key ? keys : controls) = {pressed};
    keys.insert(keys.end(), controls.begin(), controls.end());
    if (auto r = Remapping::Rebind(Prefs::Store(), a, keys); !r)
        engine::Log::Warning("ControlsScreen - [WARNING] - " + r.error().ToString());
    // Must follow Rebind, as it reads the bindings from the store. If Rebind fails, the live
    // action is set to what the store holds.
    ApplyLive(a);
    EndCapture();
}

void ControlsScreen::ResetBindings() {
    if (!Prefs::HasStore()) return;
    Remapping::ResetAll(Prefs::Store());
    // Goes through the full action list, not _actions, so actions without a row get their live
    // bindings back too.
    for (const Remapping::ActionRef& a : Remapping::Actions()) ApplyLive(a);
    Refresh();
}

void ControlsScreen::Update() {
    // Handled before the menu and left by return, so a press meant as the new binding does not
    // also move the selection or close the screen.
    if (_capturing >= 0) {
        engine::InputSystem* in = engine::InputSystem::Current();
        if (!in) return EndCapture();
        std::optional<InputBinding> got;
        bool giveUp = false;
        for (int k = 1; k < engine::kKeyCount; ++k) {
            const auto key = static_cast<engine::Key>(k);
            const bool down = in->IsKeyDown(key);
            // Only keys the store can name back.
            if (down && !_keysBefore[size_t(k)] && !got && !giveUp && engine::KeyFromName(engine::KeyName(key)) == key) {
                if (key == engine::Key::Escape)
                    giveUp = true;
                else
                    got = InputBinding::ForKey(key);
            }
            // Updated for every key, even after one was found, so that a release is noticed and
            // the next press counts as new.
            _keysBefore[size_t(k)] = down;
        }
        for (int c = 1; c < engine::kControlCount; ++c) {
            const auto control = static_cast<engine::InputControlType>(c);
            const bool down = in->ControlValue(control) >= engine::kPressThreshold;
            // A two-sided axis covers two directions in one control, so it is not taken as a
            // button. A key found in the loop above wins over a control pressed in the same frame.
            if (down && !_controlsBefore[size_t(c)] && !got && !giveUp && !engine::IsTwoSidedAxis(control))
                got = InputBinding::ForControl(control);
            _controlsBefore[size_t(c)] = down;
        }
        // Acted on after both loops, when the held states are complete.
        if (giveUp)
            EndCapture();
        else if (got)
            Assign(*got);
        return;
    }
    if (_menuHandler) {
        // Selects without a sound, once per opening. A successful selection stamps the shared
        // input time, so HandleInput below ignores this frame and the press that opened the screen
        // does not act in it.
        if (_selectFirst) _menuHandler->SelectMenuItem(0, false);
        _selectFirst = false;
        _menuHandler->HandleInput();
    }
    ShowSliderValues();
}
