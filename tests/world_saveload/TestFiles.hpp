/*
 * Helpers that locate fixtures and read them in binary mode, so that line endings and other bytes
 * arrive unchanged.
 */
#pragma once
#include <fstream>
#include <sstream>
#include <string>

namespace saveload_test {

// A file that cannot be opened gives an empty string, just as an empty file does.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::string FixturePath(const std::string& name) { return std::string(GV_SHARED_DIR) + "/fixtures/nrbf/" + name; }

}  // namespace saveload_test
