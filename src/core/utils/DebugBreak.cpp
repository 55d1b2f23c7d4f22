/*
 * Logs a failure and, when Linux reports a tracer, stops the process there. The process status is
 * read afresh on each call, so a debugger attached later is noticed.
 */
#include "core/utils/DebugBreak.hpp"

#include <charconv>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/log/Log.hpp"

namespace Hob {

int TracerPidFromStatus(std::string_view text) {
    constexpr std::string_view key = "TracerPid:";
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // The key must start the line, so the same text further along a line does not match.
        if (line.substr(0, key.size()) == key) {
            line.remove_prefix(key.size());
            while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
            int pid = -1;
            auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), pid);
            if (ec != std::errc{} || ptr == line.data()) return -1;
            return pid;
        }
        pos = end + 1;
    }
    return -1;
}

bool IsDebuggerAttached() {
#ifdef __linux__
    std::ifstream in("/proc/self/status");
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    // The kernel reports 0 when nobody is tracing and the parser answers -1 on failure, so only a
    // positive pid counts.
    return TracerPidFromStatus(ss.str()) > 0;
#else
    return false;
#endif
}

bool DebugBreakIfAttached(std::string_view message) {
    // Logged first, so the message is handed over before the process stops.
    engine::Log::Error(message);
    if (!IsDebuggerAttached()) return false;
    std::raise(SIGTRAP);
    return true;
}

}  // namespace Hob
