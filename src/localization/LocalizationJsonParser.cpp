/*
 * Turns the text of the localization file into the code table and the notes table, and answers
 * lookups in the former. The constructor does all the reading: it repairs the bytes, parses the
 * JSON, then walks the arrays, and a defect costs only the entry or member it sits in once the top
 * level has proved to be an object. Defects go through Problem, which both logs and collects them.
 * Lookups are static and work on entries alone, returning references into them, so a table must
 * outlive the texts taken from it.
 */
#include "localization/LocalizationJsonParser.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <set>
#include <utility>

#include "engine/log/Log.hpp"

namespace {

using json = nlohmann::ordered_json;

void WriteLog(engine::LogLevel level, std::string_view text) {
    std::string line = "LocalizationJsonParser - [";
    line += level == engine::LogLevel::Error ? "ERROR" : level == engine::LogLevel::Warning ? "WARNING" : "DEBUG";
    line += "] - ";
    line += text;
    engine::Log::Write(level, line);
}

// The cast to unsigned char matters: a byte of 0x80 or more can be a negative char, for which
// std::tolower is undefined.
std::string LowerAscii(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

/// The member of `object` whose name equals `lowerName` regardless of case
/// (the first such member in the file), or none.
const json* Member(const json& object, std::string_view lowerName) {
    // Only the key is lowered, so lowerName must already be in lower case or nothing matches. The
    // ordered JSON type keeps members in file order, which is what makes the first match the first
    // in the file.
    for (auto it = object.begin(); it != object.end(); ++it)
        if (LowerAscii(it.key()) == lowerName) return &it.value();
    return nullptr;
}

// The article is part of the answer because callers build sentences from it, such as "member
// german is a number, not a string".
const char* KindName(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::object: return "an object";
        case json::value_t::array: return "an array";
        case json::value_t::string: return "a string";
        case json::value_t::boolean: return "a boolean";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned:
        case json::value_t::number_float: return "a number";
        default: return "not a value";
    }
}

/// Length of the well-formed UTF-8 sequence at `s[i]`, or 0.
size_t Utf8Length(std::string_view s, size_t i) {
    auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
    unsigned char c = b(0);
    if (c < 0x80) return 1;
    size_t n;
    // Bounds for the second byte only; the lead bytes that need a narrower range change one of
    // them. E0 80 80 is refused because 80 is below A0 (an overlong form), and F4 90 80 80 because
    // 90 is above 8F (past U+10FFFF). C0, C1 and F5 upwards match no branch and give 0.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        n = 2;
    else if (c == 0xE0)
        n = 3, lo = 0xA0;
    else if (c == 0xED)
        n = 3, hi = 0x9F;  // no UTF-16 surrogates
    else if (c >= 0xE1 && c <= 0xEF)
        n = 3;
    else if (c == 0xF0)
        n = 4, lo = 0x90;
    else if (c >= 0xF1 && c <= 0xF3)
        n = 4;
    else if (c == 0xF4)
        n = 4, hi = 0x8F;
    else
        return 0;
    // Must come before b(1) is read: a sequence cut off by the end of the text would otherwise be
    // read past its end.
    if (i + n > s.size()) return 0;
    if (b(1) < lo || b(1) > hi) return 0;
    for (size_t k = 2; k < n; ++k)
        if (b(k) < 0x80 || b(k) > 0xBF) return 0;
    return n;
}

}  // namespace

// Copies good sequences whole and writes one U+FFFD for each bad one. For the bytes 61 E2 82 7A,
// the 61 is copied, E2 fails because 7A is no continuation byte, 82 is skipped with it, and 7A is
// copied, giving one replacement. Each pass moves i forward by at least one byte, so the loop ends
// on any input.
std::string LocalizationJsonParser::SanitizeUtf8(std::string_view text, int* replaced) {
    std::string out;
    out.reserve(text.size());
    int count = 0;
    for (size_t i = 0; i < text.size();) {
        size_t n = Utf8Length(text, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++count;
            ++i;
            // A bad lead byte's continuation bytes belong to the same bad sequence.
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) ++i;
            continue;
        }
        out.append(text.substr(i, n));
        i += n;
    }
    if (replaced) *replaced = count;
    return out;
}

