#pragma once
// The main menu's entry points as a plain list: Continue (only with a saved
// game), New game, Bonus mode (only when unlocked), Quit. "Cycle up" and
// "Cycle down" move the selection, "Confirm" starts the entry. The menu
// screens replace it; until then it makes the flow playable with a keyboard,
// a gamepad or an input script, with or without a window.

#include <memory>
#include <string>
#include <vector>

#include "engine/input/InputAction.hpp"
#include "engine/object/Component.hpp"

class MainMenuEntries : public engine::Component {
public:
    enum class Entry { Continue, NewGame, Bonus, Quit };

    /// The entries offered now, in order.
    std::vector<Entry> Entries() const;
    static const char* Label(Entry e);
    int selected = 0;

    void Update() override;
    void Activate(Entry e);
    /// Text lines of the list with the selection marked (the front end draws them).
    std::vector<std::string> Lines() const;

    static void Register();
};

/// Developer shortcuts while a level runs: F9 goes back to the main menu
/// (the way the pause menu's quit does, with its save), so an input script can
/// leave a level before the pause menu exists.
class DevShortcuts : public engine::Component {
public:
    DevShortcuts();
    ~DevShortcuts() override;
    void Update() override;
    static void Register();

private:
    std::unique_ptr<engine::InputActionSet> _actions;
    engine::InputAction* _quitToMenu = nullptr;
};
