/*
 * Keeps one in-process store session and blanks credentials in text bound for the log. Events wait
 * in a queue until Update takes them out, stores the user's details from a "user" event and then
 * calls the listener. Init and Shutdown replace the whole session state, so whatever was queued or
 * registered before them is gone. The redaction half is independent of the session: it copies its
 * input piece by piece and writes a placeholder where a credential's value stood.
 */
#include "platform/ParlorSdk.hpp"

#include <algorithm>
#include <cctype>
#include <deque>
#include <utility>

#include "core/log/HobLog.hpp"

namespace {

struct ParlorSdkLog {};
const Hob::LogSystem::HobLog<ParlorSdkLog> Log{};

struct Session {
    bool running = false;
    uint32_t gameId = 0;
    // While this is null, Update still consumes events and still stores the user; they just reach
    // no one.
    ParlorSdk::EventListener listener = nullptr;
    std::deque<std::pair<std::string, std::string>> events;
    std::string userName, userId, token;
};
Session gSession;

std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Case and the separators _ - . and space are dropped before the search, so "Api-Key" becomes
// "apikey" and matches. The search is by substring, so "user_token_2" matches through "token", and
// "author" through "auth".
bool IsCredentialName(std::string_view key) {
    std::string k = Lower(key);
    std::string compact;
    for (char c : k)
        if (c != '_' && c != '-' && c != ' ' && c != '.') compact += c;
    static const char* const words[] = {"token",  "secret",    "password",  "passwd",     "credential", "auth",
                                        "session", "ticket",   "cookie",    "signature",  "privatekey", "apikey",
                                        "accesskey", "pwd"};
    for (const char* w : words)
        if (compact.find(w) != std::string::npos) return true;
    return false;
}

// Dot and hyphen belong to a key, so "X-Auth.Token" is judged as one name and not as three.
bool IsKeyChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.'; }

/// The end of a JSON string starting at `i` (at the opening quote): index of the closing quote.
size_t JsonStringEnd(std::string_view s, size_t i) {
    for (size_t j = i + 1; j < s.size(); ++j) {
        // A backslash hides the next character, so an escaped quote does not end the string. For
        // "a\"b" starting at index 0 the result is 5. A string that never closes gives s.size(),
        // which callers must check for.
        if (s[j] == '\\') {
            ++j;
            continue;
        }
        if (s[j] == '"') return j;
    }
    return s.size();
}

/// The end of a bare JSON value (number, literal, or a nested object/array) starting at `i`.
size_t JsonValueEnd(std::string_view s, size_t i) {
    // Returns the index just past the closing bracket, unlike JsonStringEnd, which returns the
    // quote itself. Both bracket kinds share one depth counter, and strings are skipped so that
    // brackets inside them do not count.
    if (i < s.size() && (s[i] == '{' || s[i] == '[')) {
        int depth = 0;
        for (size_t j = i; j < s.size(); ++j) {
            if (s[j] == '"') {
                j = JsonStringEnd(s, j);
                continue;
            }
            if (s[j] == '{' || s[j] == '[') ++depth;
            if (s[j] == '}' || s[j] == ']')
                if (--depth == 0) return j + 1;
        }
        return s.size();
    }
    size_t j = i;
    while (j < s.size() && s[j] != ',' && s[j] != '}' && s[j] != ']' && !std::isspace(static_cast<unsigned char>(s[j])))
        ++j;
    return j;
}

// Copies everything except the values of credential keys. In {"token":"abc","id":5} the string
// "token" is followed by a colon, so "abc" is replaced, while "id" and its 5 pass through
// unchanged.
std::string RedactJson(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '"') {
            out += s[i++];
            continue;
        }
        size_t end = JsonStringEnd(s, i);
        // An unterminated string has no key to judge, so the rest is copied as it is and left to
        // the RedactPairs pass.
        if (end >= s.size()) {
            out.append(s.substr(i));
            break;
        }
        std::string_view key = s.substr(i + 1, end - i - 1);
        out.append(s.substr(i, end - i + 1));
        i = end + 1;
        size_t j = i;
        while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        if (j >= s.size() || s[j] != ':') continue;  // a value string, not a key
        ++j;
        while (j < s.size() && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
        out.append(s.substr(i, j - i));
        i = j;
        // For an ordinary key the loop goes on at the value itself, so keys inside a nested object
        // are examined in their turn.
        if (!IsCredentialName(key) || i >= s.size()) continue;
        if (s[i] == '"') {
            // The clamp is for an unterminated string, where the end is already s.size() and
            // adding one would overshoot.
            i = std::min(JsonStringEnd(s, i) + 1, s.size());
            out += "\"<redacted>\"";
        } else {
            // A nested object or array under a credential key goes as a whole: "auth":{"a":1}
            // keeps the key and gets one placeholder string.
            i = JsonValueEnd(s, i);
            out += "\"<redacted>\"";
        }
    }
    return out;
}

