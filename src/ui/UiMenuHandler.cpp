/*
 * Keeps one selected index over a menu's items and turns a frame of input into at most one effect:
 * resume, cancel, an item acting, or a step of the selection. HandleInput tests these in turn and
 * returns at the first that applies. A step goes through SelectItem, which searches for an active
 * item, and then SelectMenuItem, which moves the arrow and the index together.
 */
#include "ui/UiMenuHandler.hpp"

#include <algorithm>

#include "audio/SoundManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/utils/MathUtils.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/time/Time.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "ui/TextSnapOnMouseDown.hpp"
#include "ui/UIManager.hpp"

UiMenuHandler::UiMenuHandler(UiMenuData menuData) : _menuData(std::move(menuData)) {
    if (_menuData.MenuItems.empty()) {
        Log.Warning("a menu without items: it will do nothing");
        return;
    }
    // Silent, as no press moved the selection. When item 0 is inactive this fails and the index
    // stays -1, which HandleInput resolves on a later press. On success it also stamps the shared
    // time, so the new menu ignores input for the next 0.1 s.
    SelectMenuItem(0, false);
}

float UiMenuHandler::Now() { return engine::Time::realtimeSinceStartup(); }

// Accepts an index such as -1 and a handle whose item is gone, answering false for both, so
// callers need no check of their own. An item under a hidden parent counts as inactive too.
bool UiMenuHandler::IsActive(int index) const {
    if (index < 0 || index >= int(_menuData.MenuItems.size())) return false;
    UiMenuItem* item = _menuData.MenuItems[size_t(index)].Get();
    return item && item->gameObject()->activeInHierarchy();
}

bool UiMenuHandler::SelectMenuItem(int cursorIndex, bool playAudio) {
    // Checked before anything changes: a refused index leaves the old selection and its arrow as
    // they were.
    if (!IsActive(cursorIndex)) return false;
    // The old item is deselected before the new one is selected, so selecting the same item again
    // ends with its arrow shown.
    if (_menuItemIndex != -1)
        if (UiMenuItem* old = _menuData.MenuItems[size_t(_menuItemIndex)].Get()) old->DeselectItem();
    _menuData.MenuItems[size_t(cursorIndex)]->SelectItem();
    if (playAudio)
        if (SoundManager* sm = SoundManager::Existing(); sm && !_menuData.menuSelectionClip.empty())
            sm->PlayAndDestroy(_menuData.menuSelectionClip, 1.f);
    _lastBtnPress = Now();
    _menuItemIndex = cursorIndex;
    return true;
}

void UiMenuHandler::SelectItem(int itemIndex, int dir) {
    int count = int(_menuData.MenuItems.size());
    if (count == 0) return;
    // Visit every item once at most: with none active the selection stays.
    for (int visited = 0; visited < count; ++visited) {
        // Steps before testing, so the start index is tried last. With three items and only item 2
        // active, Down from 2 tries 0, 1 and then 2 itself, which is selected again with the
        // sound.
        itemIndex = MathUtils::CycleIndex(count, itemIndex, dir);
        if (SelectMenuItem(itemIndex, true)) return;
    }
}

void UiMenuHandler::HandleInput() {
    if (Hob::PlataformUtils::PlatformUtils::IsMobileBuild()) return;
    if (_menuData.MenuItems.empty()) return;
    // A stamp of 3.0 s blocks input until 3.1 s. The negative reset value means no input yet and
    // does not block.
    if (Now() - _lastBtnPress < kInputDelay && _lastBtnPress >= 0.f) return;
    GeneralControlActions* in = UiMenuItem::Actions();
    if (!in) return;

    bool pause = in->Pause.WasPressed(), confirm = in->Confirm.WasPressed();
    if (pause && !confirm && GameManager::Existing()) {
        if (UIManager* ui = UIManager::Existing()) ui->ResumeGame();
        return;
    }
    // Pause gets here without Confirm only when no game is running, since the branch above returns
    // otherwise. ForceExecute plays the confirm sound itself, so none is played here.
    if (in->Cancel.WasPressed() || (pause && !confirm)) {
        if (UiMenuItem* cancel = _menuData.CancelMenuItem.Get()) cancel->ForceExecute(_menuData.menuConfirmClip);
        return;
    }
    if (!IsActive(_menuItemIndex)) {
        // Nothing (shown) is selected: the first press only selects.
        if (in->Up.WasPressed() || in->Down.WasPressed() || in->Left.WasPressed() || in->Right.WasPressed() ||
            confirm) {
            if (_menuItemIndex != -1)
                if (UiMenuItem* old = _menuData.MenuItems[size_t(_menuItemIndex)].Get()) old->DeselectItem();
            // Cleared before the search: it then starts from the first item, and the index stays
            // -1 if no item is active.
            _menuItemIndex = -1;
            SelectItem(-1, +1);
        }
        return;
    }
    // Not null here, as IsActive has just resolved the same handle.
    UiMenuItem* item = _menuData.MenuItems[size_t(_menuItemIndex)].Get();
    if (item->UpdateItem()) {
        if (SoundManager* sm = SoundManager::Existing(); sm && !_menuData.menuConfirmClip.empty())
            sm->PlayAndDestroy(_menuData.menuConfirmClip, 1.f);
        return;
    }
    // On an item that takes Left and Right, a stick held more sideways than
    // up or down is left to it. With nothing held sideways a press counts
    // even when it was let go within the frame (a quick tap on a slow frame).
    float m = item->ActsOnLeftRight() ? std::max(in->Left.Value(), in->Right.Value()) : 0.f;
    // With Left at 0.5, Up at 0.8 moves the selection and Up at 0.5 does not. A tie belongs to the
    // sideways direction, which matches the >= tests in PressedLeft and PressedRight.
    if (in->Up.WasPressed() && (m <= 0.f || in->Up.Value() > m)) {
        SelectItem(_menuItemIndex, -1);
        return;
    }
    if (in->Down.WasPressed() && (m <= 0.f || in->Down.Value() > m)) {
        SelectItem(_menuItemIndex, +1);
        return;
    }
    // Reached when the item made no use of Confirm, as a slider does; the press still starts the
    // delay.
    if (confirm) _lastBtnPress = Now();
}

void RegisterMenuWidgets() {
    UiMenuItem::Register();
    OneItemCarousel::Register();
    TextSnapOnMouseDown::Register();
}
