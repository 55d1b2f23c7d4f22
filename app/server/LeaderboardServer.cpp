/*
 * Serves the leaderboard over HTTP and takes in new runs. A posted log is checked against its
 * headers and the server's version and content, recorded as a pending submission, and queued for
 * the verifier pool. The pool's callback, Verified, stores a good run in the board and settles the
 * submission, whose state the client polls by id. Submissions and request times live in memory
 * under one mutex; verified runs live in the board. Create must succeed before Start or Run, and
 * Stop ends the listening.
 */
#include "LeaderboardServer.hpp"

#include <httplib.h>

#include <cstdio>
#include <ctime>
#include <nlohmann/json.hpp>

#include "leaderboard/ContentHash.hpp"
#include "leaderboard/RunLog.hpp"

namespace {

using Json = nlohmann::json;

void Answer(httplib::Response& res, int status, Json body) {
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

// Refusals share one JSON shape, the same status and reason fields that a failed submission shows
// when polled.
void Refuse(httplib::Response& res, int status, const std::string& reason) {
    Answer(res, status, Json{{"status", "refused"}, {"reason", reason}});
}

// Upper-case digits are refused, so one key has one spelling. The rank route's pattern accepts the
// same form and must change along with this.
bool IsKey(const std::string& k) {
    if (k.size() < 32 || k.size() > 64) return false;
    for (char c : k)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// An empty name passes, and DisplayName fills it in later. The cast is needed because isalnum is
// undefined for negative char values.
bool IsName(const std::string& n) {
    if (n.size() > 24) return false;
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '-' || c == '_' || c == '.')) return false;
    return true;
}

// Single quotes pass through unchanged, so the result belongs in element text, as in BoardPage,
// and not in a single-quoted attribute.
std::string Escape(const std::string& s) {
    std::string o;
    for (char c : s) {
        switch (c) {
            case '<': o += "&lt;"; break;
            case '>': o += "&gt;"; break;
            case '&': o += "&amp;"; break;
            case '"': o += "&quot;"; break;
            default: o += c;
        }
    }
    return o;
}

// Minutes are not carried into hours: 83456 ms gives 1:23.456 and 3725007 ms gives 62:05.007.
std::string Clock(int64_t ms) {
    char b[32];
    std::snprintf(b, sizeof(b), "%lld:%02lld.%03lld", static_cast<long long>(ms / 60000),
                  static_cast<long long>(ms / 1000 % 60), static_cast<long long>(ms % 1000));
    return b;
}

// Nameless players are told apart by the first six digits of their key, so that much of the key
// appears publicly.
std::string DisplayName(const BoardRun& r) { return r.name.empty() ? "player " + r.player.substr(0, 6) : r.name; }

// The place comes from the caller because a run doesn't know its rank. Splits are stored as text
// and parsed here so that they nest as JSON instead of appearing as a quoted string. The log path
// must match the /runs/ route.
Json RunJson(const BoardRun& r, int place) {
    return Json{{"rank", place},          {"run", r.id},           {"name", DisplayName(r)},
                {"milliseconds", r.milliseconds}, {"deaths", r.deaths}, {"dvds", r.dvds},
                {"assists", r.assists},    {"splits", Json::parse(r.splitsJson, nullptr, false)},
                {"submitted", r.submitted}, {"log", "/runs/" + std::to_string(r.id) + ".gvrun"}};
}

// Split times turn from seconds into whole milliseconds, dropping any fraction: 12.25 becomes
// 12250. RunJson and BoardPage read this text back, and BoardPage looks up the name and
// milliseconds fields.
std::string SplitsJson(const leaderboard::RunLog& log) {
    Json a = Json::array();
    for (const auto& s : log.splits)
        a.push_back({{"name", s.name},
                     {"kind", s.kind == leaderboard::RunSplit::Kind::Portal ? "portal" : "respawner"},
                     {"milliseconds", static_cast<long long>(static_cast<double>(s.playTime) * 1000.0)}});
    return a.dump();
}

// Numbers the rows by position, so the runs must arrive in board order starting from first place.
std::string BoardPage(const std::vector<BoardRun>& runs) {
    std::string rows;
    int place = 0;
    for (const BoardRun& r : runs) {
        ++place;
        std::string splits;
        Json s = Json::parse(r.splitsJson, nullptr, false);
        // Text that doesn't parse gives a discarded value, which is not an array, so it shows as
        // none just like an empty list.
        if (s.is_array() && !s.empty()) {
            splits = "<details><summary>" + std::to_string(s.size()) + " splits</summary><ol>";
            for (const Json& e : s)
                splits += "<li>" + Escape(e.value("name", std::string())) + " <b>" +
                          Clock(e.value("milliseconds", int64_t{0})) + "</b></li>";
            splits += "</ol></details>";
        } else {
            splits = "<span class=none>none</span>";
        }
        rows += "<tr class=run><td class=rank>" + std::to_string(place) + "</td><td class=name>" +
                Escape(DisplayName(r)) + (r.assists ? " <span class=assist title='assists changed'>assists</span>" : "") +
                "</td><td class=time>" + Clock(r.milliseconds) + "</td><td class=small>" + std::to_string(r.deaths) +
                " deaths, " + std::to_string(r.dvds) + " DVDs</td><td class=splits>" + splits +
                "</td><td><a class=log href='/runs/" + std::to_string(r.id) + ".gvrun' download>log</a></td></tr>\n";
    }
    // The colspan matches the six columns of the table head.
    if (runs.empty()) rows = "<tr><td colspan=6 class=none>No verified runs yet.</td></tr>";
    return R"(<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>Gloomvault - best times</title>
<style>
body { margin: 0; font: 16px/1.4 system-ui, sans-serif; background: #14121c; color: #e8e4f4; }
main { max-width: 52rem; margin: 0 auto; padding: 1rem; }
h1 { font-size: 1.6rem; margin: .5rem 0 1rem; color: #d8ccff; }
p.note { color: #a9a2bd; font-size: .9rem; }
table { width: 100%; border-collapse: collapse; }
th, td { text-align: left; padding: .5rem .4rem; border-bottom: 1px solid #2c2840; vertical-align: top; }
th { color: #a9a2bd; font-weight: 600; font-size: .85rem; }
td.rank { width: 2rem; color: #a9a2bd; }
td.time { font-variant-numeric: tabular-nums; font-weight: 700; white-space: nowrap; }
.assist { font-size: .75rem; background: #5a3d7a; border-radius: .3rem; padding: 0 .3rem; }
.none, .small { color: #8c859f; font-size: .85rem; }
a { color: #9fd0ff; }
details ol { margin: .3rem 0; padding-left: 1.2rem; font-size: .85rem; }
@media (max-width: 36rem) {
  thead { display: none; }
  tr.run { display: grid; grid-template-columns: 2rem 1fr auto; padding: .4rem 0; border-bottom: 1px solid #2c2840; }
  tr.run td { border: 0; padding: .15rem .3rem; }
  tr.run td.small, tr.run td.splits { grid-column: 2 / 4; }
  tr.run td:last-child { grid-column: 2 / 4; }
}
</style></head><body><main>
<h1>Gloomvault: best times</h1>
<p class="note">Every time here was played again by the server from its input log before it was listed.</p>
<table id="board"><thead><tr><th>#</th><th>Player</th><th>Time</th><th>Run</th><th>Splits</th><th>Log</th></tr></thead>
<tbody>
)" + rows + R"(</tbody></table>
</main></body></html>
)";
}

}  // namespace

// Builds the parts in order of need: the board before the pool, whose callback writes to it, and
// the HTTP server before Routes, which dereferences it. A failure on the way destroys the
// half-built server, which Stop allows for.
engine::Result<std::unique_ptr<LeaderboardServer>> LeaderboardServer::Create(Config config) {
    std::unique_ptr<LeaderboardServer> s(new LeaderboardServer(std::move(config)));
    auto board = BoardStore::Open(s->_config.dbFile);
    if (!board) return std::move(board).error();
    s->_board = std::move(*board);
    auto hash = leaderboard::ContentHash(s->_config.verifier.contentDir);
    if (!hash) return std::move(hash).error().Within("the server's content");
    s->_contentHash = *hash;
    // The callback holds a plain pointer to the server. That address stays the same when the
    // unique_ptr is moved to the caller, but the pool must not outlive the server.
    s->_pool = std::make_unique<VerifierPool>(s->_config.verifier, [raw = s.get()](const VerifyJob& j, const VerifyResult& r) {
        raw->Verified(j, r);
    });
    s->_http = std::make_unique<httplib::Server>();
    s->Routes();
    return s;
}

LeaderboardServer::LeaderboardServer(Config config) : _config(std::move(config)) {}

// Requests stop first, so no handler can enqueue into a pool that is going away. The pool is then
// destroyed while the board and the submissions its callback uses still exist.
LeaderboardServer::~LeaderboardServer() {
    Stop();
    _pool.reset();
}

size_t LeaderboardServer::Pending() const {
    std::lock_guard lock(_mutex);
    size_t n = 0;
    for (const auto& [id, s] : _submissions) n += s.state == Submission::State::Pending;
    return n;
}

void LeaderboardServer::Routes() {
    httplib::Server& http = *_http;
    http.set_payload_max_length(_config.maxBodyBytes);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    // The library's own refusals (a body over the limit, an unknown path) say why too.
    http.set_error_handler([this](const httplib::Request&, httplib::Response& res) {
        // The handler also runs for the routes' own refusals. Those already carry a JSON body,
        // which must not be replaced by a general reason.
        if (!res.body.empty()) return;
        const int status = res.status;
        if (status == 413)
            Refuse(res, 413, "the body is larger than " + std::to_string(_config.maxBodyBytes) + " bytes");
        else if (status == 404)
            Refuse(res, 404, "no such page");
        else
            Refuse(res, status, "the request was refused (HTTP " + std::to_string(status) + ")");
    });

    // Checks run from cheap to costly: headers and rate limits before the log is decoded.
    // Malformed input gets 400, a well-formed log that doesn't fit this server 422, and the limits
    // 413, 429 or 503. Acceptance is 202, since the replay happens later.
    http.Post("/api/runs", [this](const httplib::Request& req, httplib::Response& res) {
        if (req.body.size() > _config.maxBodyBytes)
            return Refuse(res, 413, "the body is larger than " + std::to_string(_config.maxBodyBytes) + " bytes");
        const std::string key = req.get_header_value("X-Player-Key");
        if (key.empty()) return Refuse(res, 400, "no player key (X-Player-Key)");
        // Checked before the rate limit so that malformed keys never create an entry in _recent.
        if (!IsKey(key)) return Refuse(res, 400, "the player key is not 32 to 64 lower-case hexadecimal digits");
        const std::string name = req.get_header_value("X-Player-Name");
        if (!IsName(name))
            return Refuse(res, 400, "the player name is longer than 24 characters or has characters other than "
                                    "letters, digits, spaces and - _ .");
        const auto now = std::chrono::steady_clock::now();
        {
            // Every request of a key counts against its rate, refused or not.
            std::lock_guard lock(_mutex);
            // Times are appended in order, so the expired ones are at the front. The first request
            // of a key creates its empty queue.
            auto& recent = _recent[key];
            while (!recent.empty() && now - recent.front() > std::chrono::minutes(1)) recent.pop_front();
            // A request refused here is not recorded, so waiting always frees the key. With a
            // limit of 3 and requests at 0, 20 and 50 seconds, one at 55 is refused, while one at
            // 61 passes because the first has expired.
            if (static_cast<int>(recent.size()) >= _config.maxPerKeyPerMinute)
                return Refuse(res, 429, "too many submissions from this key: at most " +
                                            std::to_string(_config.maxPerKeyPerMinute) + " a minute");
            recent.push_back(now);
            int pending = 0;
            // Counts what this key still has waiting, so one player can't fill the queue alone
            // while the per-key limit is below its size.
            for (const auto& [id, s] : _submissions) pending += s.key == key && s.state == Submission::State::Pending;
            if (pending >= _config.maxPendingPerKey)
                return Refuse(res, 429, "this key has " + std::to_string(pending) + " submissions still being verified");
        }
        const std::string msText = req.get_header_value("X-Play-Time-Ms");
        char* end = nullptr;
        const long long ms = std::strtoll(msText.c_str(), &end, 10);
        // The end pointer catches trailing characters, such as 12x. Empty text needs its own test
        // because strtoll leaves the pointer at the terminator there too.
        if (msText.empty() || *end != '\0' || ms < 0)
            return Refuse(res, 400, "X-Play-Time-Ms is not a whole number of milliseconds");
        auto log = leaderboard::RunLog::Decode(req.body);
        if (!log) return Refuse(res, 400, log.error().ToString());
        // A replay is meaningful only with the same game version and content, so a mismatch is
        // refused before it takes up a verifier.
        if (log->version != leaderboard::GameVersion())
            return Refuse(res, 422, "the log was made with version " + log->version + " of the game; the server plays "
                                    "version " + leaderboard::GameVersion());
        if (log->contentHash != _contentHash)
            return Refuse(res, 422, "the log was made on other content than the server's");
        if (log->ending != leaderboard::RunEnding::MainGame) return Refuse(res, 422, "the log claims no ending");
        // The claimed time must equal the log's exactly. Deaths, DVDs, assists and splits are
        // taken from the log and never from headers.
        if (log->Milliseconds() != ms)
            return Refuse(res, 422, "the time " + std::to_string(ms) + " ms is not the time of its log (" +
                                        std::to_string(log->Milliseconds()) + " ms)");
        int64_t id = 0;
        {
            // The submission is recorded before the job is queued, because a worker may finish
            // before Enqueue returns and Verified drops results whose id it can't find. The lock
            // ends with this block, as Verified takes the same mutex.
            std::lock_guard lock(_mutex);
            id = _nextSubmission++;
            Submission s;
            s.key = key;
            s.name = name;
            s.milliseconds = ms;
            s.deaths = log->deaths;
            s.dvds = log->dvds;
            s.assists = log->assists.Changed();
            s.splitsJson = SplitsJson(*log);
            _submissions[id] = std::move(s);
        }
        if (!_pool->Enqueue(VerifyJob{id, req.body}, _config.maxQueued)) {
            std::lock_guard lock(_mutex);
            // Without a queued job nothing would ever settle this entry, and it would count
            // against the key's pending limit for good.
            _submissions.erase(id);
            return Refuse(res, 503, "the verification queue is full; try again later");
        }
        Answer(res, 202, Json{{"submission", id}, {"status", "pending"}});
    });

    // Takes the submission id from the 202 answer. The lock is held to the end because the
    // reference points into the map and Verified may change the entry.
    http.Get(R"(/api/runs/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
        const int64_t id = std::stoll(req.matches[1]);
        std::lock_guard lock(_mutex);
        auto it = _submissions.find(id);
        if (it == _submissions.end()) return Refuse(res, 404, "no submission " + std::to_string(id));
        const Submission& s = it->second;
        Json j{{"submission", id}, {"milliseconds", s.milliseconds}};
        switch (s.state) {
            case Submission::State::Pending: j["status"] = "pending"; break;
            case Submission::State::Verified:
                j["status"] = "verified";
                // This is the board's run id, numbered separately from submissions; it is the one
                // the log download expects.
                j["run"] = s.runId;
                break;
            case Submission::State::Refused:
                j["status"] = "refused";
                j["reason"] = s.reason;
                break;
        }
        Answer(res, 200, j);
    });

    http.Get("/api/board", [this](const httplib::Request& req, httplib::Response& res) {
        int limit = 100;
        // Text that isn't a number reads as 0 and becomes 1, while 5000 becomes 1000. The lower
        // bound also keeps negative values from SQLite, where a negative LIMIT means no limit.
        if (req.has_param("limit")) limit = std::clamp(std::atoi(req.get_param_value("limit").c_str()), 1, 1000);
        Json a = Json::array();
        int place = 0;
        for (const BoardRun& r : _board->Best(limit)) a.push_back(RunJson(r, ++place));
        // The player count covers the whole board, so it can be larger than the number of runs
        // listed.
        Answer(res, 200, Json{{"runs", a}, {"players", _board->Players()}});
    });

    // A key of another form matches no route and gets the general 404, not the message about a
    // missing run.
    http.Get(R"(/api/rank/([0-9a-f]{32,64}))", [this](const httplib::Request& req, httplib::Response& res) {
        auto rank = _board->Rank(req.matches[1]);
        if (!rank) return Refuse(res, 404, "this key has no verified run");
        Json j = RunJson(rank->second, rank->first);
        j["players"] = _board->Players();
        Answer(res, 200, j);
    });

    http.Get(R"(/runs/(\d+)\.gvrun)", [this](const httplib::Request& req, httplib::Response& res) {
        auto log = _board->Log(std::stoll(req.matches[1]));
        if (!log) return Refuse(res, 404, "no such run");
        // The pattern admits digits alone, so the id can go into the quoted file name without
        // escaping.
        res.set_header("Content-Disposition", "attachment; filename=\"gloomvault-run-" + req.matches[1].str() + ".gvrun\"");
        res.set_content(*log, "application/octet-stream");
    });

    http.Get("/", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(BoardPage(_board->Best(100)), "text/html; charset=utf-8");
    });
}

// Called by the pool with the outcome of one job. It copies the submission under the lock and
// writes to the board without it, so a slow disk write doesn't hold up requests that need the
// mutex.
void LeaderboardServer::Verified(const VerifyJob& job, const VerifyResult& r) {
    Submission s;
    {
        std::lock_guard lock(_mutex);
        auto it = _submissions.find(job.submission);
        if (it == _submissions.end()) return;
        s = it->second;
    }
    if (r.verified) {
        BoardRun run;
        run.player = s.key;
        run.name = s.name;
        run.milliseconds = s.milliseconds;
        run.deaths = s.deaths;
        run.dvds = s.dvds;
        run.assists = s.assists;
        run.splitsJson = s.splitsJson;
        // The submitted time is left at zero, so the board stamps the run with the time of
        // storing, not of posting.
        auto id = _board->AddRun(run, job.log);
        std::lock_guard lock(_mutex);
        Submission& live = _submissions[job.submission];
        // The state turns to verified after the board has committed, so a client that sees it can
        // fetch the run at once. A storage failure ends as refused, with the board's error as the
        // reason.
        if (id) {
            live.state = Submission::State::Verified;
            live.runId = *id;
        } else {
            live.state = Submission::State::Refused;
            live.reason = "the board could not store the run: " + id.error().ToString();
        }
        return;
    }
    std::lock_guard lock(_mutex);
    Submission& live = _submissions[job.submission];
    live.state = Submission::State::Refused;
    live.reason = r.reason;
}

// Binding is separate from listening so that a port in use is reported to the caller directly.
// Port 0 lets the system pick a free one, and _port then holds the actual number.
engine::Result<void> LeaderboardServer::Bind() {
    if (_config.port == 0) {
        _port = _http->bind_to_any_port(_config.host);
        if (_port <= 0) return engine::Error{_config.host, "cannot listen on any port"};
    } else {
        if (!_http->bind_to_port(_config.host, _config.port))
            return engine::Error{_config.host + ":" + std::to_string(_config.port), "cannot listen there"};
        _port = _config.port;
    }
    return {};
}

// Returns once the port is bound and serves from a background thread, which Stop must join.
engine::Result<void> LeaderboardServer::Start() {
    if (auto e = Bind(); !e) return e;
    _thread = std::thread([this] { _http->listen_after_bind(); });
    return {};
}

// Serves on the calling thread and blocks until Stop is called from elsewhere or listening fails.
engine::Result<void> LeaderboardServer::Run() {
    if (auto e = Bind(); !e) return e;
    if (!_http->listen_after_bind()) return engine::Error{"server", "stopped listening"};
    return {};
}

// May be called repeatedly, since a joined thread is no longer joinable. The null test covers a
// server whose Create failed before the HTTP part existed.
void LeaderboardServer::Stop() {
    if (_http) _http->stop();
    if (_thread.joinable()) _thread.join();
}