// Reads key, separator and value in turn: "user=bob&token=abc" keeps "user=bob&token=" and
// replaces "abc". A word with no = or : after it is copied as plain text, except for a lone
// "Bearer", whose next word is replaced.
std::string RedactPairs(std::string_view s) {
    std::string out;
    size_t i = 0;
    while (i < s.size()) {
        if (!IsKeyChar(s[i])) {
            out += s[i++];
            continue;
        }
        size_t k = i;
        while (k < s.size() && IsKeyChar(s[k])) ++k;
        std::string_view key = s.substr(i, k - i);
        out.append(key);
        i = k;
        size_t j = i;
        while (j < s.size() && s[j] == ' ') ++j;
        if (j < s.size() && (s[j] == '=' || s[j] == ':')) {
            ++j;
            while (j < s.size() && s[j] == ' ') ++j;
            out.append(s.substr(i, j - i));
            i = j;
            size_t v = i;
            if (v < s.size() && (s[v] == '"' || s[v] == '\'')) {
                char q = s[v];
                // A quoted value may hold separators and spaces, so it runs to the matching quote,
                // or to the end of the text when there is none.
                size_t e = s.find(q, v + 1);
                v = e == std::string_view::npos ? s.size() : e + 1;
            } else {
                while (v < s.size() && s[v] != '&' && s[v] != ';' && s[v] != ',' &&
                       !std::isspace(static_cast<unsigned char>(s[v])))
                    ++v;
            }
            // The value stops at a space, so in "Authorization: Bearer x" it is only "Bearer" and
            // the credential is the word after it.
            std::string scheme = Lower(s.substr(i, v - i));
            if (IsCredentialName(key) && (scheme == "bearer" || scheme == "basic" || scheme == "digest") &&
                v + 1 < s.size() && s[v] == ' ') {
                // "Authorization: Bearer x": the scheme stays, the credential goes.
                out.append(s.substr(i, v - i + 1));
                size_t w = v + 1;
                while (w < s.size() && !std::isspace(static_cast<unsigned char>(s[w])) && s[w] != '&' && s[w] != ';' &&
                       s[w] != ',')
                    ++w;
                out += "<redacted>";
                v = w;
            } else if (IsCredentialName(key))
                out += "<redacted>";
            else
                out.append(s.substr(i, v - i));
            i = v;
        } else if (Lower(key) == "bearer" && j > i && j < s.size()) {
            out.append(s.substr(i, j - i));
            size_t v = j;
            while (v < s.size() && !std::isspace(static_cast<unsigned char>(s[v])) && s[v] != '&' && s[v] != ';' &&
                   s[v] != ',')
                ++v;
            out += "<redacted>";
            i = v;
        }
    }
    return out;
}

