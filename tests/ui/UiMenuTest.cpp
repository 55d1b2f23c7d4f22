// The menu navigator as a table of (items shown, selection, key) to the
// selection and the presses, with keyboard and gamepad; the slider item's
// directions, the shared input delay, the cancel item, Pause in a game, and
// the menus that have nothing to walk.

#include <string>

#include "MenuFixture.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/input/InputControl.hpp"

using engine::InputControlType;
using engine::Key;

namespace {

class UiMenuTest : public MenuFixture {};

// One input of the table, from the keyboard or the gamepad. The pad values are used when `key` is
// None.
struct Press {
    const char* name;
    Key key = Key::None;
    std::initializer_list<std::pair<InputControlType, float>> pad = {};
};

TEST_F(UiMenuTest, TheSelectionAfterAKeyFollowsTheItemsShown) {
    const Press down{"Down", Key::DownArrow}, up{"Up", Key::UpArrow}, left{"Left arrow", Key::LeftArrow},
        right{"Right arrow", Key::RightArrow}, ret{"Return", Key::Return}, esc{"Escape", Key::Escape},
        padDown{"d-pad down", Key::None, {{InputControlType::DPadDown, 1.f}}},
        padLeft{"d-pad left", Key::None, {{InputControlType::DPadLeft, 1.f}}},
        padA{"pad A", Key::None, {{InputControlType::Action1, 1.f}}},
        padB{"pad B", Key::None, {{InputControlType::Action2, 1.f}}};
    struct Case {
        const char* shown;  ///< '1' an active item, '0' a hidden one
        int start;          ///< selected before the key; -1: as the menu opened
        // A reference to one of the named presses above, which must outlive the table.
        const Press& press;
        int selected;
        const char* presses;  ///< presses of each item's button
    };
    // Hidden items are skipped: in "1011" Down goes from 0 to 2, and in "0111" it wraps from 3 to
    // 1. With nothing selected, the first key just selects the first shown item, so in "0110" even
    // Up gives 1 and Return presses nothing. Escape and pad B press the cancel item, here the
    // last, without moving the selection.
    const Case cases[] = {
        {"1111", 0, down, 1, "0000"},  {"1011", 0, down, 2, "0000"},    {"1111", 3, down, 0, "0000"},
        {"0111", 3, down, 1, "0000"},  {"1111", 0, up, 3, "0000"},      {"1101", 3, up, 1, "0000"},
        {"0110", -1, down, 1, "0000"}, {"0110", -1, ret, 1, "0000"},    {"0110", -1, up, 1, "0000"},
        {"1111", 1, left, 0, "0000"},  {"1111", 1, right, 2, "0000"},   {"11", 1, left, 0, "00"},
        {"11", 0, right, 1, "00"},     {"1111", 1, padDown, 2, "0000"}, {"1111", 1, padLeft, 0, "0000"},
        {"1111", 2, ret, 2, "0010"},   {"1111", 2, padA, 2, "0010"},    {"1111", 1, esc, 1, "0001"},
        {"1111", 1, padB, 1, "0001"},  {"0000", -1, down, -1, "0000"},  {"0000", -1, ret, -1, "0000"},
        {"1", 0, down, 0, "0"},
    };
    for (const Case& c : cases) {
        std::string shown = c.shown;
        SCOPED_TRACE(shown + " from " + std::to_string(c.start) + ", " + c.press.name);
        // Sized in full before the loop, because each button keeps the address of its counter and
        // a growing vector would move them.
        std::vector<int> presses(shown.size(), 0);
        UiMenuData data;
        std::vector<engine::GameObject*> made;
        for (size_t i = 0; i < shown.size(); ++i) {
            UiMenuItem* item = ButtonItem("Item" + std::to_string(i), &presses[i]);
            item->gameObject()->SetActive(shown[i] == '1');
            data.MenuItems.push_back(item);
            made.push_back(item->gameObject());
        }
        data.CancelMenuItem = data.MenuItems.back();
        UiMenuHandler h(data);
        // Opening selects the first item or nothing: if item 0 is hidden the handler does not look
        // further until a key arrives.
        EXPECT_EQ(h.selectedIndex(), shown[0] == '1' ? 0 : -1) << "as opened";
        if (c.start >= 0) {
            ASSERT_TRUE(h.SelectMenuItem(c.start, false));
        }
        // The input delay is shared by all menus, so a selection made just before, even in the
        // previous case, could swallow the key under test.
        Idle();
        if (c.press.key != Key::None)
            PressKey(h, c.press.key);
        else
            PressPad(h, c.press.pad);
        EXPECT_EQ(h.selectedIndex(), c.selected);
        std::string got;
        for (int p : presses) got += std::to_string(p);
        EXPECT_EQ(got, c.presses);
        // Exactly the selected item shows its arrow.
        for (size_t i = 0; i < made.size(); ++i) {
            engine::GameObject* arrow = made[i]->GetComponent<UiMenuItem>()->ArrowRefPos->gameObject();
            EXPECT_EQ(arrow->activeSelf(), int(i) == c.selected) << "arrow of item " << i;
        }
        for (engine::GameObject* g : made) engine::Destroy(g);
        rt.RunFrame();
    }
}

TEST_F(UiMenuTest, ConfirmAfterTheFirstPressOnAHiddenFirstItemPressesTheShownOne) {
    int presses[2] = {0, 0};
    UiMenuData data;
    for (int i = 0; i < 2; ++i) data.MenuItems.push_back(ButtonItem("Item" + std::to_string(i), &presses[i]));
    data.MenuItems[0]->gameObject()->SetActive(false);
    UiMenuHandler h(data);
    Idle();
    // Nothing is selected yet, since the first item was hidden when the menu opened. This Return
    // picks item 1, and the next one presses it.
    PressKey(h, Key::Return);
    EXPECT_EQ(h.selectedIndex(), 1);
    EXPECT_EQ(presses[0] + presses[1], 0) << "the first press only selects";
    Idle();
    PressKey(h, Key::Return);
    EXPECT_EQ(presses[1], 1);
    EXPECT_EQ(presses[0], 0);
    // The selected item is hidden while the menu is open: Confirm selects again first.
    data.MenuItems[0]->gameObject()->SetActive(true);
    data.MenuItems[1]->gameObject()->SetActive(false);
    Idle();
    PressKey(h, Key::Return);
    // The hidden item 1 is not pressed, and neither is item 0, which this Return merely selects.
    // It would take one more to press it.
    EXPECT_EQ(h.selectedIndex(), 0);
    EXPECT_EQ(presses[0], 0);
}

TEST_F(UiMenuTest, ASecondPressWithinATenthOfASecondOfASelectionIsIgnoredInEveryMenu) {
    UiMenuData data;
    for (int i = 0; i < 4; ++i) data.MenuItems.push_back(ButtonItem("Item" + std::to_string(i), nullptr));
    data.MenuItems[2]->gameObject()->SetActive(false);
    UiMenuHandler h(data);
    UiMenuData otherData;
    otherData.MenuItems.push_back(ButtonItem("Other0", nullptr));
    otherData.MenuItems.push_back(ButtonItem("Other1", nullptr));
    UiMenuHandler other(otherData);
    Idle();
    // This selection starts the delay. The next Down in the same menu and the one in `other` both
    // come too soon and are dropped.
    PressKey(h, Key::DownArrow);
    EXPECT_EQ(h.selectedIndex(), 1);
    PressKey(h, Key::DownArrow);  // two frames later
    EXPECT_EQ(h.selectedIndex(), 1);
    PressKey(other, Key::DownArrow);
    EXPECT_EQ(other.selectedIndex(), 0) << "the delay is shared by all menus";
    Idle();
    PressKey(h, Key::DownArrow);
    EXPECT_EQ(h.selectedIndex(), 3) << "item 2 is hidden";
}

TEST_F(UiMenuTest, OnASliderLeftAndRightMoveTheValueUnlessTheStickIsMoreUpThanLeft) {
    UiMenuData data;
    data.MenuItems.push_back(ButtonItem("Button", nullptr));
    data.MenuItems.push_back(SliderItem("Slider", 0.5f));
    data.MenuItems.push_back(ButtonItem("Button2", nullptr));
    engine::ui::Slider* slider = data.MenuItems[1]->Slider.Get();
    // Two different clips, so the recorded calls tell a moved slider (confirm) from a moved
    // selection (select).
    data.menuConfirmClip = "confirm";
    data.menuSelectionClip = "select";
    UiMenuHandler h(data);
    ASSERT_TRUE(h.SelectMenuItem(1, false));
    Idle();
    StandIns::Clear();
    PressKey(h, Key::LeftArrow);
    EXPECT_NEAR(slider->value(), 0.4f, 1e-5f);
    EXPECT_EQ(h.selectedIndex(), 1) << "Left Arrow is Cycle up too, but the slider takes it";
    EXPECT_TRUE(StandIns::Called("SoundManager.PlayAndDestroy(confirm)"));
    Idle();
    PressKey(h, Key::RightArrow);
    PressKey(h, Key::RightArrow);  // the slider's own press does not start the delay
    // A press moves the value by 0.1. It went from 0.5 to 0.4 with Left, and the two Rights bring
    // it to 0.6. Had the first Right started the delay, it would have stopped at 0.5.
    EXPECT_NEAR(slider->value(), 0.6f, 1e-5f);
    Idle();
    // Up-left on the stick, a little more up than left.
    PressPad(h, {{InputControlType::LeftStickLeft, 0.7f}, {InputControlType::LeftStickUp, 0.75f}});
    EXPECT_NEAR(slider->value(), 0.6f, 1e-5f);
    EXPECT_EQ(h.selectedIndex(), 0);
    EXPECT_TRUE(StandIns::Called("SoundManager.PlayAndDestroy(select)"));
}

TEST_F(UiMenuTest, AnUpOrDownPressedAndLetGoWithinOneFrameStillMovesTheSelection) {
    // A quick tap on a slow frame (or a script's "tap"): the key is up again
    // by the time the menu reads it, but it was pressed.
    UiMenuData data;
    data.MenuItems.push_back(ButtonItem("Button", nullptr));
    data.MenuItems.push_back(SliderItem("Slider", 0.5f));
    data.MenuItems.push_back(ButtonItem("Button2", nullptr));
    UiMenuHandler h(data);
    // Press and release are queued for the same frame, so a menu that asked just whether the key
    // is held would miss it. Idle then lets the delay of the new selection run out before the next
    // tap.
    auto tap = [&](Key key) {
        input.QueueKey(key, true);
        input.QueueKey(key, false);
        rt.RunFrame();
        h.HandleInput();
        Idle();
    };
    Idle();
    tap(Key::DownArrow);
    EXPECT_EQ(h.selectedIndex(), 1) << "from a button";
    tap(Key::DownArrow);
    EXPECT_EQ(h.selectedIndex(), 2) << "from the slider";
    tap(Key::UpArrow);
    EXPECT_EQ(h.selectedIndex(), 1);
    // Passing over the slider with Up and Down leaves its value alone.
    EXPECT_NEAR(data.MenuItems[1]->Slider->value(), 0.5f, 1e-5f);
    tap(Key::UpArrow);
    EXPECT_EQ(h.selectedIndex(), 0);
}

TEST_F(UiMenuTest, CancelWithoutACancelItemAndAMenuWithoutItemsDoNothing) {
    UiMenuData data;
    int presses = 0;
    data.MenuItems.push_back(ButtonItem("Item", &presses));
    UiMenuHandler h(data);
    Idle();
    PressKey(h, Key::Escape);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(h.selectedIndex(), 0);

    // With no items the index stays at -1 whatever is called. Keys and SelectItem change nothing,
    // and SelectMenuItem reports the failure by returning false.
    UiMenuHandler empty(UiMenuData{});
    EXPECT_EQ(empty.selectedIndex(), -1);
    Idle();
    PressKey(empty, Key::DownArrow);
    PressKey(empty, Key::Return);
    empty.SelectItem(0, 1);
    EXPECT_EQ(empty.selectedIndex(), -1);
    EXPECT_FALSE(empty.SelectMenuItem(0, true));
}

TEST_F(UiMenuTest, PauseInARunningGameResumesItAndAKeyThatAlsoConfirmsConfirms) {
    // A GameManager makes this a running game. In the table above, which creates none, the same
    // Escape presses the cancel item instead.
    engine::GameObject::Create("Common")->AddComponent<GameManager>();
    int presses[2] = {0, 0};
    UiMenuData data;
    data.MenuItems.push_back(ButtonItem("Resume", &presses[0]));
    data.MenuItems.push_back(ButtonItem("Quit", &presses[1]));
    // The cancel item is Resume's own button, so its counter tells whether Escape went through the
    // button or straight to ResumeGame.
    data.CancelMenuItem = data.MenuItems[0];
    UiMenuHandler h(data);
    Idle();
    StandIns::Clear();
    PressKey(h, Key::Escape);  // Pause and Cancel
    EXPECT_TRUE(StandIns::Called("UIManager.ResumeGame"));
    EXPECT_EQ(presses[0], 0) << "resumed, not cancelled";
    StandIns::Clear();
    Idle();
    // Where one key means both, Confirm comes before Pause, and Pause comes before Cancel. Return
    // therefore presses the selected first item and does not call ResumeGame.
    PressKey(h, Key::Return);  // Pause and Confirm
    EXPECT_FALSE(StandIns::Called("UIManager.ResumeGame"));
    EXPECT_EQ(presses[0], 1);
}

}  // namespace
