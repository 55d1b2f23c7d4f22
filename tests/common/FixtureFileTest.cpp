// The fixture reader: a file it cannot use fails with the path it looked for
// and leaves the caller's text alone; a file it can use is read byte for byte.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/FixtureFile.hpp"

namespace fs = std::filesystem;

TEST(FixtureFile, AFileItCannotUseFailsNamingThePath) {
    // The process id keeps runs in parallel apart. Ids get reused, so the folder is removed before
    // it is made, in case an earlier run stopped before its own cleanup.
    const fs::path dir = fs::temp_directory_path() / ("gv-fixture-file-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The temporary stream creates the file and closes it at the end of the statement, leaving
    // zero bytes on disk.
    std::ofstream(dir / "empty.txt", std::ios::binary).flush();
    struct Case {
        fs::path path;
        const char* problem;
    };
    const Case cases[] = {
        {gvtest::FixturePath("nrbf/no-such-file.b64"), "No such file"},
        {dir / "missing-folder" / "value.b64", "No such file"},
        {gvtest::FixturePath("nrbf"), "is not a file"},
        {dir / "empty.txt", "is empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // Starts non-empty so that a failed read that cleared or overwrote the text would show.
        std::string text = "kept";
        const ::testing::AssertionResult r = gvtest::ReadTestFile(c.path, text);
        EXPECT_FALSE(r);
        EXPECT_NE(std::string(r.message()).find(c.path.string()), std::string::npos) << r.message();
        EXPECT_NE(std::string(r.message()).find(c.problem), std::string::npos) << r.message();
        EXPECT_EQ(text, "kept");
    }
    fs::remove_all(dir);
}

TEST(FixtureFile, ReadsTheRepositorysFixturesWhole) {
    for (const char* name : {"nrbf/save-full.b64", "nrbf/save-full.json", "nrbf/save-full.records.txt"}) {
        SCOPED_TRACE(name);
        const fs::path path = gvtest::FixturePath(name);
        std::string text;
        ASSERT_TRUE(gvtest::ReadFixture(name, text));
        // The size on disk is the measure: text cut short or with converted line ends would differ
        // in length.
        EXPECT_EQ(text.size(), fs::file_size(path));
    }
}
