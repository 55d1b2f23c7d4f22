#pragma once
// Walks a menu with the general actions (keyboard and gamepad); the owner
// calls HandleInput once a frame while the menu is open. On touch builds it
// reads nothing (the widgets are pressed directly).
//
// One frame of input, in this order:
//   1. nothing within 0.1 s (real time) of the last accepted menu input, in
//      any menu (the time is shared);
//   2. Pause without Confirm in a running game resumes it (a key bound to
//      both confirms instead);
//   3. Cancel, or Pause outside a game, presses the cancel item (none: the
//      press is ignored);
//   4. no item selected (the menu opened with item 0 hidden, or the selected
//      item was hidden since): any of Up, Down, Left, Right or Confirm
//      selects the first active item and does nothing else, so Confirm never
//      presses an item that is not shown;
//   5. the selected item acts on the input (UpdateItem): the confirm sound;
//   6. Up or Down moves the selection to the previous or next active item,
//      wrapping; a Left or Right value stronger than the Up or Down value
//      keeps the selection still, unless the item does nothing with Left
//      and Right (a button or toggle): the keys bound to both (Left Arrow,
//      A, d-pad left are also Cycle up) then move, so two-button menus work;
//   7. Confirm is remembered as the last menu input.
// With no active item the selection stays empty; with no items at all the
// menu does nothing.

#include "core/log/HobLog.hpp"
#include "ui/UiMenuData.hpp"

/// Registers UiMenuItem, OneItemCarousel and TextSnapOnMouseDown.
void RegisterMenuWidgets();

class UiMenuHandler {
public:
    static inline const Hob::LogSystem::HobLog<UiMenuHandler> Log{};
    static constexpr float kInputDelay = 0.1f;

    explicit UiMenuHandler(UiMenuData menuData);

    void HandleInput();
    /// Selects the item at `cursorIndex` when it is active; false otherwise.
    bool SelectMenuItem(int cursorIndex, bool playAudio);
    /// From `itemIndex`, the next active item in direction `dir` (-1 or +1),
    /// with the selection sound; no change when no item is active.
    void SelectItem(int itemIndex, int dir);

    int selectedIndex() const { return _menuItemIndex; }
    /// The shared time of the last accepted menu input (seconds, real time).
    static float lastButtonPress() { return _lastBtnPress; }
    static void ResetLastButtonPress() { _lastBtnPress = -1.f; }

private:
    bool IsActive(int index) const;
    static float Now();

    int _menuItemIndex = -1;
    static inline float _lastBtnPress = -1.f;
    UiMenuData _menuData;
};
