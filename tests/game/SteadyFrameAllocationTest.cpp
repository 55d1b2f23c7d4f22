// The real game, headless, allocates nothing in a steady frame: Level2 with
// every power-up, played for 10,000 frames by an input script that runs,
// dashes, flies the jetpack and passes the level's jump bubble, its first
// actions coming after the first second. This binary links the shared
// counting allocator (every malloc, calloc, realloc and operator new of the
// process), and the frames after the first second must add nothing to it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "AllocCounter.hpp"
#include "RunDashJetpackScript.hpp"
#include "game/GameApp.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFrames = 10000;
constexpr int kFirstSecond = 60;

TEST(SteadyFrameAllocation, RunDashJetpackFramesAfterTheFirstSecondAllocateNothing) {
    const fs::path dir = fs::temp_directory_path() / ("gv_steady_alloc_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "input.txt") << benchsupport::RunDashJetpackScript(kFrames);

    GameOptions o;
    o.headless = true;
    o.dataDir = (dir / "data").string();
    o.contentDir = std::string(GV_SOURCE_DIR) + "/content";
    o.level = "Level2";
    o.powerUp = 31;
    o.frames = kFrames;
    o.inputScript = (dir / "input.txt").string();

    std::vector<uint64_t> perFrame(kFrames + 1, 0);
    uint64_t last = benchsupport::Allocations();
    int framesSeen = 0;
    o.onFrame = [&](int frame) {
        const uint64_t now = benchsupport::Allocations();
        if (frame >= 0 && frame <= kFrames) {
            perFrame[static_cast<size_t>(frame)] = now - last;
            ++framesSeen;
        }
        last = now;
    };
    std::ostringstream out, err;
    ASSERT_EQ(RunGame(o, out, err), 0) << err.str();
    fs::remove_all(dir);

    ASSERT_GE(framesSeen, kFrames) << "the game stopped early";
    uint64_t firstSecond = 0;
    for (int f = 1; f <= kFirstSecond; ++f) firstSecond += perFrame[static_cast<size_t>(f)];
    EXPECT_GT(firstSecond, 0u) << "the counter sees the level's load";
    std::vector<int> allocating;
    uint64_t steady = 0;
    for (int f = kFirstSecond + 1; f <= kFrames; ++f)
        if (perFrame[static_cast<size_t>(f)] > 0) {
            steady += perFrame[static_cast<size_t>(f)];
            if (allocating.size() < 10) allocating.push_back(f);
        }
    std::ostringstream where;
    for (int f : allocating) where << f << " ";
    EXPECT_EQ(steady, 0u) << "frames that allocated (first ten): " << where.str()
                          << "(bench_game with GV_BENCH_TRACE_ALLOCS=N shows the call stacks)";
}

}  // namespace
