// The controls screen behind the options screen: the assists' rows, the
// remapping of both action sets by keyboard, gamepad and pointer, the
// warning for two actions on one key, the reset; and the touch overlay
// giving way to a gamepad.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <tuple>

#include "MenuFixture.hpp"
#include "core/frame/Prefs.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "engine/input/TouchButtonControl.hpp"
#include "engine/input/TouchControls.hpp"
#include "leaderboard/Assists.hpp"
#include "leaderboard/Ghost.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/input/Remapping.hpp"
#include "ui/menu/ControlsScreen.hpp"
#include "ui/menu/MainMenuUiManager.hpp"
#include "ui/menu/OptionsRows.hpp"
#include "ui/menu/OptionsScreen.hpp"
#include "ui/menu/ScreenBits.hpp"

namespace {

using engine::InputBinding;
using engine::InputControlType;
using engine::Key;
using Remapping::ActionRef;
using Remapping::ActionSet;

// The tests work the real menu with queued keys, pad buttons and pointer clicks, then look for the
// result in up to three places: the settings store, its file on disk and the live input set.
// OpenControls or Menu comes first, since the options screen and the controls are reached through
// `menu`. Restart swaps the store for a new one read from the same folder, which tells a saved
// setting from one that only lives in memory.
class ControlsScreenTest : public MenuFixture {
protected:
    ControlsScreenTest() { RegisterMenuScreens(); }
    // The layout is a global setting that outlives the test. It is put back here and not at the
    // end of a test body, because a failed ASSERT leaves the body early.
    ~ControlsScreenTest() override { Hob::PlataformUtils::PlatformUtils::SetMobileLayout(false); }