/// The value of a member in a JSON object or a key=value list (unquoted).
std::string MemberValue(std::string_view payload, std::string_view member) {
    // Tries each occurrence until one stands as a whole key. Looking for "id" in "userid=7;id=42"
    // skips the first, since a key character precedes it, and returns "42".
    for (size_t at = payload.find(member); at != std::string_view::npos; at = payload.find(member, at + 1)) {
        bool quoted = at > 0 && payload[at - 1] == '"';
        if (at > 0 && !quoted && IsKeyChar(payload[at - 1])) continue;
        size_t j = at + member.size();
        if (quoted) {
            // A name that opens with a quote must close with one, so "idx" is not taken for "id".
            if (j >= payload.size() || payload[j] != '"') continue;
            ++j;
        } else if (j < payload.size() && IsKeyChar(payload[j])) {
            continue;
        }
        while (j < payload.size() && payload[j] == ' ') ++j;
        if (j >= payload.size() || (payload[j] != ':' && payload[j] != '=')) continue;
        ++j;
        while (j < payload.size() && payload[j] == ' ') ++j;
        if (j < payload.size() && payload[j] == '"') {
            size_t e = JsonStringEnd(payload, j);
            // Escapes inside the string are returned undecoded.
            return std::string(payload.substr(j + 1, e - j - 1));
        }
        size_t e = j;
        while (e < payload.size() && payload[e] != ',' && payload[e] != '&' && payload[e] != ';' && payload[e] != '}' &&
               !std::isspace(static_cast<unsigned char>(payload[e])))
            ++e;
        return std::string(payload.substr(j, e - j));
    }
    return {};
}

}  // namespace

std::string RedactCredentials(std::string_view payload) {
    size_t first = payload.find_first_not_of(" \t\r\n");
    // The JSON pass finds quoted keys, and the pair pass after it finds "token=x" or "Bearer x"
    // inside string values. Placeholders survive the second pass because a quoted key is followed
    // by its quote, not by a separator.
    if (first != std::string_view::npos && (payload[first] == '{' || payload[first] == '['))
        return RedactPairs(RedactJson(payload));
    return RedactPairs(payload);
}

namespace ParlorSdk {

bool Init(uint32_t gameId, const std::string& secret) {
    if (gSession.running) {
        Log.Warning("Init called while a session for game {0} is running", gSession.gameId);
        return false;
    }
    // Drops the previous listener and queued events, so both must be supplied after Init.
    gSession = Session{};
    gSession.running = true;
    gSession.gameId = gameId;
    Log.Debug("Init game {0}{1}", gameId, secret.empty() ? "" : " with a secret");
    return true;
}

void SetEventListener(EventListener listener) { gSession.listener = listener; }

void Update() {
    if (!gSession.running) return;
    while (!gSession.events.empty()) {
        // Moved out and popped before the listener runs, so the listener may queue events or call
        // Shutdown without touching the strings it was given.
        auto [name, payload] = std::move(gSession.events.front());
        gSession.events.pop_front();
        if (name == "user") {
            // A member the payload lacks comes back empty, so a "user" event without an id makes
            // IsConnected false.
            gSession.userName = MemberValue(payload, "name");
            gSession.userId = MemberValue(payload, "id");
            gSession.token = MemberValue(payload, "token");
        }
        if (gSession.listener) gSession.listener(name, payload);
    }
}

bool IsReady() { return gSession.running; }
bool IsConnected() { return gSession.running && !gSession.userId.empty(); }

void Shutdown() {
    if (!gSession.running) return;
    Log.Debug("Shutdown game {0}", gSession.gameId);
    gSession = Session{};
}

bool IsRunning() { return gSession.running; }
uint32_t GameId() { return gSession.gameId; }
std::string UserName() { return gSession.userName; }
std::string UserId() { return gSession.userId; }
std::string GameAuthToken() { return gSession.token; }

void QueueEvent(std::string name, std::string payload) {
    gSession.events.emplace_back(std::move(name), std::move(payload));
}

}  // namespace ParlorSdk
