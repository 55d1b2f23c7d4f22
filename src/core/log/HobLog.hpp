#pragma once
// The game's per-class logger.
//
//     class DoorBehaviour : public engine::Component {
//         static inline const Hob::LogSystem::HobLog<DoorBehaviour> Log{};
//         ...
//         Log.Warning("Door {0} has no switch", doorId);
//     };
//
// writes "DoorBehaviour - [WARNING] - Door 3 has no switch" to the engine's
// log. Debug lines go out at information level, Warning at warning level,
// Error at error level. The class name is the simple name of T (no
// namespaces, no template arguments), worked out once, on first use.
//
// `HobLog<>` (that is, HobLog<void>) is the static logger for code that has
// no logger of its own: `HobLog<>::Error("Bad {0}", x)` writes
// " - [ERROR] - Bad ..." where the part before " - " is the caller prefix.
// The prefix is empty while `StackIndex` is 0 or less, which it always is in
// the shipped game. C++ cannot look up a caller N frames up the stack, so a
// positive stack index names the immediate caller instead: the call site's
// std::source_location (captured automatically by the message argument)
// gives "[DeclaringType.Method]", with "UNKNOWN" where the function has no
// declaring type.
//
// Formatting follows the composite format of CompositeFormat.hpp and never
// throws. The overloads with no arguments write the text as it stands, braces
// and all.

#include <source_location>
#include <string>
#include <string_view>
#include <typeinfo>

#include "core/log/CompositeFormat.hpp"
#include "engine/log/Log.hpp"

namespace Hob::LogSystem {

/// The simple name of a demangled C++ type name: "Hob::A::Door<int>" -> "Door".
std::string SimpleTypeName(std::string_view demangledName);
/// Demangles a typeid name and takes its simple name.
std::string SimpleTypeNameOf(const std::type_info& type);

namespace detail {
enum class Severity { Debug, Warning, Error };
/// Writes "{prefix} - [DEBUG] - {text}" (or WARNING, ERROR) to the engine log.
void WriteLine(Severity severity, std::string_view prefix, std::string_view text);
/// The same after composite formatting of `format` with `args`.
void WriteFormatted(Severity severity, std::string_view prefix, std::string_view format,
                    std::span<const FormatArg> args);
}  // namespace detail

template <typename T = void>
class HobLog {
public:
    /// The simple name of T, taken once.
    static const std::string& ClassName() {
        static const std::string name = SimpleTypeNameOf(typeid(T));
        return name;
    }

    void Debug(std::string_view text) const { detail::WriteLine(detail::Severity::Debug, ClassName(), text); }
    void Warning(std::string_view text) const {
        detail::WriteLine(detail::Severity::Warning, ClassName(), text);
    }
    void Error(std::string_view text) const { detail::WriteLine(detail::Severity::Error, ClassName(), text); }

    template <typename A0, typename... A>
    void Debug(std::string_view format, const A0& a0, const A&... args) const {
        Write(detail::Severity::Debug, format, a0, args...);
    }
    template <typename A0, typename... A>
    void Warning(std::string_view format, const A0& a0, const A&... args) const {
        Write(detail::Severity::Warning, format, a0, args...);
    }
    template <typename A0, typename... A>
    void Error(std::string_view format, const A0& a0, const A&... args) const {
        Write(detail::Severity::Error, format, a0, args...);
    }

private:
    template <typename... A>
    static void Write(detail::Severity s, std::string_view format, const A&... args) {
        const FormatArg list[] = {FormatArg(args)...};
        detail::WriteFormatted(s, ClassName(), format, list);
    }
};

/// The static, non-generic logger.
template <>
class HobLog<void> {
public:
    /// Stack depth of the caller named in the prefix; 0 leaves it empty.
    static constexpr int StackIndex = 0;

    /// A message text together with the place it is logged from. Built
    /// implicitly from any string, so callers just pass the text.
    struct Text {
        std::string_view text;
        std::source_location caller;
        Text(const char* t, std::source_location c = std::source_location::current())
            : text(t ? std::string_view(t) : std::string_view()), caller(c) {}
        Text(std::string_view t, std::source_location c = std::source_location::current())
            : text(t), caller(c) {}
        Text(const std::string& t, std::source_location c = std::source_location::current())
            : text(t), caller(c) {}
    };

    static void Debug(Text text) { Line(detail::Severity::Debug, text); }
    static void Warning(Text text) { Line(detail::Severity::Warning, text); }
    static void Error(Text text) { Line(detail::Severity::Error, text); }

    template <typename A0, typename... A>
    static void Debug(Text format, const A0& a0, const A&... args) {
        Write(detail::Severity::Debug, format, a0, args...);
    }
    template <typename A0, typename... A>
    static void Warning(Text format, const A0& a0, const A&... args) {
        Write(detail::Severity::Warning, format, a0, args...);
    }
    template <typename A0, typename... A>
    static void Error(Text format, const A0& a0, const A&... args) {
        Write(detail::Severity::Error, format, a0, args...);
    }

    /// The caller prefix for a stack index: empty when `stackIndex` <= 0,
    /// otherwise "[Type.Method]" of the function named by `caller`
    /// ("UNKNOWN" for a part that cannot be determined).
    static std::string CallerPrefix(int stackIndex, const std::source_location& caller);
    /// "[Type.Method]" from a compiler's function signature text, e.g.
    /// "void Hob::Door::Open(int)" -> "[Door.Open]".
    static std::string PrefixFromSignature(std::string_view signature);

private:
    static void Line(detail::Severity s, const Text& text) {
        detail::WriteLine(s, CallerPrefix(StackIndex, text.caller), text.text);
    }
    template <typename... A>
    static void Write(detail::Severity s, const Text& format, const A&... args) {
        const FormatArg list[] = {FormatArg(args)...};
        detail::WriteFormatted(s, CallerPrefix(StackIndex, format.caller), format.text, list);
    }
};

}  // namespace Hob::LogSystem
