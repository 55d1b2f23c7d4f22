/*
 * Turns the recorded splits of a run into text and into differences against a best run. SplitTable
 * goes through the splits and builds each line from SplitLabel, SplitClock and, if there is a best
 * run, SplitAgainst. The functions hold no state; labels and differences depend on the order of
 * the splits, since repeated visits are told apart by counting.
 */
#include "leaderboard/Splits.hpp"

#include <cstdio>

namespace leaderboard {

std::optional<float> SplitAgainst(const std::vector<RunSplit>& best, const std::vector<RunSplit>& run, size_t index) {
    if (index >= run.size()) return std::nullopt;
    const RunSplit& s = run[index];
    // The how-manieth time this run reached that checkpoint.
    size_t occurrence = 0;
    for (size_t i = 0; i < index; ++i) occurrence += run[i].name == s.name;
    // The count drops only on a matching name, because && stops early. For a second visit it
    // starts at 1, the first match lowers it to 0 and the second match is the one compared.
    for (const RunSplit& b : best)
        if (b.name == s.name && occurrence-- == 0) return s.playTime - b.playTime;
    return std::nullopt;
}

std::string SplitLabel(const std::vector<RunSplit>& run, size_t index) {
    if (index >= run.size()) return {};
    const RunSplit& s = run[index];
    const std::string level = s.name.substr(0, s.name.find(' '));
    if (s.kind == RunSplit::Kind::Portal) return level + " \u00b7 way out";
    // Checkpoints are counted from the level's latest entry.
    int n = 0;
    for (size_t i = 0; i <= index; ++i) {
        const RunSplit& o = run[i];
        if (o.name.compare(0, o.name.find(' '), level) != 0) continue;
        // A portal of the same level restarts the count: checkpoint, checkpoint, portal,
        // checkpoint labels the last one as checkpoint 1.
        if (o.kind == RunSplit::Kind::Portal) n = 0;
        else ++n;
    }
    return level + " \u00b7 checkpoint " + std::to_string(n);
}

std::string SplitClock(float seconds) {
    // Cut to whole milliseconds first, so the parts cannot disagree through rounding: 64.5 seconds
    // is 64500 ms and prints as 1:04.500.
    const long long ms = static_cast<long long>(static_cast<double>(seconds) * 1000.0);
    char b[32];
    std::snprintf(b, sizeof(b), "%lld:%02lld.%03lld", ms / 60000, ms / 1000 % 60, ms % 1000);
    return b;
}

std::vector<std::string> SplitTable(const RunLog& run, const RunLog* best) {
    std::vector<std::string> lines;
    if (run.assists.Changed()) lines.push_back("Assists changed in this run");
    for (size_t i = 0; i < run.splits.size(); ++i) {
        std::string line = SplitLabel(run.splits, i) + "  " + SplitClock(run.splits[i].playTime);
        if (best)
            if (std::optional<float> d = SplitAgainst(best->splits, run.splits, i)) {
                char b[32];
                std::snprintf(b, sizeof(b), "  %+.3f", static_cast<double>(*d));
                line += b;
            }
        lines.push_back(line);
    }
    return lines;
}

}  // namespace leaderboard
