#pragma once
// Shared helpers of the settings store tests.

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace storetest {

/// A fresh, empty folder for one test, removed when the object goes.
class TempDir {
public:
    explicit TempDir(const std::string& name) {
        _path = std::filesystem::temp_directory_path() /
                ("gv_store_" + std::to_string(::getpid()) + "_" + name);
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

inline std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline void WriteFile(const std::filesystem::path& p, const std::string& content) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << content;
}

/// Every byte value 0..255, then some invalid UTF-8 and separators.
inline std::string AllBytes() {
    std::string s;
    for (int i = 0; i < 256; ++i) s += static_cast<char>(i);
    s += std::string("\xC3\x28\xFF\xFE % %25 %zz \r\n end 0 ", 21);
    return s;
}

}  // namespace storetest
