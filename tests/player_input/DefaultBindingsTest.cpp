/*
 * Checks which keys and pad controls drive the menu actions and the player's two move actions. The
 * first tests compare the default binding lists as text, order included. The later ones push key
 * and pad states through a Rig and look at which actions react. Those build the Rig before the
 * action sets and run one idle frame before the input, then another so that the actions pick it
 * up.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Rig.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/input/PlayerControllerActions.hpp"

using namespace engine;
using playertest::Rig;

namespace {

// Turns the bindings into text such as "key A" in their stored order, so comparing two lists also
// checks the order and a failure prints readable names.
std::vector<std::string> Bindings(const InputAction& a) {
    std::vector<std::string> out;
    for (const InputBinding& b : a.Bindings()) out.push_back(b.ToString());
    return out;
}

using List = std::vector<std::string>;

TEST(GeneralControlActions, ActionsInOrderWithTheirNames) {
    GeneralControlActions set(nullptr);
    List names;
    for (const auto& a : set.Actions()) names.push_back(a->Name());
    EXPECT_EQ(names, (List{"Left button", "Right button", "Pause menu", "Cycle up", "Cycle down", "Confirm",
                           "Cancel", "Any key"}));
    // Comparing addresses shows that the lookup returns the set's own member and not a copy of it.
    EXPECT_EQ(&set.Any, set.FindAction("Any key"));
    EXPECT_EQ(&set.Pause, set.FindAction("Pause menu"));
}

TEST(GeneralControlActions, DefaultBindingsInBindingOrder) {
    auto set = GeneralControlActions::CreateWithDefaultBindings(nullptr);
    struct Row {
        const InputAction* action;
        List bindings;
    };
    // Sharing a key between actions is intended: Return is in Pause, Confirm and Any, while Escape
    // is in Pause and Cancel but not in Any. The rows point into the set, which therefore has to
    // outlive them.
    const Row rows[] = {
        {&set->Pause, {"key Return", "key Escape", "control Command"}},
        {&set->Left, {"key LeftArrow", "key A", "control DPadLeft", "control LeftStickLeft"}},
        {&set->Right, {"key RightArrow", "key D", "control DPadRight", "control LeftStickRight"}},
        {&set->Up,
         {"key UpArrow", "key LeftArrow", "key W", "key A", "control LeftStickUp", "control LeftStickLeft",
          "control DPadUp", "control DPadLeft", "control LeftBumper", "control LeftTrigger"}},
        {&set->Down,
         {"key DownArrow", "key RightArrow", "key S", "key D", "control LeftStickDown", "control LeftStickRight",
          "control DPadDown", "control DPadRight", "control RightBumper", "control RightTrigger"}},
        {&set->Confirm, {"key Return", "control Command", "control Action1"}},
        {&set->Any,
         {"key Return",          "control Action1",     "control Action2",     "control Action3",
          "control Action4",     "key UpArrow",         "key LeftArrow",       "key RightArrow",
          "key W",               "key A",               "key D",               "control LeftStickUp",
          "control DPadUp",      "key DownArrow",       "key S",               "control LeftStickX",
          "control LeftStickY",  "control RightStickX", "control RightStickY", "control DPadX",
          "control DPadY",       "control LeftBumper",  "control RightBumper", "control LeftTrigger",
          "control RightTrigger", "control Command",    "control Menu",        "key Space"}},
        {&set->Cancel, {"control Action2", "key Escape"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.action->Name());
        EXPECT_EQ(Bindings(*r.action), r.bindings);
    }
}

TEST(PlayerControllerActions, DefaultBindingsWithAndWithoutThumbControl) {
    PlayerControllerActions set(nullptr);
    List names;
    for (const auto& a : set.Actions()) names.push_back(a->Name());
    EXPECT_EQ(names, (List{"Move Left", "Move Right"}));

    set.BindDefaults(false);
    EXPECT_EQ(Bindings(set.Left), (List{"key LeftArrow", "key A", "control LeftBumper", "control LeftTrigger"}));
    EXPECT_EQ(Bindings(set.Right),
              (List{"key RightArrow", "key D", "control RightBumper", "control RightTrigger"}));
    // Binding again on the same set replaces the four entries instead of adding to them; thumb
    // control then appends one more control to each side, making five.
    set.BindDefaults(true);
    EXPECT_EQ(Bindings(set.Left), (List{"key LeftArrow", "key A", "control LeftBumper", "control LeftTrigger",
                                        "control DPadLeft"}));
    EXPECT_EQ(Bindings(set.Right), (List{"key RightArrow", "key D", "control RightBumper",
                                         "control RightTrigger", "control Action2"}));
    set.BindDefaults(true);  // rebinding never doubles
    EXPECT_EQ(set.Right.Bindings().size(), 5u);
}

// One press reaches every action it is bound to, in both sets.
TEST(SharedBindings, OnePressReachesEveryBoundAction) {
    struct Case {
        const char* what;
        Key key;
        InputControlType control;
        List pressed;  // names of the actions that must go down, all others must not
    };
    // Any lists neither DPadLeft nor LeftStickDown, yet both must reach it: it is bound to the
    // whole axes DPadX and LeftStickY. The move actions are bound without thumb control, so d-pad
    // left must not trigger Move Left, nor face button 2 Move Right.
    const Case cases[] = {
        {"Return", Key::Return, InputControlType::None, {"Pause menu", "Confirm", "Any key"}},
        {"Escape", Key::Escape, InputControlType::None, {"Pause menu", "Cancel"}},
        {"Left Arrow", Key::LeftArrow, InputControlType::None, {"Left button", "Cycle up", "Any key", "Move Left"}},
        {"D", Key::D, InputControlType::None, {"Right button", "Cycle down", "Any key", "Move Right"}},
        {"Space", Key::Space, InputControlType::None, {"Any key"}},
        {"start", Key::None, InputControlType::Command, {"Pause menu", "Confirm", "Any key"}},
        {"face button 2", Key::None, InputControlType::Action2, {"Cancel", "Any key"}},
        {"left trigger", Key::None, InputControlType::LeftTrigger, {"Cycle up", "Any key", "Move Left"}},
        {"d-pad left", Key::None, InputControlType::DPadLeft, {"Left button", "Cycle up", "Any key"}},
        {"stick down", Key::None, InputControlType::LeftStickDown, {"Cycle down", "Any key"}},
        {"back button", Key::None, InputControlType::Menu, {"Any key"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new Rig for each case, so that a key held down in one case cannot carry over into the
        // next.
        Rig r;
        auto general = GeneralControlActions::CreateWithDefaultBindings();
        PlayerControllerActions player;
        player.BindDefaults(false);
        // WasPressed reports a change from up to down, so the actions first need a frame in which
        // nothing is held.
        r.Frame();
        if (c.key != Key::None) r.Key(c.key, true);
        if (c.control != InputControlType::None) r.Pad(c.control, 1.f);
        r.Frame();
        List down;
        // The casts give both pointers the same base type, which the braced list needs for the
        // loop to deduce one element type.
        for (const InputActionSet* s : {static_cast<InputActionSet*>(general.get()), static_cast<InputActionSet*>(&player)})
            for (const auto& a : s->Actions())
                if (a->WasPressed()) down.push_back(a->Name());
        List expect = c.pressed;
        // The names are gathered in set order, while the cases list them freely; sorting both
        // sides leaves only the membership to compare.
        std::sort(down.begin(), down.end());
        std::sort(expect.begin(), expect.end());
        EXPECT_EQ(down, expect);
    }
}

TEST(SharedBindings, UpAndDownHeldTogether) {
    // The level loader starts a new game differently while Up and Down are
    // both held: W and S together must give both.
    Rig r;
    auto general = GeneralControlActions::CreateWithDefaultBindings();
    r.Frame();
    // W is bound to Up but not Down, and S to Down but not Up, so neither key can satisfy both
    // checks alone.
    r.Key(Key::W, true);
    r.Key(Key::S, true);
    r.Frame();
    EXPECT_TRUE(general->Up.IsPressed());
    EXPECT_TRUE(general->Down.IsPressed());
}

TEST(SharedBindings, MenuValuesFollowTheStick) {
    // Menus compare action values: a diagonal that is mostly up.
    Rig r;
    auto general = GeneralControlActions::CreateWithDefaultBindings();
    r.Frame();
    // Pushing X to -0.6 must read as a positive 0.6 on Left, which is bound to the stick's left
    // direction. Up is bound to that direction as well as to stick up, so it has 0.6 and 0.8 to
    // choose from.
    r.Pad(InputControlType::LeftStickX, -0.6f);
    r.Pad(InputControlType::LeftStickY, 0.8f);
    r.Frame();
    EXPECT_FLOAT_EQ(general->Left.Value(), 0.6f);
    EXPECT_FLOAT_EQ(general->Up.Value(), 0.8f);  // the larger of stick up and stick left
    EXPECT_TRUE(general->Left.WasPressed());
}

}  // namespace
