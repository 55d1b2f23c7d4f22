#pragma once
// Composite formatting of log messages: "{0} of {1}" filled from arguments,
// the way the game's messages are written.
//
// A format item is "{index[,alignment][:format]}"; "{{" and "}}" stand for
// literal braces. Arguments may be integers (and enums, as their number),
// floats, doubles, bools ("True"/"False"), chars and strings. Numbers are
// written culture-invariant (a point as decimal separator); a float or double
// without a format string is written in its shortest round-trip form
// ("0.1", "1.5", "1E+20", "NaN", "Infinity").
//
// Format strings understood: for integers "D<n>" (zero-padded), "X<n>"/"x<n>"
// (hexadecimal), "N<n>" (thousands groups) and "F<n>"; for floats and doubles
// "F<n>", "N<n>", "E<n>" and the simple custom patterns "0", "0.0", "0.00"...;
// any other format string is ignored and the default form written.
//
// Formatting a log line never throws: an item whose index has no argument,
// a malformed item and a lone brace are copied into the result as they stand,
// so the message still shows what was meant.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace Hob::LogSystem {

class FormatArg {
public:
    enum class Kind : std::uint8_t { Int, UInt, Float, Double, Bool, Char, String };

    FormatArg(bool v) : _kind(Kind::Bool) { _u.b = v; }
    FormatArg(char v) : _kind(Kind::Char) { _u.c = v; }
    FormatArg(float v) : _kind(Kind::Float) { _u.f = v; }
    FormatArg(double v) : _kind(Kind::Double) { _u.d = v; }
    FormatArg(const char* v) : _kind(Kind::String) { _s = v ? std::string_view(v) : std::string_view(); }
    FormatArg(std::string_view v) : _kind(Kind::String), _s(v) {}
    FormatArg(const std::string& v) : _kind(Kind::String), _s(v) {}
    template <typename I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>)
    FormatArg(I v) {
        if constexpr (std::is_signed_v<I>) {
            _kind = Kind::Int;
            _u.i = v;
        } else {
            _kind = Kind::UInt;
            _u.u = v;
        }
    }
    template <typename E>
        requires std::is_enum_v<E>
    FormatArg(E v) : FormatArg(static_cast<std::underlying_type_t<E>>(v)) {}

    Kind kind() const { return _kind; }
    /// Appends the argument written with `format` (may be empty).
    void AppendTo(std::string& out, std::string_view format) const;

private:
    Kind _kind;
    union {
        std::int64_t i;
        std::uint64_t u;
        float f;
        double d;
        bool b;
        char c;
    } _u{};
    std::string_view _s;
};

/// Appends `format` with its items replaced by `args` to `out`.
void AppendComposite(std::string& out, std::string_view format, std::span<const FormatArg> args);

/// `format` with its items replaced by `args`.
std::string CompositeFormat(std::string_view format, std::span<const FormatArg> args);

template <typename... A>
std::string Format(std::string_view format, const A&... args) {
    if constexpr (sizeof...(A) == 0) {
        return CompositeFormat(format, {});
    } else {
        const FormatArg list[] = {FormatArg(args)...};
        return CompositeFormat(format, list);
    }
}

}  // namespace Hob::LogSystem
