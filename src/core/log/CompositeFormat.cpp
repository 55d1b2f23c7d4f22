/*
 * Expands composite format strings by appending to a string the caller owns, so a line can be
 * built up in one buffer. AppendComposite scans the text once from left to right, copies plain
 * runs, and parses each item in place. A valid item goes to FormatArg::AppendTo, which picks the
 * integer or floating-point writer by the argument's kind. Those writers try the standard letter
 * formats first, then the custom digit patterns, then the default form. No state is kept between
 * calls.
 */
#include "core/log/CompositeFormat.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Hob::LogSystem {

namespace {

// Reads an optional run of decimal digits as a count (e.g. the "2" of "F2").
// Answers `fallback` when there are none, -1 when the rest is not digits.
int ParsePrecision(std::string_view digits, int fallback) {
    // A bare letter such as "F" or "X" lands here, so each caller supplies the default of its own
    // format.
    if (digits.empty()) return fallback;
    int v = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        v = v * 10 + (c - '0');
        // Stopping at the first value above 99 keeps `v` from overflowing and bounds the digits
        // the fixed-size buffers must hold: "F99" is accepted, "F100" answers -1.
        if (v > 99) return -1;  // .NET caps precision far above anything a log needs
    }
    return v;
}

void AppendChars(std::string& out, const char* first, const char* last) { out.append(first, last); }

// Inserts ',' between groups of three in the integer digits of `num`
// (which may start with '-').
void GroupThousands(std::string& num) {
    // Skipping the sign keeps a comma from landing right after it: "-123" stays as it is.
    size_t start = (!num.empty() && num[0] == '-') ? 1 : 0;
    size_t end = num.find('.');
    if (end == std::string::npos) end = num.size();
    // Working from the right keeps the positions still to be visited valid after an insert.
    // "-1234567.50" becomes "-1234,567.50" and then "-1,234,567.50".
    for (size_t i = end; i > start + 3; i -= 3) num.insert(i - 3, 1, ',');
}

template <typename F>
std::string Fixed(F v, int decimals) {
    // The largest double has 309 integer digits; with a sign, a point and 99 decimals that makes
    // 410 characters.
    char buf[512];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    if (r.ec != std::errc{}) return "NaN";
    return std::string(buf, r.ptr);
}

template <typename F>
bool AppendNonFinite(std::string& out, F v) {
    // A true answer means the text has been written and the caller must add no digits; false
    // leaves `out` untouched.
    if (std::isnan(v)) {
        out += "NaN";
        return true;
    }
    if (std::isinf(v)) {
        out += v < 0 ? "-Infinity" : "Infinity";
        return true;
    }
    return false;
}

// Writes the exponent part the way .NET does: "E", a sign, at least `minDigits`.
void AppendExponent(std::string& out, int exp, int minDigits) {
    out += 'E';
    out += exp < 0 ? '-' : '+';
    std::string digits = std::to_string(std::abs(exp));
    // The minimum only pads and never cuts: with `minDigits` 2, exponent 5 gives "E+05" and 120
    // gives "E+120".
    if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
    out += digits;
}

// "d.dddE+XXX" with `decimals` digits after the point.
template <typename F>
void AppendScientific(std::string& out, F v, int decimals) {
    char buf[128];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, decimals);
    std::string_view s(buf, r.ptr - buf);
    size_t e = s.find('e');
    out += s.substr(0, e);
    // to_chars writes a lower-case "e" and at least two exponent digits, so the exponent is read
    // back as a number and rewritten: 1500 with two decimals goes from "1.50e+03" to "1.50E+003".
    AppendExponent(out, std::atoi(std::string(s.substr(e + 1)).c_str()), 3);
}

