#include "core/log/HobLog.hpp"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace Hob::LogSystem {

namespace {

// Removes every <...> group (nested ones too) that is not inside parentheses
// of a function signature.
std::string StripTemplateArgs(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    int depth = 0;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // "operator<" and "operator<<" keep their angle brackets.
        if (depth == 0 && c == '<' && i >= 8 && name.substr(i - 8, 8) == "operator") {
            out += c;
            if (i + 1 < name.size() && name[i + 1] == '<') out += name[++i];
            continue;
        }
        if (c == '<') {
            ++depth;
        } else if (c == '>' && depth > 0) {
            --depth;
        } else if (depth == 0) {
            out += c;
        }
    }
    return out;
}

// Position just after the last "::" that is outside parentheses, or 0.
size_t AfterLastScope(std::string_view name) {
    int parens = 0;
    size_t after = 0;
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        char c = name[i];
        if (c == '(') ++parens;
        else if (c == ')') --parens;
        else if (parens == 0 && c == ':' && name[i + 1] == ':') {
            after = i + 2;
            ++i;
        }
    }
    return after;
}

const char* LevelTag(detail::Severity s) {
    switch (s) {
        case detail::Severity::Debug: return " - [DEBUG] - ";
        case detail::Severity::Warning: return " - [WARNING] - ";
        case detail::Severity::Error: return " - [ERROR] - ";
    }
    return " - [DEBUG] - ";
}

engine::LogLevel LevelOf(detail::Severity s) {
    switch (s) {
        case detail::Severity::Debug: return engine::LogLevel::Info;
        case detail::Severity::Warning: return engine::LogLevel::Warning;
        case detail::Severity::Error: return engine::LogLevel::Error;
    }
    return engine::LogLevel::Info;
}

// One buffer per thread, reused line after line, so steady logging does not
// allocate once the buffer has grown to the longest line.
std::string& LineBuffer() {
    thread_local std::string buffer;
    buffer.clear();
    return buffer;
}

}  // namespace

std::string SimpleTypeName(std::string_view demangled) {
    std::string stripped = StripTemplateArgs(demangled);
    std::string_view s(stripped);
    return std::string(s.substr(AfterLastScope(s)));
}

std::string SimpleTypeNameOf(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    return SimpleTypeName(status == 0 && demangled ? demangled.get() : type.name());
}

namespace detail {

void WriteLine(Severity severity, std::string_view prefix, std::string_view text) {
    std::string& line = LineBuffer();
    line += prefix;
    line += LevelTag(severity);
    line += text;
    engine::Log::Write(LevelOf(severity), line);
}

void WriteFormatted(Severity severity, std::string_view prefix, std::string_view format,
                    std::span<const FormatArg> args) {
    std::string& line = LineBuffer();
    line += prefix;
    line += LevelTag(severity);
    AppendComposite(line, format, args);
    engine::Log::Write(LevelOf(severity), line);
}

}  // namespace detail

std::string HobLog<void>::CallerPrefix(int stackIndex, const std::source_location& caller) {
    if (stackIndex <= 0) return {};
    return PrefixFromSignature(caller.function_name());
}

std::string HobLog<void>::PrefixFromSignature(std::string_view signature) {
    // Cut the parameter list: the first '(' outside template arguments.
    int angle = 0;
    size_t open = std::string_view::npos;
    for (size_t i = 0; i < signature.size(); ++i) {
        char c = signature[i];
        if (c == '<') ++angle;
        else if (c == '>' && angle > 0) --angle;
        else if (c == '(' && angle == 0) {
            open = i;
            break;
        }
    }
    std::string head = StripTemplateArgs(signature.substr(0, open));
    // The qualified name is the last word before the parameters (after the
    // return type and specifiers such as "static" or "virtual").
    size_t space = head.find_last_of(" *&");
    std::string_view qualified = std::string_view(head).substr(space == std::string::npos ? 0 : space + 1);
    size_t after = AfterLastScope(qualified);
    std::string_view method = qualified.substr(after);
    std::string type = after >= 2 ? SimpleTypeName(qualified.substr(0, after - 2)) : std::string();
    if (type.empty()) type = "UNKNOWN";
    return "[" + type + "." + (method.empty() ? std::string("UNKNOWN") : std::string(method)) + "]";
}

}  // namespace Hob::LogSystem
