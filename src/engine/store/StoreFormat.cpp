/*
 * Turns a table of typed settings into text and back, refusing a damaged text as a whole.
 * Serialize and Parse mirror each other: Escape and Unescape carry keys and strings, and both
 * sides run Hash over the same bytes for the end line. No state survives between calls. A change
 * to what one side writes must be matched on the other, or stored texts stop loading.
 */
#include "engine/store/StoreFormat.hpp"

#include <charconv>
#include <cstdio>

namespace engine::StoreFormat {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;  // lower-case is never written, so it is not accepted either
}

Error LineError(size_t line, std::string_view what) { return Error{"line " + std::to_string(line), std::string(what)}; }

void AppendFloat(std::string& out, float v) {
    // With no precision given, to_chars picks the shortest text that reads back as the same float,
    // so 0.1f becomes "0.1". It adds no terminating NUL, so r.ptr marks the end.
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

}  // namespace

std::uint64_t Hash(std::string_view bytes) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    // The bytes must be unsigned: a negative char would sign-extend and flip the upper bits of h
    // as well. The multiplication wraps modulo 2^64, which the hash relies on.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

std::string Escape(std::string_view bytes) {
    // An empty token would leave nothing between the separators, so a lone "%" stands for it. A
    // real percent sign becomes "%25", so the two cannot be confused.
    if (bytes.empty()) return "%";
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        // Space and newline fall outside this range, which lets Parse split on them before
        // unescaping: "a b" becomes "a%20b".
        if (c >= 0x21 && c <= 0x7e && c != '%') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// On failure, out may hold the part decoded so far, so use it only when the result is true.
bool Unescape(std::string_view token, std::string& out) {
    out.clear();
    if (token == "%") return true;
    if (token.empty()) return false;
    out.reserve(token.size());
    for (size_t i = 0; i < token.size(); ++i) {
        char c = token[i];
        if (c == '%') {
            // Both digits must lie inside the token: "%4" has size 2, so 0 + 2 >= 2 rejects it,
            // while "%41" passes and gives 'A'.
            if (i + 2 >= token.size()) return false;
            int hi = HexDigit(token[i + 1]), lo = HexDigit(token[i + 2]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7e) {
            return false;  // raw bytes outside the printable range are never written
        } else {
            out += c;
        }
    }
    return true;
}

std::string Serialize(const StoreEntries& entries) {
    std::string out;
    out += kHeader;
    out += '\n';
    for (const auto& [key, value] : entries) {
        // The case numbers follow the order of the alternatives in StoreValue; reordering that
        // variant would write the wrong type letters.
        switch (value.index()) {
            case 0: out += "i "; break;
            case 1: out += "f "; break;
            default: out += "s "; break;
        }
        out += Escape(key);
        out += ' ';
        if (const auto* i = std::get_if<std::int32_t>(&value)) {
            out += std::to_string(*i);
        } else if (const auto* f = std::get_if<float>(&value)) {
            AppendFloat(out, *f);
        } else {
            out += Escape(std::get<std::string>(value));
        }
        out += '\n';
    }
    // The longest trailer takes 42 characters (a 20-digit count and a 16-digit hash), so it fits.
    // Hash(out) runs before the trailer is appended and so covers everything up to the end line.
    char trailer[64];
    std::snprintf(trailer, sizeof trailer, "end %zu %016llx\n", entries.size(),
                  static_cast<unsigned long long>(Hash(out)));
    out += trailer;
    return out;
}

Result<StoreEntries> Parse(std::string_view text) {
    StoreEntries entries;
    size_t pos = 0;
    size_t lineNo = 0;
    bool sawHeader = false;
    // Reused for each line to save allocations; the entries receive copies of them.
    std::string key, str;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        ++lineNo;
        if (end == std::string_view::npos) {
            return LineError(lineNo, "the file ends in the middle of a line (truncated?)");
        }
        std::string_view line = text.substr(pos, end - pos);
        size_t lineStart = pos;
        pos = end + 1;
        if (!sawHeader) {
            if (line != kHeader) {
                return LineError(lineNo, "not a settings file (expected the header \"" + std::string(kHeader) +
                                              "\")");
            }
            sawHeader = true;
            continue;
        }
        // An entry has a space as its second character, so it can never be mistaken for the end
        // line.
        if (line.substr(0, 4) == "end ") {
            unsigned long long count = 0, hash = 0;
            std::string_view rest = line.substr(4);
            size_t space = rest.find(' ');
            if (space == std::string_view::npos) {
                return LineError(lineNo, "malformed end line");
            }
            std::string_view countText = rest.substr(0, space), hashText = rest.substr(space + 1);
            auto c = std::from_chars(countText.data(), countText.data() + countText.size(), count);
            auto h = std::from_chars(hashText.data(), hashText.data() + hashText.size(), hash, 16);
            // from_chars stops at the first character it cannot use, so the end pointers are
            // compared to refuse trailing characters. The length test refuses a hash with missing
            // digits, which would otherwise still parse.
            if (c.ec != std::errc{} || c.ptr != countText.data() + countText.size() || h.ec != std::errc{} ||
                h.ptr != hashText.data() + hashText.size() || hashText.size() != 16) {
                return LineError(lineNo, "malformed end line");
            }
            if (count != entries.size()) {
                return LineError(lineNo, "the end line counts " + std::to_string(count) + " entries but the file has " +
                                              std::to_string(entries.size()));
            }
            // lineStart is the offset of the end line, so this hashes the header and entries with
            // their newlines, just as Serialize did.
            if (hash != Hash(text.substr(0, lineStart))) {
                return LineError(lineNo, "checksum mismatch: the file is damaged");
            }
            if (pos != text.size()) {
                return LineError(lineNo + 1, "data after the end line");
            }
            return entries;
        }
        // "<type> <key> <value>"
        if (line.size() < 2 || line[1] != ' ' || (line[0] != 'i' && line[0] != 'f' && line[0] != 's')) {
            return LineError(lineNo, "unknown entry (expected 'i', 'f' or 's', a key and a value)");
        }
        std::string_view rest = line.substr(2);
        size_t space = rest.find(' ');
        // Raw spaces never occur inside an escaped token, so a second one means the line has too
        // many fields.
        if (space == std::string_view::npos || rest.find(' ', space + 1) != std::string_view::npos) {
            return LineError(lineNo, "an entry needs exactly a key and a value");
        }
        std::string_view keyText = rest.substr(0, space), valueText = rest.substr(space + 1);
        if (!Unescape(keyText, key)) {
            return LineError(lineNo, "malformed key");
        }
        StoreValue value;
        if (line[0] == 'i') {
            std::int32_t v = 0;
            auto r = std::from_chars(valueText.data(), valueText.data() + valueText.size(), v);
            // Values outside 32 bits set r.ec, so "2147483648" is refused rather than wrapped.
            if (valueText.empty() || r.ec != std::errc{} || r.ptr != valueText.data() + valueText.size()) {
                return LineError(lineNo, "malformed integer value");
            }
            value = v;
        } else if (line[0] == 'f') {
            float v = 0;
            auto r = std::from_chars(valueText.data(), valueText.data() + valueText.size(), v);
            if (valueText.empty() || r.ec != std::errc{} || r.ptr != valueText.data() + valueText.size()) {
                return LineError(lineNo, "malformed float value");
            }
            value = v;
        } else {
            if (!Unescape(valueText, str)) {
                return LineError(lineNo, "malformed string value");
            }
            value = str;
        }
        // emplace leaves the first entry in place when the key exists. The key is copied, not
        // moved, so it is still intact for the message.
        if (!entries.emplace(key, std::move(value)).second) {
            return LineError(lineNo, "the key '" + Escape(key) + "' appears twice");
        }
    }
    // Success returns from inside the loop, so getting here means that no end line was found.
    if (sawHeader) return LineError(lineNo + 1, "the end line is missing (truncated?)");
    return Error{"", "the file is empty"};
}

}  // namespace engine::StoreFormat
