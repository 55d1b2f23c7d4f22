#pragma once
// The leaderboard's board: one SQLite file in WAL mode, written with full
// synchronisation, so a server killed at any moment keeps every run it had
// answered as verified. Only verified runs are ever stored.
//
// Tables: players (key, name, first seen) and runs (player, milliseconds,
// play time, deaths, DVDs, whether assists were changed, splits as JSON, the
// verified log, when). The board lists each player's best run.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Result.hpp"

struct sqlite3;

struct BoardRun {
    int64_t id = 0;
    std::string player;  ///< the player's key
    std::string name;
    int64_t milliseconds = 0;
    int32_t deaths = 0;
    int32_t dvds = 0;
    bool assists = false;
    std::string splitsJson = "[]";
    int64_t submitted = 0;  ///< Unix seconds
};

class BoardStore {
public:
    static engine::Result<std::unique_ptr<BoardStore>> Open(const std::string& file);
    ~BoardStore();

    /// Stores a verified run (and its player on first sight); answers its id.
    engine::Result<int64_t> AddRun(const BoardRun& run, const std::string& log);
    /// Each player's best run, fastest first (ties: the earlier run first).
    std::vector<BoardRun> Best(int limit) const;
    /// The player's place on the board (from 1) and best run; none without a run.
    std::optional<std::pair<int, BoardRun>> Rank(const std::string& player) const;
    int Players() const;
    /// The stored log of a run.
    std::optional<std::string> Log(int64_t id) const;

private:
    explicit BoardStore(sqlite3* db) : _db(db) {}
    sqlite3* _db;
    mutable std::mutex _mutex;
};
