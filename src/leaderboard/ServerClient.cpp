/*
 * Keeps finished runs as files in the pending folder and delivers them over HTTP. Submit writes
 * the file, raises _due and wakes the thread made by StartBackground, which calls SendPending;
 * that lists the files through Kept, gets the key from PlayerKey and passes each file to SendOne.
 * SendOne posts the run, stores the server's id beside it and polls for the verdict, and a run
 * without one stays on disk for a later round. _mutex is held only for moments around the _stop
 * and _due flags, whereas _sending is held for a whole round, so Submit never waits for the
 * network.
 */
#include "leaderboard/ServerClient.hpp"

#include <httplib.h>

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>

#include "engine/log/Log.hpp"
#include "leaderboard/RunRecorder.hpp"

namespace leaderboard {

namespace {

// A file that is missing or cannot be opened reads as an empty string; PlayerKey and SendOne rely
// on that to mean "no key yet" and "not submitted yet".
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool IsKey(const std::string& k) {
    if (k.size() != 64) return false;
    for (char c : k)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// "pending" or "verified" / "refused" and the reason, from the server's JSON
// answer (the few fields it has, read without a JSON library).
std::string Field(const std::string& body, const std::string& name) {
    // The colon is part of the search text, so the value must follow it without a space: in
    // {"status":"refused"} the position lands on the opening quote and the result is refused.
    const std::string key = "\"" + name + "\":";
    size_t at = body.find(key);
    if (at == std::string::npos) return "";
    at += key.size();
    if (at < body.size() && body[at] == '"') {
        std::string out;
        for (size_t i = at + 1; i < body.size() && body[i] != '"'; ++i) {
            // The backslash is dropped and the next character taken as it is, so an escaped quote
            // does not end the value.
            if (body[i] == '\\' && i + 1 < body.size()) ++i;
            out += body[i];
        }
        return out;
    }
    // Unquoted values run to the next comma or brace: {"n":3} gives 3.
    size_t end = body.find_first_of(",}", at);
    return body.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

void Note(const std::string& line) { engine::Log::Info("ServerClient - [DEBUG] - " + line); }

}  // namespace

engine::Result<std::string> PlayerKey(const std::filesystem::path& dataDir) {
    const std::filesystem::path file = dataDir / "player.key";
    std::string key = ReadAll(file);
    while (!key.empty() && (key.back() == '\n' || key.back() == '\r')) key.pop_back();
    if (IsKey(key)) return key;
    // Only a file that exists but fails IsKey deserves the warning; on first use there is simply
    // none.
    if (std::filesystem::exists(file))
        engine::Log::Warning("ServerClient - [WARNING] - " + file.string() + " holds no key; a new one is made");
    std::random_device rd;
    static const char* digits = "0123456789abcdef";
    key.clear();
    for (int i = 0; i < 32; ++i) {
        // One random byte gives two digits, high half first: 0xa7 becomes "a7", and 32 rounds give
        // the 64 characters IsKey demands.
        const unsigned b = rd() & 0xff;
        key += digits[b >> 4];
        key += digits[b & 15];
    }
    // The key is handed out only once it is stored; otherwise the next start would make another
    // one and the server would see a different player.
    if (auto w = WriteFileAtomically(file, key + "\n"); !w) return std::move(w).error();
    return key;
}

ServerClient::ServerClient(Config config) : _config(std::move(config)) {}

ServerClient::~ServerClient() {
    {
        // Set under the lock so that the sender cannot test the flag, miss the notification and
        // then sleep on.
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_thread.joinable()) _thread.join();
}

bool ServerClient::Stopping() {
    std::lock_guard lock(_mutex);
    return _stop;
}

engine::Result<void> ServerClient::Submit(const RunLog& log) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    const std::string name = std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(now).count()) + "-" +
                             std::to_string(log.Milliseconds()) + ".gvrun";
    // The file comes before the flag: a woken sender must find it in the folder, and a failed
    // write returns without waking anyone.
    if (auto w = WriteFileAtomically(_config.dataDir / kPendingDir / name, log.Encode()); !w) return w;
    {
        std::lock_guard lock(_mutex);
        _due = true;
    }
    _wake.notify_all();
    return {};
}

std::vector<std::filesystem::path> ServerClient::Kept() const {
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // A missing folder sets the error code and gives an empty list. The ".submission" files beside
    // the runs are left out by their extension.
    for (auto it = std::filesystem::directory_iterator(_config.dataDir / kPendingDir, ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ".gvrun") files.push_back(it->path());
    // Names begin with the milliseconds of the time of submission, so sorting by name puts the
    // oldest run first.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<ServerClient::Sent> ServerClient::SendPending() {
    // Held for the whole round, so a direct call and the background thread cannot post the same
    // file twice.
    std::lock_guard round(_sending);
    std::vector<Sent> out;
    const std::vector<std::filesystem::path> files = Kept();
    if (files.empty()) return out;
    auto key = PlayerKey(_config.dataDir);
    if (!key) {
        engine::Log::Error("ServerClient - [ERROR] - " + key.error().ToString());
        return out;
    }
    for (const auto& f : files) {
        if (Stopping()) break;
        out.push_back(SendOne(f, *key));
    }
    return out;
}

ServerClient::Sent ServerClient::SendOne(const std::filesystem::path& file, const std::string& key) {
    Sent s;
    s.file = file.filename().string();
    const std::filesystem::path idFile = file.string() + ".submission";
    // Errors are ignored because the id file need not exist, for example when the run is refused
    // at once.
    auto forget = [&] {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        std::filesystem::remove(idFile, ec);
    };
    const std::string bytes = ReadAll(file);
    auto log = RunLog::Decode(bytes);
    if (!log) {
        // A kept file that no longer reads is no run of the player's.
        engine::Log::Error("ServerClient - [ERROR] - " + file.string() + ": " + log.error().ToString() + "; dropped");
        s.state = Sent::State::Refused;
        s.reason = log.error().ToString();
        forget();
        return s;
    }
    httplib::Client http(_config.url);
    http.set_connection_timeout(2, 0);
    http.set_read_timeout(10, 0);
    http.set_write_timeout(10, 0);
    // A submission the server took before: ask after it instead of sending it again.
    std::string id = ReadAll(idFile);
    if (id.empty()) {
        httplib::Headers h = {{"X-Player-Key", key}, {"X-Play-Time-Ms", std::to_string(log->Milliseconds())}};
        if (!_config.playerName.empty()) h.emplace("X-Player-Name", _config.playerName);
        auto res = http.Post("/api/runs", h, bytes, "application/octet-stream");
        if (!res) {
            s.reason = "the server cannot be reached (" + httplib::to_string(res.error()) + ")";
            return s;
        }
        // These answers are temporary: the state stays Kept and both files stay. Any other status
        // except 202 is final and drops the run.
        if (res->status == 429 || res->status >= 500) {
            s.reason = "the server is busy (" + std::to_string(res->status) + "): " + Field(res->body, "reason");
            return s;
        }
        if (res->status != 202) {
            s.state = Sent::State::Refused;
            s.reason = Field(res->body, "reason");
            engine::Log::Warning("ServerClient - [WARNING] - the server refused " + s.file + ": " + s.reason);
            forget();
            return s;
        }
        id = Field(res->body, "submission");
        // Written before the polling starts, so that a round cut short by the time limit or by
        // quitting is resumed with a query rather than a second post.
        WriteFileAtomically(idFile, id);
        Note("submitted " + s.file + " as " + id);
    }
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(_config.verdictSeconds);
    while (!Stopping()) {
        auto res = http.Get("/api/runs/" + id);
        if (!res) {
            s.reason = "the server cannot be reached (" + httplib::to_string(res.error()) + ")";
            return s;
        }
        if (res->status == 404) {
            // The server forgot it (it restarted before the verdict): send it again next time.
            std::error_code ec;
            std::filesystem::remove(idFile, ec);
            s.reason = "the server no longer knows the submission";
            return s;
        }
        const std::string status = Field(res->body, "status");
        if (status == "verified") {
            s.state = Sent::State::Verified;
            Note(s.file + " verified and listed");
            forget();
            return s;
        }
        if (status == "refused") {
            s.state = Sent::State::Refused;
            s.reason = Field(res->body, "reason");
            engine::Log::Warning("ServerClient - [WARNING] - the server refused " + s.file + ": " + s.reason);
            forget();
            return s;
        }
        // Tested after the request, so each round asks at least once however short the limit is.
        if (std::chrono::steady_clock::now() > until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    s.reason = "still being verified";
    return s;
}

void ServerClient::StartBackground() {
    if (_thread.joinable()) return;
    // Makes the first wait end at once, so runs kept from an earlier session go out without
    // waiting for retrySeconds.
    _due = true;
    _thread = std::thread([this] {
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                // The result is not looked at: a timeout leads to a round just as _due does, which
                // is the periodic retry.
                _wake.wait_for(lock, std::chrono::duration<double>(_config.retrySeconds),
                               [this] { return _stop || _due; });
                if (_stop) return;
                // Cleared before the round, so a Submit during it raises the flag again and causes
                // another round.
                _due = false;
            }
            SendPending();
        }
    });
}

}  // namespace leaderboard
