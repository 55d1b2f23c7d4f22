#pragma once
// The description of a keyboard- and gamepad-walked menu, authored on the
// menu that owns it.

#include <string>
#include <vector>

#include "engine/object/Object.hpp"
#include "ui/UiMenuItem.hpp"

struct UiMenuData {
    /// The navigable items, in navigation order.
    std::vector<engine::Handle<UiMenuItem>> MenuItems;
    /// The item whose button Cancel presses; none ignores Cancel.
    engine::Handle<UiMenuItem> CancelMenuItem;
    std::string menuSelectionClip;  ///< played when the selection moves
    std::string menuConfirmClip;    ///< played when an item acts or Cancel presses
};
