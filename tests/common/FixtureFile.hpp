#pragma once
// Reading the files kept under tests/fixtures/. Every test that needs one goes
// through ReadFixture, so a file that is missing, unreadable or empty fails
// the test with the path it looked for, instead of reading as an empty text.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace gvtest {

/// The path of a fixture: `name` is relative to tests/fixtures/, for example
/// "nrbf/save-full.b64". For handing the file to a tool; read it with
/// ReadFixture.
inline std::filesystem::path FixturePath(const std::string& name) {
    return std::filesystem::path(GV_SOURCE_DIR) / "tests" / "fixtures" / name;
}

/// Reads the file at `path` whole into `text`. On a failure the message names
/// the path and what is wrong (missing, not a file, unreadable, empty), and
/// `text` is left as it was.
inline ::testing::AssertionResult ReadTestFile(const std::filesystem::path& path, std::string& text) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) return ::testing::AssertionFailure() << "cannot read the fixture " << path.string() << ": " << ec.message();
    if (!std::filesystem::is_regular_file(status))
        return ::testing::AssertionFailure() << "the fixture " << path.string() << " is not a file";
    std::ifstream in(path, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << "cannot open the fixture " << path.string();
    std::ostringstream content;
    content << in.rdbuf();
    if (in.bad()) return ::testing::AssertionFailure() << "reading the fixture " << path.string() << " failed";
    std::string read = std::move(content).str();
    if (read.empty()) return ::testing::AssertionFailure() << "the fixture " << path.string() << " is empty";
    text = std::move(read);
    return ::testing::AssertionSuccess();
}

/// Reads the fixture `name` (see FixturePath) whole into `text`. Use it as
/// `ASSERT_TRUE(gvtest::ReadFixture("nrbf/save-full.b64", text));`.
inline ::testing::AssertionResult ReadFixture(const std::string& name, std::string& text) {
    return ReadTestFile(FixturePath(name), text);
}

}  // namespace gvtest