// The search resumes in format after each token and never looks at the inserted value, so a value
// that itself contains "{0}" is left alone. "{0} of 20" with "7" gives "7 of 20"; a format without
// the token is copied unchanged by the final append.
std::string LocalizationJsonParser::ReplacePlaceholder(std::string_view format, std::string_view value) {
    static constexpr std::string_view token = "{0}";
    std::string out;
    out.reserve(format.size() + value.size());
    size_t at = 0;
    for (size_t hit; (hit = format.find(token, at)) != std::string_view::npos; at = hit + token.size()) {
        out.append(format.substr(at, hit - at));
        out.append(value);
    }
    out.append(format.substr(at));
    return out;
}

void LocalizationJsonParser::Problem(std::string where, std::string message, bool error) {
    engine::Error e{std::move(where), std::move(message)};
    // Logged before the move into problems, which empties e.
    WriteLog(error ? engine::LogLevel::Error : engine::LogLevel::Warning, e.ToString());
    problems.push_back(std::move(e));
}

LocalizationJsonParser::LocalizationJsonParser(std::string_view text, HudCodeTable& hudCodes, NotesTable& notes,
                                               std::string source) {
    int replaced = 0;
    std::string clean = SanitizeUtf8(text, &replaced);
    if (replaced > 0)
        Problem(source, std::to_string(replaced) + " byte sequence(s) that are not UTF-8 replaced by U+FFFD", false);
    json root;
    try {
        // Neither table has been touched yet, so leaving here or at the top-level check below
        // keeps them as they were and both entry counts at 0.
        root = json::parse(clean);
    } catch (const json::exception& e) {
        Problem(source, std::string("not valid JSON (") + e.what() + "); no texts were read");
        return;
    }
    if (!root.is_object()) {
        Problem(source, std::string("the top level is ") + KindName(root) + ", not an object; no texts were read");
        return;
    }

    // One entry object into a CodeOptions; `where` names it in messages.
    auto readEntry = [&](const json& e, const std::string& where) {
        CodeOptions o;
        // Each field pairs a member name with a pointer to the matching string in CodeOptions, so
        // one loop fills every language. An absent member is passed over silently and its text
        // stays empty; a member of another type, null included, is reported.
        for (const CodeOptions::LanguageField& f : CodeOptions::LanguageFields()) {
            const json* m = Member(e, f.name);
            if (!m) continue;
            if (m->is_string())
                o.*(f.text) = m->get<std::string>();
            else
                Problem(where,
                        std::string("member ") + f.name + " is " + KindName(*m) + ", not a string; read as empty");
        }
        return o;
    };
    auto array = [&](const char* name) -> const json* {
        const json* a = Member(root, name);
        if (!a) {
            Problem(source, "the array " + std::string(name) + " is missing; read as empty");
            return nullptr;
        }
        if (!a->is_array()) {
            Problem(source, std::string(name) + " is " + KindName(*a) + ", not an array; read as empty");
            return nullptr;
        }
        return a;
    };

    // Where each code was first read, for the duplicate message.
    std::unordered_map<std::string, std::string> firstSeen;
    // The order of the names decides which entry wins when a code occurs in two arrays: one in
    // "comic" is kept over the same code in "hud".
    for (const char* name : {"comic", "powerups", "hud", "credits"}) {
        const json* a = array(name);
        if (!a) continue;
        for (size_t i = 0; i < a->size(); ++i) {
            const json& e = (*a)[i];
            std::string at = source + ": " + name + "[" + std::to_string(i) + "]";
            if (!e.is_object()) {
                Problem(at, std::string("the entry is ") + KindName(e) + ", not an object; skipped");
                continue;
            }
            const json* code = Member(e, "code");
            if (!code || !code->is_string() || code->get_ref<const std::string&>().empty()) {
                Problem(at, (code ? (code->is_string() ? std::string("the entry has an empty code")
                                                       : std::string("the entry's code is ") + KindName(*code))
                                  : std::string("the entry has no code")) +
                                "; skipped");
                continue;
            }
            const std::string& c = code->get_ref<const std::string&>();
            at += " (" + c + ")";
            // Read before the duplicate checks, so bad language members are reported even for an
            // entry that is then dropped.
            CodeOptions o = readEntry(e, at);
            o.code = c;
            // Checked before hudCodes because a code stored by this parse is in both; only
            // firstSeen can tell where it came from. The second check catches codes the caller's
            // table held before this parse.
            if (auto seen = firstSeen.find(c); seen != firstSeen.end()) {
                Problem(at, "the code was already read at " + seen->second + "; the first is kept");
                continue;
            }
            if (hudCodes.count(c)) {
                Problem(at, "the code is already in the table; the first is kept");
                continue;
            }
            // Recorded only for entries that are stored, so the place named in a later duplicate
            // message is that of the entry kept. The string c belongs to the JSON tree, not to o,
            // and stays valid when o is moved.
            firstSeen.emplace(c, std::string(name) + "[" + std::to_string(i) + "]");
            hudCodes.emplace(c, std::move(o));
            ++hudEntries;
        }
    }
    if (const json* a = array("notes")) {
        for (size_t i = 0; i < a->size(); ++i) {
            const json& e = (*a)[i];
            std::string at = source + ": notes[" + std::to_string(i) + "]";
            CodeOptions o;
            if (e.is_object()) {
                o = readEntry(e, at);
                // A note may lack a code without a report, since it is keyed by its position.
                if (const json* code = Member(e, "code"); code && code->is_string()) o.code = code->get<std::string>();
            } else {
                Problem(at, std::string("the entry is ") + KindName(e) + ", not an object; the note is empty");
            }
            // Assignment replaces a note already held under this number, whereas the code table
            // keeps its older entry.
            notes[static_cast<int32_t>(i)] = std::move(o);
            ++noteEntries;
        }
    }
}

