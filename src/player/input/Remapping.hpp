#pragma once
// Key and button remapping for both action sets (the general actions and the
// player's two buttons), kept in the settings store: one key per remapped
// action, "Bindings/<set>/<action name>", holding its bindings as
// "key Return;control Action1" (InputBinding's own text). An action without
// such a key keeps its default bindings. The sets take the stored bindings
// when they are built (ApplicationManager::SetupInput) and rebound
// (PlayerController::UpdatePlayerInputSetup), so a change holds from the
// next of those, and across restarts.
//
// The options screen places its rows over Actions(), BindingsOf(), Rebind(),
// ResetAll() and Conflicts(). Two actions on one key are allowed where the
// defaults already have it so (Return is Pause, Confirm and Any key at once);
// any other sharing is reported by Conflicts() as a warning, not refused.
// "Any key" reacts to everything by design and is left out of the warnings.

#include <string>
#include <vector>

#include "engine/base/Result.hpp"
#include "engine/input/InputAction.hpp"
#include "engine/store/SettingsStore.hpp"

class GeneralControlActions;
class PlayerControllerActions;

namespace Remapping {

enum class ActionSet { General, Player };

struct ActionRef {
    ActionSet set = ActionSet::General;
    std::string action;  ///< its action name ("Move Left", "Pause menu")
    bool operator==(const ActionRef&) const = default;
};

/// Every remappable action, the player's two first, then the general set's in order.
std::vector<ActionRef> Actions();
/// The store key of an action.
std::string StoreKey(const ActionRef& a);

/// The default bindings of an action (the player's with thumb control as stored).
std::vector<engine::InputBinding> Defaults(const ActionRef& a, bool thumbControl);
/// The bindings the action has with the store's remapping (its defaults without one).
std::vector<engine::InputBinding> BindingsOf(const engine::SettingsStore& store, const ActionRef& a, bool thumbControl);

/// Stores new bindings for an action and flushes. Refused (nothing stored):
/// an unknown action, no binding at all, a binding twice.
engine::Result<void> Rebind(engine::SettingsStore& store, const ActionRef& a,
                            const std::vector<engine::InputBinding>& bindings);
/// Every action back to its defaults.
void ResetAll(engine::SettingsStore& store);

/// A key or control on two actions that the defaults do not put together.
struct Conflict {
    engine::InputBinding binding;
    ActionRef first, second;
    /// "key L is on "Move Right" and "Cycle down""
    std::string ToString() const;
};
std::vector<Conflict> Conflicts(const engine::SettingsStore& store, bool thumbControl);

/// Text to bindings: "key Return;control Action1"; an error names the bad part.
engine::Result<std::vector<engine::InputBinding>> ParseBindings(std::string_view text);
std::string FormatBindings(const std::vector<engine::InputBinding>& bindings);

/// Puts the stored remapping onto a set that has its defaults; an unreadable
/// stored value is logged with its key and the defaults stay.
void ApplyStored(GeneralControlActions& set);
void ApplyStored(PlayerControllerActions& set);

}  // namespace Remapping
