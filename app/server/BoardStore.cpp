/*
 * Keeps leaderboard runs in SQLite through one connection that the public methods share under a
 * mutex. Open creates the schema and hands out the store; AddRun writes a player and a run in one
 * transaction. Best and Rank read the same ordered query, so a place in one agrees with the
 * position in the other. Statements live inside a single call and are finalized before the mutex
 * is released, because they are declared after the lock.
 */
#include "BoardStore.hpp"

#include <sqlite3.h>

#include <ctime>
#include <memory>

namespace {

// Owns one prepared statement. A failed prepare leaves the handle null, which the bool test
// reports and sqlite3_finalize accepts. Don't copy it: both copies would finalize the same handle.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    explicit operator bool() const { return s != nullptr; }
};

std::string Text(sqlite3_stmt* s, int col) {
    const unsigned char* t = sqlite3_column_text(s, col);
    return t ? reinterpret_cast<const char*>(t) : "";
}

// The column numbers follow the SELECT list of kBestRuns, so a change to either must be made in
// both.
BoardRun ReadRun(sqlite3_stmt* s) {
    BoardRun r;
    r.id = sqlite3_column_int64(s, 0);
    r.player = Text(s, 1);
    r.name = Text(s, 2);
    r.milliseconds = sqlite3_column_int64(s, 3);
    r.deaths = sqlite3_column_int(s, 4);
    r.dvds = sqlite3_column_int(s, 5);
    r.assists = sqlite3_column_int(s, 6) != 0;
    r.splitsJson = Text(s, 7);
    r.submitted = sqlite3_column_int64(s, 8);
    return r;
}

// Each player's best run: the fastest, the earliest of equal times.
constexpr const char* kBestRuns =
    "SELECT r.id, r.player, p.name, r.ms, r.deaths, r.dvds, r.assists, r.splits, r.submitted FROM runs r "
    "JOIN players p ON p.key = r.player WHERE r.id = (SELECT r2.id FROM runs r2 WHERE r2.player = r.player "
    "ORDER BY r2.ms, r2.id LIMIT 1) ORDER BY r.ms, r.id";

}  // namespace

engine::Result<std::unique_ptr<BoardStore>> BoardStore::Open(const std::string& file) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : "cannot open";
        // SQLite can hand back a connection even when opening fails, so it is closed here; closing
        // null does nothing.
        sqlite3_close(db);
        return engine::Error{file, why};
    }
    // The store takes the connection before the setup runs, so the early return below closes it
    // through the destructor.
    std::unique_ptr<BoardStore> store(new BoardStore(db));
    // IF NOT EXISTS lets the setup run on an existing board at each start. The index holds player,
    // ms and id in the order the inner query of kBestRuns sorts by.
    const char* setup =
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA busy_timeout=5000;"
        "CREATE TABLE IF NOT EXISTS players (key TEXT PRIMARY KEY, name TEXT NOT NULL, created INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS runs (id INTEGER PRIMARY KEY AUTOINCREMENT, player TEXT NOT NULL REFERENCES "
        "players(key), ms INTEGER NOT NULL, deaths INTEGER NOT NULL, dvds INTEGER NOT NULL, assists INTEGER NOT NULL,"
        " splits TEXT NOT NULL, log BLOB NOT NULL, submitted INTEGER NOT NULL);"
        "CREATE INDEX IF NOT EXISTS runs_by_player ON runs(player, ms, id);";
    char* err = nullptr;
    if (sqlite3_exec(db, setup, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string why = err ? err : "cannot set up the board";
        sqlite3_free(err);
        return engine::Error{file, why};
    }
    return store;
}

BoardStore::~BoardStore() { sqlite3_close(_db); }