    MainMenuUiManager* Menu() {
        auto* m = engine::GameObject::Create("MainMenuCanvas")->AddComponent<MainMenuUiManager>();
        rt.RunFrame();
        rt.RunFrame();
        return m;
    }
    /// The main menu with its options screen and, over it, the controls.
    ControlsScreen* OpenControls() {
        // Kept in the member, not just returned, because tests go on to hide the options or
        // destroy the whole menu through it.
        menu = Menu();
        menu->OpenOptionsScreen();
        Idle();
        menu->optionScreen->OpenControls();
        Idle();
        return menu->optionScreen->controls();
    }
    void Tap(Key k) {
        // Press and release go into separate frames so that the press is seen on its own. The
        // release has to be taken in before the next tap, or a second tap of the same key would
        // not count as a new press.
        input.QueueKey(k, true);
        rt.RunFrame();
        input.QueueKey(k, false);
        Idle();
    }
    void TapPad(InputControlType c) {
        input.QueueControl(pad, c, 1.f);
        rt.RunFrame();
        input.QueueControl(pad, c, 0.f);
        Idle();
    }
    void Click(engine::GameObject* go) {
        engine::Rect r = go->GetComponent<engine::ui::RectTransform>()->CanvasRect();
        // The pointer measures y from the opposite edge to the canvas, so the centre is flipped
        // within the 720 high view: a rectangle at y 100 with height 40 has its centre at 120 and
        // is clicked at 600.
        const engine::Vec2 at{r.x + r.width * 0.5f, 720.f - (r.y + r.height * 0.5f)};
        engine::ui::UiSystem::Get().PointerDown(at);
        engine::ui::UiSystem::Get().PointerUp(at);
        rt.RunFrame();
    }
    size_t IndexOf(ControlsScreen& c, const ActionRef& a) {
        const auto& all = c.BoundActions();
        // An action that the screen does not list gives the size of the list, one past the last
        // valid index.
        return static_cast<size_t>(std::find(all.begin(), all.end(), a) - all.begin());
    }
    std::string OnDisk() {
        // The store writes in the background, so without this wait the file could still hold the
        // old settings. A file that does not exist reads as an empty string.
        store->WaitForPendingWrites();
        std::ifstream f(engine::SettingsStore::FileIn(dir));
        std::stringstream text;
        text << f.rdbuf();
        return text.str();
    }
    /// A new store read from the folder, as the next start of the game reads it.
    void Restart() {
        // The old store is shut down first because the next line builds the new one on the same
        // file before the old object is destroyed. Prefs is given a bare pointer, so it must get
        // the new store before the input is set up again.
        store->Shutdown();
        store = std::make_unique<engine::SettingsStore>(engine::SettingsStore::FileIn(dir));
        Prefs::SetStore(store.get());
        app->SetupInput();
    }
    MainMenuUiManager* menu = nullptr;
};

TEST_F(ControlsScreenTest, TheKeysReachTheControlsRowAndTheAssistRowsStoreTheirValues) {
    menu = Menu();
    menu->OpenOptionsScreen();
    Idle();
    OptionsScreen* o = menu->optionScreen.Get();
    // Music, effects, full screen, vertical sync, language, statistics, ghost, controls.
    for (int i = 0; i < 7; ++i) Tap(Key::DownArrow);
    // Seven steps would end on index 7 if every row counted. The two touch rows keep their indices
    // although the selection passes over them, which makes it 9.
    ASSERT_EQ(o->menuHandler()->selectedIndex(), 9) << "the controls row (the touch rows are skipped)";
    Tap(Key::Return);
    ASSERT_TRUE(o->ControlsOpen());
    EXPECT_FALSE(o->Row("ControlsRow")->activeInHierarchy()) << "the options panel gives way";
    ControlsScreen* c = o->controls();
    EXPECT_EQ(c->menuHandler()->selectedIndex(), 0);
    // Four steps right from the game's 0.25 s: 0.35 s.
    for (int i = 0; i < 4; ++i) Tap(Key::RightArrow);
    // One step is 0.025 s, a tenth of the range from 0.15 to 0.40, so four steps give 0.25 + 4 *
    // 0.025 = 0.35.
    EXPECT_NEAR(store->GetFloat(leaderboard::AssistKeys::DoubleTapWindow), 0.35f, 1e-5f);
    EXPECT_NEAR(leaderboard::CurrentAssists().doubleTapWindow, 0.35f, 1e-5f);
    EXPECT_NE(OnDisk().find(leaderboard::AssistKeys::DoubleTapWindow), std::string::npos) << "on disk at once";
    // Past the end of the range: it stays at 0.40 s.
    for (int i = 0; i < 4; ++i) Tap(Key::RightArrow);
    // Two of the four steps reach 0.40 and the other two change nothing; unclamped, the value
    // would be 0.45.
    EXPECT_NEAR(store->GetFloat(leaderboard::AssistKeys::DoubleTapWindow), 0.40f, 1e-5f);
    // Describe takes the slider's position from 0 to 1, not seconds: position 1 is 0.15 + 1 * 0.25
    // = 0.40 s.
    EXPECT_EQ(c->Row("DoubleTapRow")->GetComponent<DoubleTapWindowSliderHandler>()->Describe(1.f), "0.40 s");
    Tap(Key::DownArrow);
    Tap(Key::RightArrow);
    EXPECT_NEAR(store->GetFloat(leaderboard::AssistKeys::JetpackGrace), 0.03f, 1e-5f);
    Tap(Key::DownArrow);
    Tap(Key::Return);
    EXPECT_EQ(store->GetInt(leaderboard::AssistKeys::JetpackToggle), 1);
    EXPECT_TRUE(leaderboard::CurrentAssists().jetpackToggle);
    // Escape leaves the controls, back on their row of the options.
    Tap(Key::Escape);
    // One Escape closes one level. If the options screen also answered the same press, it would be
    // gone and the next check would fail.
    EXPECT_FALSE(o->ControlsOpen());
    EXPECT_TRUE(o->gameObject()->activeSelf()) << "the options stay";
    EXPECT_EQ(o->menuHandler()->selectedIndex(), 9);
}

TEST_F(ControlsScreenTest, ShowingTheAssistRowsReadsTheStoreAndWritesNothing) {
    // Both values are stored before the screen is opened, so the sliders can only have them from
    // the store.
    leaderboard::SetDoubleTapWindow(*store, 0.2f);
    leaderboard::SetJetpackGrace(*store, 0.15f);
    ControlsScreen* c = OpenControls();
    auto* window = c->Row("DoubleTapRow")->GetComponent<UiMenuItem>()->Slider.Get();
    auto* grace = c->Row("JetpackGraceRow")->GetComponent<UiMenuItem>()->Slider.Get();
    EXPECT_NEAR(window->value(), 0.2f, 1e-5f) << "0.20 s is a fifth of the way from 0.15 to 0.40";
    EXPECT_NEAR(grace->value(), 0.5f, 1e-5f);
    EXPECT_FALSE(c->Row("JetpackToggleRow")->GetComponent<UiMenuItem>()->Toggle->isOn());
    // A missing key is not the same as a stored 0. Putting a row into its starting position must
    // not pass for a choice by the player, which would write the default into the settings.
    EXPECT_FALSE(store->Has(leaderboard::AssistKeys::JetpackToggle)) << "showing writes nothing";
    // The pointer drags a slider too.
    window->SetValue(1.f);
    EXPECT_NEAR(store->GetFloat(leaderboard::AssistKeys::DoubleTapWindow), 0.40f, 1e-5f);
}

TEST_F(ControlsScreenTest, AKeyChosenForAnActionDrivesItAtOnceAndAfterARestart) {
    ControlsScreen* c = OpenControls();
    const ActionRef down{ActionSet::General, "Cycle down"};
    const size_t i = IndexOf(*c, down);
    ASSERT_LT(i, c->BoundActions().size());
    // The pointer chooses the row; the next key is the answer.
    const std::string row = ControlsScreen::BindRowName(down);
    // The part to click is the row's child that shows the keys, named after the row with "Keys"
    // added, not the row as a whole.
    Click(c->Row(row)->GetComponent<engine::ui::RectTransform>()->FindChild(row + "Keys")->gameObject());
    ASSERT_TRUE(c->Capturing());
    Tap(Key::K);
    EXPECT_FALSE(c->Capturing());
    const auto now = Remapping::BindingsOf(*store, down, false);
    // The new key takes the first place in the list, ahead of the gamepad buttons that are kept,
    // which is why front() is enough to find it.
    EXPECT_EQ(now.front(), InputBinding::ForKey(Key::K));
    EXPECT_EQ(std::count_if(now.begin(), now.end(), [](auto& b) { return b.kind == InputBinding::Kind::Key; }), 1)
        << "the key replaces the action's keys";
    EXPECT_TRUE(std::any_of(now.begin(), now.end(), [](auto& b) { return b.kind == InputBinding::Kind::Control; }))
        << "its gamepad buttons stay";
    // rfind with position 0 tests for a beginning: the text must start with the new key, while the
    // pad buttons after it may be anything.
    EXPECT_EQ(c->BindingsText(i).rfind("K   pad: ", 0), 0u) << c->BindingsText(i);
    // In the file the spaces inside a name are written as %20 and each binding ends with a
    // semicolon. The text searched for covers the key alone, and the pad buttons that were kept
    // may follow it.
    EXPECT_NE(OnDisk().find("Bindings/General/Cycle%20down key%20K;"), std::string::npos) << "on disk at once: " << OnDisk();
    // It holds in the menus at once: K is Down now, the Down arrow is not.
    auto drives = [&](Key k) {
        // WasPressed has to be read after the frame of the press and before the release. The
        // lambda asks the app for its input set at every call, so it also sees the one in use
        // after Restart.
        input.QueueKey(k, true);
        rt.RunFrame();
        const bool pressed = app->Input()->Down.WasPressed();
        input.QueueKey(k, false);
        Idle();
        return pressed;
    };
    // The options are hidden first, so the keys tried next no longer work the screen that has just
    // been tested.
    menu->optionScreen->ToggleOptionsMenuVisibility(false);
    Idle();
    EXPECT_TRUE(drives(Key::K));
    EXPECT_FALSE(drives(Key::DownArrow));
    // And after a restart.
    Restart();
    EXPECT_TRUE(drives(Key::K));
    EXPECT_FALSE(drives(Key::DownArrow));
}

TEST_F(ControlsScreenTest, AGamepadButtonReplacesOnlyTheButtonsOfTheCharactersAction) {
    ControlsScreen* c = OpenControls();
    const ActionRef left{ActionSet::Player, "Move Left"};
    const auto before = Remapping::BindingsOf(*store, left, false);
    // The keys walk to the row (after the three assist rows), Confirm chooses it.
    for (int n = 0; n < 3; ++n) Tap(Key::DownArrow);
    // The three assist rows come before the actions, so menu index 3 is the first entry of
    // BoundActions().
    ASSERT_EQ(c->BoundActions()[static_cast<size_t>(c->menuHandler()->selectedIndex() - 3)], left);
    Tap(Key::Return);
    ASSERT_TRUE(c->Capturing());
    TapPad(InputControlType::Action3);
    EXPECT_FALSE(c->Capturing());
    std::vector<InputBinding> expected;
    for (const InputBinding& b : before)
        if (b.kind == InputBinding::Kind::Key) expected.push_back(b);
    // The lists are compared in order: the keys stay as they were and the new button comes last.
    // With the defaults LeftArrow, A, LB and LT the result is LeftArrow, A and Action3.
    expected.push_back(InputBinding::ForControl(InputControlType::Action3));
    EXPECT_EQ(Remapping::BindingsOf(*store, left, false), expected);
    Restart();
    EXPECT_EQ(Remapping::BindingsOf(*store, left, false), expected) << "kept across a restart";
}

TEST_F(ControlsScreenTest, EscapeGivesUpWaitingAndStoresNothing) {
    ControlsScreen* c = OpenControls();
    const ActionRef confirm{ActionSet::General, "Confirm"};
    c->BeginCapture(IndexOf(*c, confirm));
    ASSERT_TRUE(c->Capturing());
    Tap(Key::Escape);
    EXPECT_FALSE(c->Capturing());
    // The check is for the key and not its value: giving up must not even store the old bindings,
    // since an action without an entry is one that still follows its defaults.
    EXPECT_FALSE(store->Has(Remapping::StoreKey(confirm)));
    EXPECT_TRUE(c->gameObject()->activeSelf()) << "the Escape that gave up did not also leave the screen";
}

TEST_F(ControlsScreenTest, TheWarningNamesAKeyOnTwoActionsOnlyWhereTheDefaultsDoNotAndTheResetClearsIt) {
    ControlsScreen* c = OpenControls();
    // Read from the widget at every call, so the checks see what is shown on the screen; the
    // comparison with WarningText() further down ties the two together.
    auto warning = [&] { return c->Row("BindWarning")->GetComponent<engine::ui::Text>()->text(); };
    EXPECT_EQ(c->WarningText(), "") << "the defaults share Return and Escape on purpose";
    EXPECT_EQ(warning(), "");
    // Return is Confirm's and Pause's by default; on Cancel too it is a clash.
    const ActionRef cancel{ActionSet::General, "Cancel"};
    c->BeginCapture(IndexOf(*c, cancel));
    Tap(Key::Return);
    // Return would normally confirm the selected row. While the screen waits for an answer it is
    // taken as the new key, and the waiting must be over afterwards and not begin again.
    ASSERT_FALSE(c->Capturing());
    EXPECT_NE(warning().find("Return"), std::string::npos) << warning();
    EXPECT_NE(warning().find("Cancel"), std::string::npos) << warning();
    EXPECT_EQ(warning(), c->WarningText());
    // The clash is allowed: the binding is kept.
    EXPECT_EQ(Remapping::BindingsOf(*store, cancel, false).front(), InputBinding::ForKey(Key::Return));
    // The reset: every action back to its defaults, no warning.
    Click(c->Row("ResetRow"));
    EXPECT_EQ(warning(), "");
    // This goes through all the actions, including the one that has no row on the screen. The
    // reset removes the entries and does not store copies of the defaults.
    for (const ActionRef& a : Remapping::Actions()) {
        SCOPED_TRACE(a.action);
        EXPECT_FALSE(store->Has(Remapping::StoreKey(a)));
        EXPECT_EQ(Remapping::BindingsOf(*store, a, false), Remapping::Defaults(a, false));
    }
    EXPECT_EQ(app->Input()->Cancel.Bindings(), Remapping::Defaults(cancel, false)) << "the live set too";
}

TEST_F(ControlsScreenTest, TheRowsAreWordsOfTheCurrentLanguage) {
    ControlsScreen* c = OpenControls();
    // Without the text table the English words stand.
    EXPECT_EQ(c->Row("BindRow_Move Left")->GetComponent<engine::ui::RectTransform>()->FindChild("BindRow_Move LeftLabel")
                  ->gameObject()->GetComponent<engine::ui::Text>()->text(),
              "Run left");
    // The label is a text of its own and can differ from the action's name, which is what the
    // bindings are stored under.
    EXPECT_EQ(ControlsScreen::ActionLabel({ActionSet::General, "Pause menu"}), "Pause");
    // A single button carries the word "pad" itself, whereas BindingsText names the pad once, in
    // front of all the buttons of the action.
    EXPECT_EQ(ControlsScreen::Describe(InputBinding::ForControl(InputControlType::LeftBumper)), "pad LB");
    EXPECT_EQ(ControlsScreen::Describe(InputBinding::ForKey(Key::LeftArrow)), "LeftArrow");
    // The player's left: its keys, then its pad buttons.
    EXPECT_EQ(c->BindingsText(0), "LeftArrow, A   pad: LB, LT");
}

TEST_F(ControlsScreenTest, TheControlsAndTheirRowsStayInsideTheirPanelApartOnBothLayouts) {
    const engine::Rect view{0.f, 0.f, 1280.f, 720.f};
    // Touching the edge still counts as inside here, and in `overlap` rows that only share an edge
    // do not overlap: heights 0 to 40 and 40 to 80 pass as apart.
    auto inside = [](const engine::Rect& in, const engine::Rect& out) {
        return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
               in.y + in.height <= out.y + out.height;
    };
    auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "touch" : "desktop");
        // Set before the menu is built, so that the screen is laid out for it; each turn of the
        // loop makes a new menu for its own layout.
        Hob::PlataformUtils::PlatformUtils::SetMobileLayout(mobile);
        ControlsScreen* c = OpenControls();
        const engine::Rect panel =
            c->gameObject()->GetComponent<engine::ui::RectTransform>()->FindChild("ControlsPanel")->CanvasRect();
        EXPECT_TRUE(inside(panel, view));
        std::vector<std::string> names = {"ControlsTitle", "DoubleTapRow", "JetpackGraceRow", "JetpackToggleRow",
                                          "ResetRow", "BindWarning", "ControlsBack"};
        for (const ActionRef& a : c->BoundActions()) names.push_back(ControlsScreen::BindRowName(a));
        // Seven fixed names and nine actions. The count catches an action that gained or lost its
        // row, which the geometry checks alone would not notice.
        EXPECT_EQ(names.size(), 16u) << "nine actions: every one but Any key";
        std::vector<std::pair<std::string, engine::Rect>> rows;
        for (const std::string& n : names) {
            engine::GameObject* r = c->Row(n);
            ASSERT_TRUE(r && r->activeInHierarchy()) << n;
            rows.emplace_back(n, r->GetComponent<engine::ui::RectTransform>()->CanvasRect());
        }
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(inside(rows[i].second, panel)) << rows[i].first;
            // Starting at i + 1 compares each pair once and no row with itself: 16 rows make 120
            // pairs.
            for (size_t j = i + 1; j < rows.size(); ++j)
                EXPECT_FALSE(overlap(rows[i].second, rows[j].second)) << rows[i].first << " and " << rows[j].first;
        }
        menu->optionScreen->ToggleOptionsMenuVisibility(false);
        // The old menu is removed, and a frame run, before the next turn creates another canvas
        // with the same name.
        engine::Destroy(menu->gameObject());
        rt.RunFrame();
    }
}

