#include "engine/log/Assert.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/log/Log.hpp"

namespace engine::detail {

namespace {
std::string Line(const char* cond, const char* msg, const char* file, int line) {
    return std::string(file) + ":" + std::to_string(line) + ": assertion failed: " + msg + " (" + cond + ")";
}
}  // namespace

void AssertAbort(const char* cond, const char* msg, const char* file, int line) {
    // Straight to stderr: the log sink may be what is broken.
    std::fprintf(stderr, "%s\n", Line(cond, msg, file, line).c_str());
    std::fflush(stderr);
    std::abort();
}

void AssertLog(const char* cond, const char* msg, const char* file, int line) {
    Log::Error(Line(cond, msg, file, line));
}

}  // namespace engine::detail
