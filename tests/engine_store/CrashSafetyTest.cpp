// Crash safety of the settings file: a child process flushes numbered
// generations in a loop and is killed with SIGKILL at random moments. After
// each kill the file must parse and hold either the last generation whose
// flush the child saw complete, or the one it was writing; never an older
// one, never a torn file. The next child starts from that file, so loading
// after a crash is exercised too.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <iostream>
#include <random>
#include <thread>

#include "CrashPayload.hpp"
#include "StoreTestUtil.hpp"
#include "engine/store/AtomicFile.hpp"
#include "engine/store/StoreFormat.hpp"

namespace {

namespace fs = std::filesystem;

// Reads one 8-byte record; false at end of file.
bool ReadRecord(int fd, std::int64_t& value) {
    char* p = reinterpret_cast<char*>(&value);
    size_t got = 0;
    while (got < sizeof value) {
        ssize_t n = ::read(fd, p + got, sizeof value - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<size_t>(n);
    }
    return true;
}

TEST(SettingsStoreCrash, KilledWriterLeavesTheLastCompletedOrTheNextGeneration) {
    storetest::TempDir dir("crash");
    const fs::path file = dir.path() / "settings.store";
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::bernoulli_distribution coin(0.5);
    double generationUs = 10000;  // measured in the first run

    constexpr int kKills = 40;
    std::int64_t known = 0;  // the generation the file held at the last check
    int heldNext = 0, tempLeft = 0, reportedTotal = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::dup2(fds[1], STDOUT_FILENO);
            ::execl(GV_STORE_CRASH_CHILD, GV_STORE_CRASH_CHILD, file.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);

        std::int64_t start = -1, last = -1, record = 0;
        bool started = ReadRecord(fds[0], start);
        last = start;
        if (started) {
            // Every other run (and the first) sees one flush complete and
            // measures how long a generation takes; the kill then falls at a
            // random moment within about one and a half generations, so kills
            // land during loading, writing, syncing and renaming alike, on a
            // fast build and on a slow (sanitizer) one.
            if (kill == 0 || coin(rng)) {
                auto t0 = std::chrono::steady_clock::now();
                if (ReadRecord(fds[0], record)) {
                    ASSERT_EQ(record, last + 1);
                    last = record;
                    ++reportedTotal;
                    double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
                    generationUs = kill == 0 ? us : 0.7 * generationUs + 0.3 * us;
                }
            }
            std::uniform_real_distribution<double> delay(0.0, 1.5 * generationUs);
            std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(delay(rng))));
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        while (ReadRecord(fds[0], record)) {
            ASSERT_EQ(record, last + 1) << "generations are reported in order";
            last = record;
            ++reportedTotal;
        }
        ::close(fds[0]);
        ASSERT_TRUE(started) << "the child did not start; status " << status;
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the child ended by itself with status " << status;
        ASSERT_EQ(start, known) << "the child loaded another generation than the file held";

        if (fs::exists(file.string() + ".tmp")) ++tempLeft;
        if (!fs::exists(file)) {
            ASSERT_EQ(last, 0) << "a completed flush left no file";
            continue;
        }
        auto text = engine::ReadWholeFile(file);
        ASSERT_TRUE(text) << text.error().ToString();
        auto parsed = engine::StoreFormat::Parse(*text);
        ASSERT_TRUE(parsed) << "torn file after a kill: " << parsed.error().ToString();
        const engine::StoreEntries& entries = *parsed;
        auto it = entries.find("Generation");
        ASSERT_NE(it, entries.end());
        std::int64_t held = std::get<std::int32_t>(it->second);
        ASSERT_TRUE(held == last || held == last + 1)
            << "file holds generation " << held << ", last completed flush was " << last;
        ASSERT_EQ(crashtest::Check(entries, static_cast<std::int32_t>(held)), "") << "generation " << held;
        heldNext += held == last + 1;
        known = held;
    }
    // Nothing but the file and, perhaps, the temporary of a killed write.
    for (const auto& e : fs::directory_iterator(dir.path())) {
        std::string name = e.path().filename().string();
        EXPECT_TRUE(name == "settings.store" || name == "settings.store.tmp") << name;
    }
    EXPECT_GT(known, 0) << "no flush ever completed; the test proved nothing";
    std::cout << "[ crash    ] " << kKills << " kills, one generation ~" << static_cast<int>(generationUs / 1000)
              << " ms, " << reportedTotal << " completed flushes reported, final generation "
              << known << "; file held the generation being written after " << heldNext
              << " kills; a temporary file was left by " << tempLeft << " kills\n";
}

}  // namespace
