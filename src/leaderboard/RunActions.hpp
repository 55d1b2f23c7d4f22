#pragma once
// The actions a run log keeps, found in the sets that exist now: the
// player's (once its controller made it) and the general set.

#include <array>

#include "engine/input/InputAction.hpp"
#include "leaderboard/RunLog.hpp"

namespace leaderboard {

/// One entry per name of kLoggedActions; none where its set does not exist.
std::array<engine::InputAction*, kLoggedActions.size()> LiveLoggedActions();

/// The assists of the game's settings now.
RunAssists CurrentAssists();

}  // namespace leaderboard
