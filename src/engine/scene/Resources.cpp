/*
 * Turns resource names into paths under one content root and reads whole files. Resolve puts a
 * name through IsSafeName before joining it to the root; Exists and ReadText both go through
 * Resolve, while ReadFile opens the path it is given as it stands. The root is shared by the whole
 * process and read again on each Resolve, so a SetRoot call affects only paths built after it.
 */
#include "engine/scene/Resources.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef GV_DEFAULT_CONTENT_DIR
#define GV_DEFAULT_CONTENT_DIR "content"
#endif

namespace engine {

namespace {
// The environment is read once, on the first call, so later changes to it have no effect. A
// variable set to the empty string counts as unset.
std::string& RootRef() {
    static std::string root = [] {
        if (const char* e = std::getenv("GLOOMVAULT_CONTENT"); e && *e) return std::string(e);
        return std::string(GV_DEFAULT_CONTENT_DIR);
    }();
    return root;
}
}  // namespace

const std::string& Resources::Root() { return RootRef(); }
void Resources::SetRoot(std::string root) { RootRef() = std::move(root); }

bool Resources::IsSafeName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.find('\0') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.size() > 1 && name[1] == ':') return false;
    size_t start = 0;
    // Compares whole parts between slashes: "a/../b" is refused at its second part, while "a..b"
    // passes.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        std::string part = name.substr(start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    return true;
}

Result<std::string> Resources::Resolve(const std::string& name) {
    if (!IsSafeName(name)) return Error{"", "resource name \"" + name + "\" is refused (absolute or contains \"..\")"};
    return Root() + "/" + name;
}

bool Resources::Exists(const std::string& name) {
    auto p = Resolve(name);
    // The error_code overload makes a failed file query answer false instead of throwing.
    std::error_code ec;
    return p && std::filesystem::is_regular_file(*p, ec);
}

Result<std::string> Resources::ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error{path, std::string("cannot open (") + std::strerror(errno) + ")"};
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Result<std::string> Resources::ReadText(const std::string& name) {
    Result<std::string> p = Resolve(name);
    if (!p) return p;
    return ReadFile(*p);
}

}  // namespace engine
