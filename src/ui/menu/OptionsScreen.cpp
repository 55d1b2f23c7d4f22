/*
 * Builds the options panel once and then runs it through every showing. Build makes the rows from
 * the top down and appends each row's item to `_menuData`; the first OnEnable makes the navigator
 * from that list, and later showings reuse it. While the screen is up, Update passes input to the
 * navigator and then redraws the sliders' fills and percentages, standing aside while the controls
 * screen is open. Hiding flushes the settings before it raises ListenOnClose. Objects are kept as
 * handles and checked at each use, so a destroyed one is skipped.
 */
#include "ui/menu/OptionsScreen.hpp"

#include <cmath>

#include "core/frame/Prefs.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/store/SettingsStore.hpp"
#include "engine/ui/RectTransform.hpp"
#include "ui/OneItemCarousel.hpp"
#include "ui/UIManager.hpp"
#include "ui/UiMenuItem.hpp"
#include "ui/menu/ControlsScreen.hpp"
#include "ui/menu/MenuWidgets.hpp"
#include "ui/menu/OptionsRows.hpp"
#include "ui/menu/SettingsRows.hpp"
#include <type_traits>

using engine::GameObject;
using engine::Vec2;
using Hob::PlataformUtils::PlatformUtils;
namespace ui = engine::ui;
namespace W = MenuWidgets;
namespace R = SettingsRows;
using R::RowParts;

namespace {
// A step of 56 under rows 50 high leaves a gap of 6 units between neighbours.
constexpr float kRowHeight = 50.f, kRowStep = 56.f;
constexpr float kWidgetX = 170.f;  // the widgets' centre, right of the labels
// The label is 400 wide around -130, so it starts at -330, exactly the left edge of a row 660
// wide.
constexpr R::RowLayout kRow{660.f, kRowHeight, 30.f, 36.f, 34, -130.f, 400.f, 30};
// The bar is centred on 150 and 220 wide, so it ends at 260; the value label, 80 wide around 310,
// starts at 270, which leaves 10 units between them.
constexpr R::SliderLayout kSlider{{kWidgetX - 20.f, 0.f}, {220.f, 20.f}, "Percent",
                                  {kWidgetX + 140.f, 0.f}, {80.f, kRowHeight}, 26};
constexpr R::SwitchLayout kSwitch{{kWidgetX, 0.f}, {72.f, 36.f}};
}  // namespace

void OptionsScreen::Register() { engine::ComponentRegistry::Get().Register<OptionsScreen>("OptionsScreen"); }

