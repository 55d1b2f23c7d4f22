#pragma once
// Verifying a run log: the log is read (whole and unaltered), its version and
// content digest must be this game's, and the game plays it again headless
// from a new game, in a data folder of its own; the ending must come in the
// same frame with the same play time, deaths and DVDs as the log claims.

#include <iosfwd>
#include <string>

#include "engine/base/Result.hpp"
#include "leaderboard/RunLog.hpp"

struct GameOptions;

struct VerifiedRun {
    leaderboard::RunLog log;
    uint32_t framesPlayed = 0;
};

/// The verified log, or why it is refused. `contentDir` empty: the
/// game's content root as it is set now.
engine::Result<VerifiedRun> VerifyRunLog(const leaderboard::RunLog& log, const std::string& contentDir = {});
engine::Result<VerifiedRun> VerifyRunFile(const std::string& file, const std::string& contentDir = {});

/// `gloomvault --verify-run FILE`: one line on `out` when verified (status 0),
/// the reason on `err` otherwise (status 1).
int VerifyRunMain(const GameOptions& options, std::ostream& out, std::ostream& err);