size_t LocalizationJsonParser::LongestText(const CodeOptions& entry) {
    size_t longest = 0;
    for (const CodeOptions::LanguageField& f : CodeOptions::LanguageFields())
        longest = std::max(longest, (entry.*f.text).size());
    return longest;
}

const std::string& LocalizationJsonParser::GetLocalizedText(const CodeOptions& entry, Localization language) {
    const std::string& text = entry.Text(language);
    // English ends the fallback: it is returned even when empty, and without a warning.
    if (!text.empty() || language == Localization::ENGLISH) return text;
    // Keyed by the entry's address and the language, and kept for the whole run. emplace reports
    // true only for a new pair, so a text asked for repeatedly is logged once.
    static std::set<std::pair<const CodeOptions*, Localization>> warned;
    // An entry without a code, as a note may be, is named by its English text. The language's
    // numeric value is used as an index, so LanguageFields must keep the order of the enumeration.
    if (warned.emplace(&entry, language).second)
        WriteLog(engine::LogLevel::Warning, "entry \"" + (entry.code.empty() ? entry.english : entry.code) +
                                                "\" has no " +
                                                CodeOptions::LanguageFields()[static_cast<size_t>(language)].name +
                                                " text; showing the English one");
    return entry.english;
}

const std::string& LocalizationJsonParser::RetrieveLocalizedHUDText(const HudCodeTable& table,
                                                                    std::string_view entryCode, Localization language) {
    // Static because a reference is returned; it has to outlive the call.
    static const std::string kNone;
    auto it = table.find(entryCode);
    if (it == table.end()) return kNone;
    return GetLocalizedText(it->second, language);
}