// The order of the calls below is both the order on screen and the order of the navigator's items.
// Everything is appended while the screen is still off, so the list is full before the first
// showing makes the navigator from it.
OptionsScreen* OptionsScreen::Build(GameObject* parent) {
    const R::Shell shell = R::MakeShell(parent, "OptionsScreen", "Options", {{780.f, 640.f}, 268.f, {600.f, 64.f}, 46},
                                        HUDTextMap::MENU_OPTIONS, "Options");
    GameObject* screen = shell.screen;
    GameObject* panel = shell.panel;
    const bool mobile = PlatformUtils::IsMobileBuild();

    auto* self = screen->AddComponent<OptionsScreen>();
    // Set before any row is made, because Row() searches this panel and buildRow already calls it.
    self->_panel = panel;
    UiMenuData& data = self->_menuData;
    data.menuSelectionClip = W::kMoveClip;
    data.menuConfirmClip = W::kConfirmClip;

    // Eight rows are live on either build, at 200, 144, 88 and so on down to -192. The last one
    // ends at -217 and the back buttons' area begins at -227 (-222 on touch builds), so a ninth
    // row, at -248, would run into it.
    R::RowCursor rows(200.f, kRowStep);
    auto next = [&rows] { return rows.Next(); };
    // `tag` is a null pointer that is never followed: only its type matters, and it tells the
    // lambda which handler to put on the row.
    auto slider = [&](auto* tag, const std::string& name, HUDTextMap code, const char* fallback) {
        using Handler = std::remove_pointer_t<decltype(tag)>;
        R::SliderParts p = R::SliderRowOf<Handler>(panel, kRow, kSlider, name, next(), code, fallback, data).parts;
        self->_sliders.push_back({p.slider, p.fill, p.value});
    };
    slider(static_cast<MusicVolumeSliderHandler*>(nullptr), "MusicRow", HUDTextMap::MENU_MUSIC, "Music");
    slider(static_cast<SFXVolumeSliderHandler*>(nullptr), "SfxRow", HUDTextMap::MENU_SFX, "Sound effects");
    // One live set of rows per build: the other build's rows stay off and
    // the navigator skips them.
    auto buildRow = [&](bool live, auto* tag, const std::string& name, HUDTextMap code, const char* fallback) {
        using Handler = std::remove_pointer_t<decltype(tag)>;
        // Only a live row takes a height from the cursor, so the rows after a dead one close up
        // instead of leaving a hole. The dead row sits at 0, unseen, but its item still counts in
        // the menu list.
        R::SwitchRowOf<Handler>(panel, kRow, kSwitch, name, live ? next() : 0.f, code, fallback, data);
        if (!live) self->Row(name)->SetActive(false);
    };
    buildRow(!mobile, static_cast<FullscreenToggleHandler*>(nullptr), "FullscreenRow", HUDTextMap::MENU_FULLSCREEN,
             "Full screen");
    buildRow(!mobile, static_cast<VsyncToggleHandler*>(nullptr), "VsyncRow", HUDTextMap::MENU_VSYNC,
             "Vertical sync");
    buildRow(mobile, static_cast<VibrationToggleHandler*>(nullptr), "VibrationRow", HUDTextMap::MENU_VIBRATE,
             "Vibration");
    buildRow(mobile, static_cast<ThumbControlToggleHandler*>(nullptr), "ThumbRow", HUDTextMap::MENU_THUMB,
             "Thumb controls");
    {
        RowParts r = R::MakeRow(panel, kRow, "LanguageRow", next(), HUDTextMap::MENU_LANGUAGE, "Language");
        auto* carousel = r.row->AddComponent<OneItemCarousel>();
        auto arrowButton = [&](const std::string& name, float x, const char* sprite) {
            ui::RectTransform* b = W::Element(r.row, name, {x, 0.f}, {44.f, 44.f});
            b->gameObject()->AddComponent<ui::Image>()->sprite = sprite;
            return b->gameObject()->AddComponent<ui::Button>();
        };
        carousel->LeftButton = arrowButton("LanguageLeft", kWidgetX - 120.f, "ui_arrow_left");
        carousel->RightButton = arrowButton("LanguageRight", kWidgetX + 120.f, "ui_arrow_right");
        ui::Text* value = W::Label(r.row, "LanguageValue", {kWidgetX, 0.f}, {190.f, kRowHeight}, 28, W::kInk);
        carousel->CurrentText = value;
        // The item and the handler share one carousel: the item lets the navigator turn it, the
        // handler ties it to the language setting.
        r.item->Carousel = carousel;
        r.row->AddComponent<LanguageOneItemCarouselHandler>()->Carousel = carousel;
        data.MenuItems.push_back(r.item);
    }
    // The analytics opt-in has no entry in the text table: its words stay English.
    R::SwitchRowOf<AnalyticsToggleHandler>(panel, kRow, kSwitch, "AnalyticsRow", next(), HUDTextMap::MENU_OPTIONS,
                                           "Keep play statistics", data, false);
    R::SwitchRowOf<GhostToggleHandler>(panel, kRow, kSwitch, "GhostRow", next(), HUDTextMap::MENU_GHOST,
                                       "Ghost of the best run", data);
    {
        // The assists and the remapping have a screen of their own, over this one.
        ControlsScreen* controls = ControlsScreen::Build(screen);
        // Built under the screen and not under the panel, since OpenControls hides the panel and
        // would hide a child of it too.
        self->_controls = controls;
        RowParts r = R::MakeRow(panel, kRow, "ControlsRow", next(), HUDTextMap::MENU_CONTROLS, "Controls and assists");
        ui::RectTransform* b = W::Element(r.row, "ControlsRowOpen", {kWidgetX, 0.f}, {72.f, 40.f});
        b->gameObject()->AddComponent<ui::Image>()->sprite = "ui_arrow_right";
        auto* open = b->gameObject()->AddComponent<ui::Button>();
        // The callback holds a handle and not `self`, so a click that comes after the screen is
        // destroyed does nothing.
        open->onClick.Add([o = engine::Handle<OptionsScreen>(self)] {
            if (OptionsScreen* s = o.Get()) s->OpenControls();
        });
        r.item->Button = open;
        data.MenuItems.push_back(r.item);
        // The connection is kept in a member so that it can be ended; the handle covers a close
        // raised after this screen has gone.
        self->_controlsClosed = controls->ListenOnClose.Connect([o = engine::Handle<OptionsScreen>(self)] {
            if (OptionsScreen* s = o.Get()) s->ControlsClosed();
        });
    }
    // The back buttons: one set per build.
    auto close = [self = engine::Handle<OptionsScreen>(self)] {
        if (OptionsScreen* o = self.Get()) o->ToggleOptionsMenuVisibility(false);
    };
    GameObject* desk = W::Element(panel, "StandaloneButtons", {0.f, -262.f}, {760.f, 70.f})->gameObject();
    W::MenuButton back = W::Button(desk, "Back", {}, {300.f, 56.f}, 30, HUDTextMap::MENU_BACK, "Back", close);
    // Both back buttons are in the list on every build; the set that is switched off below leaves
    // only one of them usable.
    data.MenuItems.push_back(back.item);
    data.CancelMenuItem = back.item;
    GameObject* touch = W::Element(panel, "MobileButtons", {0.f, -262.f}, {760.f, 80.f})->gameObject();
    W::MenuButton touchBack =
        W::Button(touch, "TouchBack", {}, {360.f, 72.f}, 36, HUDTextMap::MENU_BACK, "Back", close);
    data.MenuItems.push_back(touchBack.item);
    self->_standaloneBtns = desk;
    self->_mobileBtns = touch;
    desk->SetActive(!mobile);
    touch->SetActive(mobile);
    return self;
}

