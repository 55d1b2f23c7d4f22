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
