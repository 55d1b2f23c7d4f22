/*
 * Turns JSON text into a Value tree and back, and supplies the member lookup and replacement that
 * a Value needs as an object. Parsing runs in a fixed order: TooDeep scans the raw text for
 * nesting, the JSON library parses it into an ordered document, and FromJson copies that into
 * Values. Exceptions thrown while parsing or copying become an Error carrying a line and column
 * where one can be worked out. Writing goes the other way, through ToJ and the library's dump.
 */
#include "engine/scene/Value.hpp"

#include <optional>
#include <utility>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace engine {

const char* Value::TypeName() const {
    switch (_type) {
        case Type::Null: return "null";
        case Type::Bool: return "boolean";
        case Type::Number: return "number";
        case Type::String: return "string";
        case Type::Array: return "array";
        case Type::Object: return "object";
    }
    return "?";
}

// Searches in member order. The pointer leads into this Value's own storage, so a later Set that
// adds a member can leave it dangling.
const Value* Value::Find(const std::string& key) const {
    for (const auto& [k, v] : _members)
        if (k == key) return &v;
    return nullptr;
}

void Value::Set(const std::string& key, Value v) {
    // The value becomes an object whatever it was before, so Set also works on a default, null
    // Value.
    _type = Type::Object;
    for (auto& [k, old] : _members)
        if (k == key) {
            // A repeated key keeps its first position and takes the new value, which keeps the
            // keys in _members unique.
            old = std::move(v);
            return;
        }
    _members.emplace_back(key, std::move(v));
}

namespace {
Value FromJson(const nlohmann::ordered_json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::null: return {};
        case nlohmann::json::value_t::boolean: return Value::Bool(j.get<bool>());
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        // Integers become doubles too, exact up to 2^53: 9007199254740993 is stored as
        // 9007199254740992.
        case nlohmann::json::value_t::number_float: return Value::Number(j.get<double>());
        case nlohmann::json::value_t::string: return Value::String(j.get<std::string>());
        case nlohmann::json::value_t::array: {
            Value v = Value::Array();
            for (const auto& e : j) v.Push(FromJson(e));
            return v;
        }
        case nlohmann::json::value_t::object: {
            Value v = Value::Object();
            for (auto it = j.begin(); it != j.end(); ++it) v.Set(it.key(), FromJson(it.value()));
            return v;
        }
        default: return {};
    }
}

// Numbers leave as doubles, so a stored 3 is written as 3.0, and an infinite or NaN number is
// written as null.
nlohmann::ordered_json ToJ(const Value& v) {
    switch (v.type()) {
        case Value::Type::Null: return nullptr;
        case Value::Type::Bool: return v.AsBool();
        case Value::Type::Number: return v.AsNumber();
        case Value::Type::String: return v.AsString();
        case Value::Type::Array: {
            auto a = nlohmann::ordered_json::array();
            for (const auto& e : v.items()) a.push_back(ToJ(e));
            return a;
        }
        case Value::Type::Object: {
            auto o = nlohmann::ordered_json::object();
            for (const auto& [k, e] : v.members()) o[k] = ToJ(e);
            return o;
        }
    }
    return nullptr;
}
}  // namespace

namespace {
/// Content never nests this deep; a file that does is refused before it is
/// read (the reader recurses once per level).
constexpr int kMaxJsonDepth = 256;

/// The line and column where `text` first nests deeper than kMaxJsonDepth,
/// outside strings; none when it does not.
std::optional<std::pair<size_t, size_t>> TooDeep(const std::string& text) {
    // A stray closing bracket takes this below 0; the parser that runs next refuses such text at
    // that bracket.
    int depth = 0;
    bool inString = false, escaped = false;
    size_t line = 1, col = 0;
    for (char c : text) {
        ++col;
        if (c == '\n') {
            ++line;
            // The next character raises this to 1, so columns count from 1 on each line.
            col = 0;
        }
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') inString = true;
        else if (c == '[' || c == '{') {
            // The 256th open bracket passes and the 257th is reported.
            if (++depth > kMaxJsonDepth) return std::pair{line, col};
        } else if (c == ']' || c == '}')
            --depth;
    }
    return std::nullopt;
}
}  // namespace

Result<Value> Value::ParseJson(const std::string& text) {
    if (auto deep = TooDeep(text))
        return Error{"line " + std::to_string(deep->first) + ", column " + std::to_string(deep->second),
                     "arrays and objects nest deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
    try {
        return FromJson(nlohmann::ordered_json::parse(text));
    } catch (const nlohmann::json::parse_error& e) {
        // e.byte is the 1-based offset of the failure; turn it into line:column.
        size_t line = 1, col = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i) {
            if (text[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        std::string what = e.what();
        auto p = what.find("parse error");
        return Error{"line " + std::to_string(line) + ", column " + std::to_string(col),
                     p != std::string::npos ? what.substr(p) : what};
    } catch (const nlohmann::json::exception& e) {
        // A number too large for a double ("1e999"): the parser names the
        // number, not its place, so find the place from the number.
        std::string what = e.what();
        std::string where;
        size_t q = what.find('\'');
        size_t q2 = q == std::string::npos ? q : what.find('\'', q + 1);
        if (q2 != std::string::npos) {
            size_t at = text.find(what.substr(q + 1, q2 - q - 1));
            if (at != std::string::npos) {
                size_t line = 1 + std::count(text.begin(), text.begin() + at, '\n');
                size_t lineStart = text.rfind('\n', at);
                size_t col = at - (lineStart == std::string::npos ? 0 : lineStart + 1) + 1;
                where = "line " + std::to_string(line) + ", column " + std::to_string(col);
            }
        }
        // Drops the library's bracketed exception name from the front of the message.
        size_t b = what.find("] ");
        return Error{where, b != std::string::npos ? what.substr(b + 2) : what};
    } catch (const std::exception& e) {
        // Anything else the reader throws (out of memory) is a refusal too,
        // never a crash of the game.
        return Error{"", std::string("cannot be read: ") + e.what()};
    }
}

// The text is compact, on one line. Strings must be valid UTF-8, as dump throws on others.
std::string Value::ToJson() const { return ToJ(*this).dump(); }

}  // namespace engine