// Shortest round-trip text; scientific for large and tiny magnitudes like
// the .NET default ("1E+20", "1E-05").
template <typename F>
void AppendShortest(std::string& out, F v) {
    if (AppendNonFinite(out, v)) return;
    char buf[64];
    // The scientific form comes first because its exponent decides which notation is used.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string_view s(buf, r.ptr - buf);
    size_t e = s.find('e');
    int exp = std::atoi(std::string(s.substr(e + 1)).c_str());
    // The limit follows the type's decimal precision, so a float switches to scientific notation
    // at 1E+07 and a double at 1E+15.
    constexpr int kLimit = std::is_same_v<F, float> ? 7 : 15;
    // The lower bound keeps 0.0001 (exponent -4) in fixed notation, while 0.00001 becomes "1E-05".
    if (v != 0 && (exp >= kLimit || exp < -4)) {
        out += s.substr(0, e);
        AppendExponent(out, exp, 2);
        return;
    }
    r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    AppendChars(out, buf, r.ptr);
}

// Custom patterns made of '0', '#' and one '.': "0.00", "#.##", "000".
template <typename F>
bool AppendCustom(std::string& out, F v, std::string_view pattern) {
    // Zeros are digits that must appear and '#' marks optional ones: "0.0#" gives `minInt` 1,
    // `minDec` 1 and `maxDec` 2.
    int minInt = 0, minDec = 0, maxDec = 0;
    bool afterPoint = false;
    for (char c : pattern) {
        if (c == '.') {
            if (afterPoint) return false;
            afterPoint = true;
        } else if (c == '0') {
            (afterPoint ? minDec : minInt)++;
            if (afterPoint) maxDec++;
        } else if (c == '#') {
            if (afterPoint) maxDec++;
        } else {
            // The whole pattern is checked before anything is written, so on false the caller can
            // still fall back to another form.
            return false;
        }
    }
    if (AppendNonFinite(out, v)) return true;
    // Rounds to the most decimals the pattern allows; the optional ones are trimmed afterwards.
    std::string s = Fixed(v, maxDec);
    bool negative = s[0] == '-';
    if (negative) s.erase(0, 1);
    size_t point = s.find('.');
    if (point != std::string::npos) {
        // Only zeros past the required decimals may go: 1.5 with "0.0#" starts as "1.50" and is
        // cut to "1.5". With no required decimals the bare point goes too, so 2 with "0.##" gives
        // "2".
        size_t keep = point + 1 + minDec;
        while (s.size() > keep && s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    point = s.find('.');
    size_t intLen = point == std::string::npos ? s.size() : point;
    // Without a '0' before the point a lone zero is dropped, so 0.5 with "#.##" gives ".5" and 0
    // gives no text at all.
    if (intLen == 1 && s[0] == '0' && minInt == 0) {
        s.erase(0, 1);
        intLen = 0;
    }
    // Pads the integer part on the left: 7 with "000" gives "007".
    if (static_cast<int>(intLen) < minInt) s.insert(0, minInt - intLen, '0');
    // "-0" is written as "0", like .NET does.
    bool allZero = s.find_first_not_of("0.") == std::string::npos;
    // The sign was set aside before trimming and is judged on the rounded digits, so -0.001 with
    // "0.00" gives "0.00".
    if (negative && !allZero) out += '-';
    out += s;
    return true;
}

template <typename F>
void AppendFloating(std::string& out, F v, std::string_view format) {
    if (!format.empty()) {
        char kind = format[0];
        // The precision is read before the letter is known; -1 rules out the F and N branches, so
        // "F2x" ends in the shortest form.
        int p = ParsePrecision(format.substr(1), 2);
        if ((kind == 'F' || kind == 'f') && p >= 0) {
            if (!AppendNonFinite(out, v)) out += Fixed(v, p);
            return;
        }
        if ((kind == 'N' || kind == 'n') && p >= 0) {
            if (AppendNonFinite(out, v)) return;
            std::string s = Fixed(v, p);
            GroupThousands(s);
            out += s;
            return;
        }
        if (kind == 'E' || kind == 'e') {
            // Parsed again because E has a default of 6 decimals where F and N have 2.
            int d = ParsePrecision(format.substr(1), 6);
            if (d >= 0) {
                if (!AppendNonFinite(out, v)) AppendScientific(out, v, d);
                return;
            }
        }
        // A false answer means nothing was appended, so the shortest form below can still be
        // written.
        if (AppendCustom(out, v, format)) return;
    }
    AppendShortest(out, v);
}

// `isSigned` tells which of `sv` and `uv` holds the value; AppendTo passes 0 for the other.
void AppendInteger(std::string& out, std::int64_t sv, std::uint64_t uv, bool isSigned,
                   std::string_view format) {
    char buf[96];
    bool negative = isSigned && sv < 0;
    // Subtracting in unsigned arithmetic is defined even for the smallest int64, whose magnitude
    // 2^63 does not fit a signed 64-bit integer.
    std::uint64_t magnitude = negative ? (0 - static_cast<std::uint64_t>(sv)) : (isSigned ? sv : uv);
    if (!format.empty()) {
        char kind = format[0];
        int p = ParsePrecision(format.substr(1), 0);
        if ((kind == 'D' || kind == 'd') && p >= 0) {
            auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
            if (negative) out += '-';
            int len = static_cast<int>(r.ptr - buf);
            // The sign does not count towards the width: -42 with "D5" gives "-00042".
            if (len < p) out.append(p - len, '0');
            AppendChars(out, buf, r.ptr);
            return;
        }
        if ((kind == 'X' || kind == 'x') && p >= 0) {
            // Hexadecimal shows the two's complement bits and not a signed magnitude, so -1 with
            // "X" gives "FFFFFFFF".
            std::uint64_t bits = isSigned ? static_cast<std::uint64_t>(sv) : uv;
            // A negative value that fits 32 bits is shown as a 32-bit pattern.
            if (negative && sv >= std::numeric_limits<std::int32_t>::min()) bits &= 0xffffffffu;
            auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
            int len = static_cast<int>(r.ptr - buf);
            if (len < p) out.append(p - len, '0');
            // to_chars writes lower-case hex digits, so only 'X' needs converting.
            for (char* c = buf; c != r.ptr; ++c) out += kind == 'X' ? static_cast<char>(std::toupper(*c)) : *c;
            return;
        }
        if ((kind == 'N' || kind == 'n' || kind == 'F' || kind == 'f')) {
            int d = ParsePrecision(format.substr(1), 2);
            if (d >= 0) {
                // An integer has no fraction, so its decimals are plain zeros: 1234567 with "N2"
                // gives "1,234,567.00". Working on the digits keeps values beyond a double's
                // precision exact.
                auto r = std::to_chars(buf, buf + sizeof buf, magnitude);
                std::string s(buf, r.ptr);
                if (kind == 'N' || kind == 'n') GroupThousands(s);
                if (negative) s.insert(0, 1, '-');
                if (d > 0) {
                    s += '.';
                    s.append(d, '0');
                }
                out += s;
                return;
            }
        }
        if (format.find_first_not_of("0#.") == std::string_view::npos) {
            // The pattern code works on floating-point values, so the integer is converted first:
            // 7 with "000" gives "007".
            AppendCustom(out, isSigned ? static_cast<double>(sv) : static_cast<double>(uv), format);
            return;
        }
    }
    auto r = isSigned ? std::to_chars(buf, buf + sizeof buf, sv) : std::to_chars(buf, buf + sizeof buf, uv);
    AppendChars(out, buf, r.ptr);
}

}  // namespace

// The constructors set `_kind` together with the matching union member, so the switch reads the
// member that was stored. Bools, chars and strings ignore `format`.
void FormatArg::AppendTo(std::string& out, std::string_view format) const {
    switch (_kind) {
        case Kind::Int: AppendInteger(out, _u.i, 0, true, format); break;
        case Kind::UInt: AppendInteger(out, 0, _u.u, false, format); break;
        case Kind::Float: AppendFloating(out, _u.f, format); break;
        case Kind::Double: AppendFloating(out, _u.d, format); break;
        case Kind::Bool: out += _u.b ? "True" : "False"; break;
        case Kind::Char: out += _u.c; break;
        case Kind::String: out += _s; break;
    }
}

void AppendComposite(std::string& out, std::string_view format, std::span<const FormatArg> args) {
    // `i` is the first character not yet consumed; each branch below moves it forward, which is
    // what ends the loop.
    size_t i = 0;
    const size_t n = format.size();
    while (i < n) {
        char c = format[i];
        if (c == '}') {
            // "}}" is one brace; a lone one is kept as it stands.
            out += '}';
            i += (i + 1 < n && format[i + 1] == '}') ? 2 : 1;
            continue;
        }
        if (c != '{') {
            // Copies the whole run up to the next brace at once. The current character is no
            // brace, so the run is never empty.
            size_t next = format.find_first_of("{}", i);
            if (next == std::string_view::npos) next = n;
            out.append(format.substr(i, next - i));
            i = next;
            continue;
        }
        if (i + 1 < n && format[i + 1] == '{') {
            out += '{';
            i += 2;
            continue;
        }
        // A format item: {index[,alignment][:format]}
        size_t j = i + 1;
        auto skipSpaces = [&] {
            while (j < n && format[j] == ' ') ++j;
        };
        size_t index = 0;
        size_t digitsStart = j;
        // At most six digits are taken, so `index` cannot overflow. A seventh digit is left
        // standing where ',', ':' or '}' is expected and makes the item malformed.
        while (j < n && format[j] >= '0' && format[j] <= '9' && j - digitsStart < 6) {
            index = index * 10 + static_cast<size_t>(format[j] - '0');
            ++j;
        }
        bool ok = j > digitsStart;
        skipSpaces();
        int alignment = 0;
        if (ok && j < n && format[j] == ',') {
            ++j;
            skipSpaces();
            bool left = j < n && format[j] == '-';
            if (left) ++j;
            size_t alignStart = j;
            // The four-digit limit caps padding at 9999 characters.
            while (j < n && format[j] >= '0' && format[j] <= '9' && j - alignStart < 4) {
                alignment = alignment * 10 + (format[j] - '0');
                ++j;
            }
            ok = j > alignStart;
            if (left) alignment = -alignment;
            skipSpaces();
        }
        std::string_view itemFormat;
        if (ok && j < n && format[j] == ':') {
            // The item format ends at the first brace of either kind, so it cannot contain one; a
            // '{' here makes the item malformed.
            size_t fmtStart = ++j;
            while (j < n && format[j] != '}' && format[j] != '{') ++j;
            itemFormat = format.substr(fmtStart, j - fmtStart);
        }
        ok = ok && j < n && format[j] == '}';
        if (!ok) {
            // Not an item: keep the brace as text and go on after it.
            out += '{';
            // Moves on by one character only, so a valid item inside the broken text is still
            // found: "{a{0}" keeps "{a" and then fills in argument 0.
            ++i;
            continue;
        }
        if (index >= args.size()) {
            out.append(format.substr(i, j + 1 - i));  // no such argument: keep "{5}"
        } else if (alignment == 0) {
            args[index].AppendTo(out, itemFormat);
        } else {
            // Padding needs the finished length, so the argument is written to a temporary string
            // first. With 42, "{0,5}" gives three spaces before it and "{0,-5}" three after;
            // longer text is never cut. The width counts bytes.
            std::string piece;
            args[index].AppendTo(piece, itemFormat);
            size_t width = static_cast<size_t>(std::abs(alignment));
            size_t pad = piece.size() < width ? width - piece.size() : 0;
            if (alignment > 0) out.append(pad, ' ');
            out += piece;
            if (alignment < 0) out.append(pad, ' ');
        }
        i = j + 1;
    }
}

std::string CompositeFormat(std::string_view format, std::span<const FormatArg> args) {
    std::string out;
    // Allows 16 characters per argument as a guess to save reallocations; longer results still
    // grow the string.
    out.reserve(format.size() + 16 * args.size());
    AppendComposite(out, format, args);
    return out;
}

}  // namespace Hob::LogSystem