// The caller must have verified the run already; nothing is checked here. A zero submitted time
// means now.
engine::Result<int64_t> BoardStore::AddRun(const BoardRun& run, const std::string& log) {
    std::lock_guard lock(_mutex);
    const int64_t now = run.submitted ? run.submitted : static_cast<int64_t>(std::time(nullptr));
    sqlite3_exec(_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    // Reads the error text before the rollback, since ROLLBACK sets the connection's error message
    // anew.
    auto fail = [&]() -> engine::Result<int64_t> {
        std::string why = sqlite3_errmsg(_db);
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
        return engine::Error{"board", why};
    };
    {
        // A known key keeps its created time but takes the newest name, so older runs of that
        // player show the new name too.
        Statement p(_db, "INSERT INTO players(key, name, created) VALUES(?, ?, ?) ON CONFLICT(key) DO UPDATE SET "
                         "name = excluded.name");
        if (!p) return fail();
        sqlite3_bind_text(p.s, 1, run.player.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(p.s, 2, run.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(p.s, 3, now);
        if (sqlite3_step(p.s) != SQLITE_DONE) return fail();
    }
    Statement r(_db, "INSERT INTO runs(player, ms, deaths, dvds, assists, splits, log, submitted) VALUES(?,?,?,?,?,?,?,?)");
    if (!r) return fail();
    sqlite3_bind_text(r.s, 1, run.player.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(r.s, 2, run.milliseconds);
    sqlite3_bind_int(r.s, 3, run.deaths);
    sqlite3_bind_int(r.s, 4, run.dvds);
    sqlite3_bind_int(r.s, 5, run.assists ? 1 : 0);
    sqlite3_bind_text(r.s, 6, run.splitsJson.c_str(), -1, SQLITE_TRANSIENT);
    // The log is bytes that may contain zeros, so its length is passed explicitly instead of -1.
    sqlite3_bind_blob(r.s, 7, log.data(), static_cast<int>(log.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(r.s, 8, now);
    if (sqlite3_step(r.s) != SQLITE_DONE) return fail();
    // Belongs to the insert just made because the mutex keeps other inserts off this connection.
    const int64_t id = sqlite3_last_insert_rowid(_db);
    if (sqlite3_exec(_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) return fail();
    return id;
}

std::vector<BoardRun> BoardStore::Best(int limit) const {
    std::lock_guard lock(_mutex);
    std::vector<BoardRun> out;
    // The joined string is a temporary, alive until the constructor has prepared the statement,
    // which is long enough.
    Statement s(_db, (std::string(kBestRuns) + " LIMIT ?").c_str());
    if (!s) return out;
    sqlite3_bind_int(s.s, 1, limit);
    while (sqlite3_step(s.s) == SQLITE_ROW) out.push_back(ReadRun(s.s));
    return out;
}

// Walks the board from the top and counts rows until the key matches. With best times of 70000,
// 80000 and 90000 ms, the player with 80000 gets place 2. Equal times get separate places, the
// lower run id first.
std::optional<std::pair<int, BoardRun>> BoardStore::Rank(const std::string& player) const {
    std::lock_guard lock(_mutex);
    Statement s(_db, kBestRuns);
    if (!s) return std::nullopt;
    int place = 0;
    while (sqlite3_step(s.s) == SQLITE_ROW) {
        ++place;
        if (Text(s.s, 1) == player) return std::make_pair(place, ReadRun(s.s));
    }
    return std::nullopt;
}

// Counts keys that have runs, not rows of the players table.
int BoardStore::Players() const {
    std::lock_guard lock(_mutex);
    Statement s(_db, "SELECT COUNT(DISTINCT player) FROM runs");
    return s && sqlite3_step(s.s) == SQLITE_ROW ? sqlite3_column_int(s.s, 0) : 0;
}

std::optional<std::string> BoardStore::Log(int64_t id) const {
    std::lock_guard lock(_mutex);
    Statement s(_db, "SELECT log FROM runs WHERE id = ?");
    if (!s) return std::nullopt;
    sqlite3_bind_int64(s.s, 1, id);
    if (sqlite3_step(s.s) != SQLITE_ROW) return std::nullopt;
    // The blob pointer dies with the statement, so the bytes are copied into the result.
    const void* b = sqlite3_column_blob(s.s, 0);
    return std::string(static_cast<const char*>(b), static_cast<size_t>(sqlite3_column_bytes(s.s, 0)));
}