// Returns null when the panel is gone or no row has that name; a row switched off for this build
// is still a row of the panel.
GameObject* OptionsScreen::Row(const std::string& name) const {
    GameObject* panel = _panel.Get();
    if (!panel) return nullptr;
    ui::RectTransform* rt = panel->GetComponent<ui::RectTransform>()->FindChild(name);
    return rt ? rt->gameObject() : nullptr;
}

// The button list is filled by OnEnable and is empty before the first showing, so the object is
// switched first and the buttons after it.
void OptionsScreen::ToggleOptionsMenuVisibility(bool active) {
    gameObject()->SetActive(active);
    for (auto& b : _allMobileButtons)
        if (ui::Button* button = b.Get()) button->interactable = active;
}

// Does nothing when no UIManager exists.
void OptionsScreen::ResumeGame() {
    if (UIManager* ui = UIManager::Existing()) ui->ResumeGame();
}

void OptionsScreen::OpenControls() {
    ControlsScreen* c = _controls.Get();
    if (!c) return;
    // Only the panel goes off. The screen itself stays active, so this is not a hiding: nothing is
    // flushed and ListenOnClose stays quiet.
    if (GameObject* p = _panel.Get()) p->SetActive(false);
    c->Open();
}

bool OptionsScreen::ControlsOpen() const {
    ControlsScreen* c = _controls.Get();
    return c && c->gameObject()->activeSelf();
}

// The controls row is found by its object's name, because its index counts the dead rows too: it
// is item 9, though only the eighth live row. Renaming the row in Build means changing the name
// here as well.
void OptionsScreen::ControlsClosed() {
    if (GameObject* p = _panel.Get()) p->SetActive(true);
    // The press that left them is not read again here.
    _skipInput = true;
    // Back on the row that opened them.
    if (_menuHandler)
        for (size_t i = 0; i < _menuData.MenuItems.size(); ++i)
            if (UiMenuItem* item = _menuData.MenuItems[i].Get(); item && item->gameObject()->name() == "ControlsRow")
                _menuHandler->SelectMenuItem(static_cast<int>(i), false);
}

void OptionsScreen::OnEnable() {
    // Shown again with its own rows, whatever was open when it was hidden.
    if (ControlsScreen* c = _controls.Get()) c->gameObject()->SetActive(false);
    // OpenControls may have left the panel off if the whole screen was hidden while the controls
    // were open.
    if (GameObject* p = _panel.Get()) p->SetActive(true);
    const bool mobile = PlatformUtils::IsMobileBuild();
    if (GameObject* m = _mobileBtns.Get()) m->SetActive(mobile);
    if (GameObject* s = _standaloneBtns.Get()) s->SetActive(!mobile);
    // The navigator is made on the first showing only; after that the selection just returns to
    // item 0, the music row.
    if (_menuHandler)
        _menuHandler->SelectMenuItem(0, false);
    else
        _menuHandler = std::make_unique<UiMenuHandler>(_menuData);
    // Cleared first, or every showing would add the same buttons again.
    _allMobileButtons.clear();
    if (GameObject* m = _mobileBtns.Get()) {
        std::vector<ui::Button*> buttons;
        m->GetComponentsInChildren(buttons, true);
        for (ui::Button* b : buttons) _allMobileButtons.emplace_back(b);
    }
    ShowSliderValues();
}

void OptionsScreen::Start() {
    // The rows' own creation (the first showing) hid their arrows after the
    // navigator had shown the first one.
    if (_menuHandler) _menuHandler->SelectMenuItem(0, false);
}

// The flush comes before the event, so a listener finds the settings already written. Without a
// store the flush is skipped, but the event is still raised.
void OptionsScreen::OnDisable() {
    // What the rows wrote reaches the disk now, not at some later writer's flush.
    if (Prefs::HasStore()) Prefs::Store().Flush();
    ListenOnClose.Raise();
}

void OptionsScreen::Update() {
    if (ControlsOpen()) return;  // the controls screen reads the input
    // Swallows exactly one Update after the controls close; the one after it reads input again.
    if (_skipInput) {
        _skipInput = false;
        return;
    }
    if (_menuHandler) _menuHandler->HandleInput();
    // Comes after the input, so a slider moved in this frame shows its new value in the same
    // frame.
    ShowSliderValues();
}

// The percentage is rounded, not cut: a slider at 0.256 fills 0.256 of its bar and reads "26%",
// where a plain cast would give 25.
void OptionsScreen::ShowSliderValues() {
    for (SliderView& v : _sliders) {
        ui::Slider* s = v.slider.Get();
        if (!s) continue;
        const float f = s->normalizedValue();
        if (ui::Image* fill = v.fill.Get()) fill->fillAmount = f;
        if (ui::Text* t = v.percent.Get()) t->SetText(std::to_string(static_cast<int>(std::lround(f * 100.f))) + "%");
    }
}
