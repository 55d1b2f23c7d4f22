// The engine's log sink: lines reach standard error and the log file whole,
// listeners and captures see them with their level, and concurrent writers
// never interleave inside a line.

#include "engine/log/Log.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// The process id in the name keeps test processes running at the same time out of each other's
// folders. Clearing the folder first matters because the log file is appended to: a game.log left
// by an earlier process with the same id would add lines and break the exact counts. Within one
// process each test must pass its own name.
fs::path FreshDir(const char* name) {
    fs::path dir = fs::temp_directory_path() / ("gv_log_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A file that can't be opened gives an empty vector, just like an empty file, so callers check the
// size before they index.
std::vector<std::string> ReadLines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// Redirects fd 2 into a file for the lifetime of the object.
class StderrRedirect {
public:
    explicit StderrRedirect(const fs::path& p) {
        // Anything still buffered in stderr must go out while fd 2 points at the old target, or it
        // would land in the file.
        std::fflush(stderr);
        // This duplicate is the sole handle on the original stderr once fd 2 is replaced; the
        // destructor puts it back.
        _saved = ::dup(STDERR_FILENO);
        int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, STDERR_FILENO);
        ::close(fd);
    }
    ~StderrRedirect() {
        ::dup2(_saved, STDERR_FILENO);
        ::close(_saved);
    }

private:
    int _saved;
};

TEST(Log, LineGoesToStderrAsGivenAndToTheFileWithATimeStamp) {
    fs::path dir = FreshDir("both");
    ASSERT_TRUE(engine::Log::SetLogFile(dir / "game.log"));
    EXPECT_EQ(engine::Log::LogFile(), dir / "game.log");
    {
        StderrRedirect redirect(dir / "stderr.txt");
        // The text already carries a [WARNING] tag, and the line is expected unchanged. A bare "w"
        // gets the tag put in front, as the capture test below shows.
        engine::Log::Warning("Door - [WARNING] - stuck");
        engine::Log::Info("second line");
    }
    engine::Log::CloseLogFile();
    // Runs after the redirect has ended and the log file is closed, so it must show up in neither
    // file; both are checked for exactly two lines.
    engine::Log::Info("after close: not in the file");

    EXPECT_EQ(ReadLines(dir / "stderr.txt"),
              (std::vector<std::string>{"Door - [WARNING] - stuck", "second line"}));
    auto lines = ReadLines(dir / "game.log");
    ASSERT_EQ(lines.size(), 2u);
    // Group 1 is whatever follows the UTC stamp with milliseconds and one space, so comparing it
    // with the original text proves that the stamp is the sole addition.
    std::regex stamped(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z (.*)$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, stamped)) << lines[0];
    EXPECT_EQ(m[1], "Door - [WARNING] - stuck");
    ASSERT_TRUE(std::regex_match(lines[1], m, stamped)) << lines[1];
    EXPECT_EQ(m[1], "second line");
    EXPECT_TRUE(engine::Log::LogFile().empty());
}

TEST(Log, FileIsAppendedNotTruncated) {
    fs::path dir = FreshDir("append");
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(engine::Log::SetLogFile(dir / "game.log"));
        engine::LogCapture quiet(true);
        engine::Log::Info("run " + std::to_string(run));
        engine::Log::CloseLogFile();
    }
    // A second open that truncated would leave one line, "run 1", instead of two.
    auto lines = ReadLines(dir / "game.log");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("run 0"), std::string::npos);
    EXPECT_NE(lines[1].find("run 1"), std::string::npos);
}

TEST(Log, UnopenableFileIsReportedAndStderrStillWorks) {
    fs::path dir = FreshDir("bad");
    // The capture has to exist before SetLogFile is called, because the failure is reported
    // through the log itself as an Error line.
    engine::LogCapture capture(true);
    // FreshDir creates just the outer folder, and SetLogFile is expected to fail rather than
    // create the missing one.
    EXPECT_FALSE(engine::Log::SetLogFile(dir / "missing-folder" / "game.log"));
    EXPECT_TRUE(engine::Log::LogFile().empty());
    ASSERT_EQ(capture.Count(engine::LogLevel::Error, "missing-folder/game.log"), 1) << capture.Dump();
    engine::Log::Info("still logging");
    EXPECT_TRUE(capture.Contains("still logging"));
}

TEST(Log, CaptureSeesLevelsAndOnlyItsOwnLifetime) {
    engine::Log::Info("before the capture");
    engine::LogCapture capture(true);
    engine::Log::Info("i");
    engine::Log::Warning("w");
    engine::Log::Error("e");
    auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 3u) << capture.Dump();
    EXPECT_EQ(lines[0].level, engine::LogLevel::Info);
    EXPECT_EQ(lines[1].level, engine::LogLevel::Warning);
    EXPECT_EQ(lines[2].level, engine::LogLevel::Error);
    EXPECT_EQ(lines[0].text, "i");
    EXPECT_EQ(lines[1].text, "[WARNING] w") << "the engine's own lines name their level";
    EXPECT_EQ(lines[2].text, "[ERROR] e");
    // Count with a level needs both to match: "e" was logged, but as an Error, so asking for it
    // among the warnings gives 0.
    EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "e"), 0);
    EXPECT_FALSE(capture.Contains("before"));
    capture.Clear();
    EXPECT_TRUE(capture.Lines().empty());
}

TEST(Log, NestedCapturesBothSeeLinesAndRemovalStopsDelivery) {
    auto outer = std::make_unique<engine::LogCapture>(true);
    {
        engine::LogCapture inner(true);
        engine::Log::Info("both");
        EXPECT_EQ(inner.Count("both"), 1);
    }
    // Logged once inner is destroyed: taking one listener away must not disturb delivery to the
    // other.
    engine::Log::Info("outer only");
    EXPECT_EQ(outer->Count("both"), 1);
    EXPECT_EQ(outer->Count("outer only"), 1);
}

TEST(Log, ConcurrentWritersNeverInterleaveInsideALine) {
    fs::path dir = FreshDir("threads");
    ASSERT_TRUE(engine::Log::SetLogFile(dir / "game.log"));
    engine::LogCapture capture(true);
    constexpr int kThreads = 8, kLines = 400;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // Long lines make a torn write visible.
            std::string body(300, static_cast<char>('a' + t));
            // Thread 2, for example, writes "T2 " and 300 times 'c', so a foreign fragment inside
            // a line shows up as a wrong letter or length.
            for (int i = 0; i < kLines; ++i) engine::Log::Info("T" + std::to_string(t) + " " + body);
        });
    }
    // Joining before the close ensures that all 8 * 400 = 3200 lines are written while the file is
    // still open.
    for (auto& th : threads) th.join();
    engine::Log::CloseLogFile();

    EXPECT_EQ(capture.Lines().size(), static_cast<size_t>(kThreads * kLines));
    auto lines = ReadLines(dir / "game.log");
    ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
    // The ranges 0-7 and a-h follow from kThreads being 8; a higher thread count needs wider ones.
    std::regex whole(R"(^\S+Z T([0-7]) ([a-h]{300})$)");
    std::vector<int> perThread(kThreads, 0);
    for (const auto& l : lines) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(l, m, whole)) << l.substr(0, 80);
        int t = std::stoi(m[1]);
        // The pattern alone would accept "T0" followed by 300 mixed letters; this ties the body to
        // the thread that wrote it.
        ASSERT_EQ(m[2].str(), std::string(300, static_cast<char>('a' + t)));
        ++perThread[t];
    }
    for (int n : perThread) EXPECT_EQ(n, kLines);
}

}  // namespace
