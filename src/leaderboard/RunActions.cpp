/*
 * Gathers pointers to the input actions that exist at the moment, in a fixed order: the player's
 * two first, then eight from the general set. Either set may be absent, which leaves its slots
 * null.
 */
#include "leaderboard/RunActions.hpp"

#include "core/frame/ApplicationManager.hpp"
#include "player/PlayerController.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/input/PlayerControllerActions.hpp"

namespace leaderboard {

// A slot's index is also the action's bit in a run log's frame masks, so the order here must
// follow kLoggedActions.
std::array<engine::InputAction*, kLoggedActions.size()> LiveLoggedActions() {
    std::array<engine::InputAction*, kLoggedActions.size()> a{};
    if (PlayerController* p = PlayerController::Live())
        if (PlayerControllerActions* set = p->CharacterInputIfMade()) {
            a[0] = &set->Left;
            a[1] = &set->Right;
        }
    if (ApplicationManager* app = ApplicationManager::Existing())
        if (GeneralControlActions* g = app->Input()) {
            engine::InputAction* general[] = {&g->Left, &g->Right, &g->Pause,  &g->Up,
                                              &g->Down, &g->Confirm, &g->Cancel, &g->Any};
            for (size_t i = 0; i < 8; ++i) a[kPlayerActionCount + i] = general[i];
        }
    return a;
}

RunAssists CurrentAssists() { return RunAssists{}; }

}  // namespace leaderboard