TEST_F(ControlsScreenTest, HidingTheOptionsWithTheControlsOpenShowsTheOptionsRowsNextTime) {
    ControlsScreen* c = OpenControls();
    OptionsScreen* o = menu->optionScreen.Get();
    // The options are hidden while their own rows have given way to the controls. Showing them
    // again has to undo that as well, or the player would come back to the controls or to an empty
    // panel.
    o->ToggleOptionsMenuVisibility(false);
    rt.RunFrame();
    o->ToggleOptionsMenuVisibility(true);
    rt.RunFrame();
    EXPECT_FALSE(c->gameObject()->activeSelf());
    EXPECT_TRUE(o->Row("MusicRow")->activeInHierarchy());
}

// ---- The touch overlay ---------------------------------------------------------------------

class TouchOverlayTest : public MenuFixture {
protected:
    // The two buttons stand in for the game's overlay. They are put into the app's own list,
    // through which it shows and hides them, while `buttons` keeps plain pointers for the checks.
    // Anchors and the touches in the tests are both fractions of the screen, so a finger at (0.2,
    // 0.8) lands on the left button.
    TouchOverlayTest() {
        for (auto [name, target, x] : {std::tuple{"TouchLeft", InputControlType::LeftBumper, 0.2f},
                                       std::tuple{"TouchRight", InputControlType::RightBumper, 0.8f}}) {
            engine::GameObject* b = engine::GameObject::Create(name);
            auto* control = b->AddComponent<engine::TouchButtonControl>();
            control->target = target;
            control->SetAnchor({x, 0.8f});
            control->SetSize({200.f, 200.f});
            app->touchButtons.emplace_back(b);
            buttons.push_back(b);
        }
        input.Touch().SetScreenSize({1280.f, 720.f});
        rt.RunFrame();
    }
    bool Shown() const {
        return std::all_of(buttons.begin(), buttons.end(), [](engine::GameObject* b) { return b->activeSelf(); });
    }
    // Not the opposite of Shown: with one button on and one off both give false, so a half hidden
    // overlay fails either check.
    bool Hidden() const {
        return std::none_of(buttons.begin(), buttons.end(), [](engine::GameObject* b) { return b->activeSelf(); });
    }
    void Touch(engine::Vec2 at) {
        // Finger 1 is the only one used, and Lift must name the same number to end this touch.
        input.Touch().FingerDown(1, at);
        rt.RunFrame();
    }
    void Lift() {
        input.Touch().FingerUp(1);
        rt.RunFrame();
    }
    std::vector<engine::GameObject*> buttons;
};

