#pragma once
// Checkpoint splits: the play time at each quick respawner the character
// reaches and at each portal it takes, compared with the best run's time at
// the same point (the same checkpoint, the same time it was reached).

#include <optional>
#include <string>
#include <vector>

#include "leaderboard/RunLog.hpp"

namespace leaderboard {

/// `now` against the best run: the seconds it is behind (positive, red) or
/// ahead (negative, green); none when the best run never got there.
std::optional<float> SplitAgainst(const std::vector<RunSplit>& best, const std::vector<RunSplit>& run, size_t index);

/// The splits as a table for the credits: one line per split, its time, and
/// the difference to the best run ("Level2 portal  0:04.583  -0.250"); the
/// first line says when the run had assists changed.
std::vector<std::string> SplitTable(const RunLog& run, const RunLog* best);

/// What a player reads for a split: its level and the how-manieth checkpoint
/// of that level it was ("Level3 · checkpoint 2"), or the level's way out
/// ("Level3 · way out"). The stored name stays the key runs are matched by.
std::string SplitLabel(const std::vector<RunSplit>& run, size_t index);

/// "m:ss.mmm"
std::string SplitClock(float seconds);

}  // namespace leaderboard
