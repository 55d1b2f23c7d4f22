/*
 * Turns hand-made lists of splits into labels and table lines and compares them with exact texts.
 * Both tests build their splits with one helper, whose names begin with the level as recorded
 * names do. Neither needs a game or a server.
 */
#include <gtest/gtest.h>

#include "leaderboard/Splits.hpp"

namespace {

using leaderboard::RunSplit;

// Leaves the play time at its default; the table test sets it afterwards.
RunSplit Split(const char* name, RunSplit::Kind kind) {
    RunSplit s;
    s.name = name;
    s.kind = kind;
    return s;
}

}  // namespace

TEST(Splits, ALabelCountsTheCheckpointsOfItsLevelSinceTheLevelWasEntered) {
    constexpr auto R = RunSplit::Kind::Respawner;
    constexpr auto P = RunSplit::Kind::Portal;
    // A run through Level2 into Level3, then back to Level2 by the warp to
    // the entrance: the second visit counts its checkpoints afresh.
    const std::vector<RunSplit> run = {
        Split("Level2 respawner at 5.92", R), Split("Level2 respawner at 14.50", R), Split("Level2 portal", P),
        Split("Level3 respawner at 8.00", R), Split("Level3 portal", P),     Split("Level2 respawner at 5.92", R),
    };
    // The last split has the same name as the first but follows a Level3 split, so its count
    // starts at 1 again. Portals read "way out".
    const char* want[] = {
        "Level2 \u00b7 checkpoint 1", "Level2 \u00b7 checkpoint 2", "Level2 \u00b7 way out",
        "Level3 \u00b7 checkpoint 1", "Level3 \u00b7 way out",      "Level2 \u00b7 checkpoint 1",
    };
    for (size_t i = 0; i < run.size(); ++i) EXPECT_EQ(leaderboard::SplitLabel(run, i), want[i]) << "split " << i;
    EXPECT_EQ(leaderboard::SplitLabel(run, run.size()), "") << "past the end: nothing";
}

TEST(Splits, TheTableReadsTheLabelsAndTheDifferenceToTheBestRun) {
    std::vector<RunSplit> splits = {Split("Level2 respawner at 5.92", RunSplit::Kind::Respawner),
                                    Split("Level2 portal", RunSplit::Kind::Portal)};
    leaderboard::RunLog run, best;
    run.splits = splits;
    // These times are exact in binary, so no rounding blurs the differences: 1.5 - 1.75 gives
    // -0.250 and 4.0 - 3.5 gives +0.500.
    run.splits[0].playTime = 1.5f;
    run.splits[1].playTime = 4.0f;
    best.splits = splits;
    best.splits[0].playTime = 1.75f;
    best.splits[1].playTime = 3.5f;
    const std::vector<std::string> lines = leaderboard::SplitTable(run, &best);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Level2 \u00b7 checkpoint 1  0:01.500  -0.250");
    EXPECT_EQ(lines[1], "Level2 \u00b7 way out  0:04.000  +0.500");
}