TEST_F(TouchOverlayTest, AGamepadPressHidesTheOverlayAndATouchBringsItBack) {
    ASSERT_TRUE(Shown());
    input.QueueControl(pad, InputControlType::Action1, 1.f);
    rt.RunFrame();
    EXPECT_TRUE(Hidden()) << "hidden in the frame of the press";
    EXPECT_TRUE(app->GamepadInUse());
    input.QueueControl(pad, InputControlType::Action1, 0.f);
    for (int i = 0; i < 5; ++i) rt.RunFrame();
    EXPECT_TRUE(Hidden()) << "letting go of the pad does not bring it back";
    // A finger on the left button's place: the overlay is back, and that finger holds the button.
    Touch({0.2f, 0.8f});
    EXPECT_TRUE(Shown());
    EXPECT_FALSE(app->GamepadInUse());
    // The touch first brings the overlay back; one more frame is run so that the button now shown
    // can take hold of the finger that is already down.
    rt.RunFrame();
    EXPECT_TRUE(buttons[0]->GetComponent<engine::TouchButtonControl>()->IsHeld());
    EXPECT_GT(input.ControlValue(InputControlType::LeftBumper), 0.5f);
    // The finger is lifted first, so that the stick is the only input when the overlay is expected
    // to go again.
    Lift();
    // The stick counts as much as a button.
    input.QueueControl(pad, InputControlType::LeftStickX, -1.f);
    // The stick is pushed to -1, so its distance from the centre has to count and not merely a
    // positive value.
    rt.RunFrame();
    EXPECT_TRUE(Hidden());
}

TEST_F(TouchOverlayTest, ATouchDoesNotShowWhatThePauseScreenHid) {
    app->DisableTouchButtons();
    Touch({0.5f, 0.5f});
    EXPECT_TRUE(Hidden());
    Lift();
    // Hidden by the pad as well, then the pause screen lets go: still hidden until a touch.
    input.QueueControl(pad, InputControlType::Action2, 1.f);
    rt.RunFrame();
    input.QueueControl(pad, InputControlType::Action2, 0.f);
    rt.RunFrame();
    // Two separate reasons hide the overlay here, the pause screen and the gamepad. This call
    // takes back only the first, so the buttons stay hidden until a touch clears the other.
    app->EnableTouchButtons();
    EXPECT_TRUE(Hidden());
    // The finger is far from both buttons, which shows that a touch need not land on one to bring
    // the overlay back.
    Touch({0.5f, 0.1f});
    EXPECT_TRUE(Shown());
}

}  // namespace
