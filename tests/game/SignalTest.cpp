// The game binary as a process: SIGTERM and SIGINT end a run as the player's
// quit does, with the quit save written and a zero status.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "engine/store/SettingsStore.hpp"

namespace {

// A file that does not exist yet reads as an empty string, so the log can be polled before the
// child has created it.
std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

class StopSignal : public ::testing::TestWithParam<int> {};

TEST_P(StopSignal, EndsTheRunWithTheQuitSaveAndStatusZero) {
    const int signal = GetParam();
    const auto dir = std::filesystem::temp_directory_path() /
                     ("gv_signal_" + std::to_string(::getpid()) + "_" + std::to_string(signal));
    // A directory left under a reused process id could hold an old log or save that would satisfy
    // the checks below.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // New game; the late line keeps the run going until the signal.
    std::ofstream(dir / "input.txt") << "5 key Return tap\n100000000 key A tap\n";
    // Built before the fork, so the child has only to take their pointers and exec.
    const std::string data = (dir / "data").string(), content = std::string(GV_SOURCE_DIR) + "/content",
                      script = (dir / "input.txt").string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // If exec fails, _exit ends the child without running the exit handlers or flushing the
    // buffers copied from the test process; status 127 then fails the zero check.
    if (child == 0) {
        ::execl(GLOOMVAULT_PATH, GLOOMVAULT_PATH, "--headless", "--data-dir", data.c_str(), "--content",
                content.c_str(), "--input-script", script.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Wait (at most 20 s) until the level is being played.
    const auto log = dir / "data" / "gloomvault.log";
    bool playing = false;
    for (int i = 0; i < 400 && !playing; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        playing = ReadAll(log).find("isLoadingLevel false") != std::string::npos;
    }
    // EXPECT, not ASSERT: returning here would leave the child running and unreaped.
    EXPECT_TRUE(playing) << ReadAll(log);
    ::kill(child, signal);
    int status = 0;
    pid_t done = 0;
    // With WNOHANG, 0 means still running; the child's pid or -1 ends the loop. 400 waits of 50 ms
    // make the 20 s.
    for (int i = 0; i < 400 && done == 0; ++i) {
        done = ::waitpid(child, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (done == 0) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
        FAIL() << "the game did not end within 20 s of the signal";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal itself (" << WTERMSIG(status) << ")";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // Opened only after the child has been reaped, so nothing it writes can come later.
    engine::SettingsStore store(engine::SettingsStore::FileIn(data));
    EXPECT_FALSE(store.GetString("GloomvaultSaveData").empty()) << "the quit save was written";
    EXPECT_NE(ReadAll(log).find("received: quitting"), std::string::npos);
    // A failed ASSERT or FAIL returns earlier and leaves the directory behind.
    std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(TermAndInt, StopSignal, ::testing::Values(SIGTERM, SIGINT));

}  // namespace
