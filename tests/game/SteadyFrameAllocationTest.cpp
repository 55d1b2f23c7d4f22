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
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "AllocCounter.hpp"
#include "RunDashJetpackScript.hpp"
#include "core/frame/LevelManager.hpp"
#include "game/GameApp.hpp"
#include "platform/GameServiceClient.hpp"
#include "platform/PlatformManager.hpp"
#include "ui/UIManager.hpp"
#include "world/saveload/SaveLoad.hpp"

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

namespace {

struct RouteCase {
    const char* level;
    int powerUp;  ///< what a new game holds on arriving there
};

class RouteFrameAllocation : public ::testing::TestWithParam<RouteCase> {};

// Each level's route played through as a player would, saving as the game
// does (runs, dashes, bubbles, doors, zombies, notes, pickups and their
// hints, checkpoints, autosaves). Counted are the frames while the route's
// level is the current one and loaded, from its first second on, until the
// level's exit or ending is touched: leaving a level loads the next one (or
// the ending's slides), which allocates by nature.
//
// What is counted is the game loop's own thread. A save is encoded on the
// save worker and its file written by the settings store's writer thread,
// beside the frames (the C library's file writing included); those threads
// are not a frame's work. Two frames of each save allocate on the loop's
// thread by design and are left out by name: the frame that asks for the
// save, which builds the record of every level's state handed to the encoder
// (a record for that save alone, so play can go on changing the world), and
// the frame that stores the encoded text in the settings (the store's new
// snapshot). So are the frames in which the game service writes its file
// (an achievement unlocked, a score sent: it writes at once, on the caller's
// thread, and answers whether the write worked). Moving the to-commit ids
// into the committed lists takes the level's spare list node and allocates
// nothing: counted where it happens without a save (the zombies wiped), and
// inside a checkpoint's save frame otherwise.
TEST_P(RouteFrameAllocation, TheRouteAllocatesNothingAfterTheFirstSecond) {
    const RouteCase& c = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("gv_route_alloc_" + std::to_string(::getpid()) + c.level);
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameOptions o;
    o.headless = true;
    o.dataDir = (dir / "data").string();
    o.contentDir = std::string(GV_SOURCE_DIR) + "/content";
    o.level = c.level;
    o.powerUp = c.powerUp;
    o.saveFromLevel = true;  // the route saves at its checkpoints and autosaves, as the game does
    o.frames = 6000;
    o.inputScript = std::string(GV_SOURCE_DIR) + "/tests/fixtures/runs/routes/" + c.level + ".txt";

    bool left = false;  // the exit or the ending was touched
    engine::Connection willChange = LevelManager::OnWillChangeLevel.Connect([&left] { left = true; });
    int readyAt = -1, counted = 0, saveFrames = 0;
    size_t saveSteps = 0;  // the save handler's requests, starts and ends and the service's writes so far
    std::vector<std::pair<int, uint64_t>> allocating;
    allocating.reserve(static_cast<size_t>(o.frames) + 1);  // the check itself allocates nothing in play
    std::optional<benchsupport::TraceScope> trace;  // the counted frames' call stacks, when asked for
    uint64_t last = benchsupport::ThreadAllocations();
    o.onFrame = [&](int frame) {
        const uint64_t added = benchsupport::ThreadAllocations() - last;
        size_t steps = 0;
        if (auto* saves = dynamic_cast<Hob::SaveLoadSystem::SaveLoad*>(PlatformManager::SaveLoadHandler()))
            steps = saves->SavesRequested() + saves->SavesStarted() + saves->SavesFinished();
        steps += GameServiceClient::FileWrites();
        const bool saved = steps != saveSteps;
        saveSteps = steps;
        const LevelManager* lm = LevelManager::Existing();
        const UIManager* ui = UIManager::Existing();
        if (left || LevelManager::InLevelTransition || (ui && ui->endingStarted())) {
            left = true;
            trace.reset();
        } else if (lm && lm->isCommonLoaded && !lm->isLoadingLevel && lm->currLevelName == c.level) {
            if (readyAt < 0) readyAt = frame;
            if (frame > readyAt + kFirstSecond) {
                if (!trace) trace.emplace();
                if (saved) {
                    ++saveFrames;
                } else {
                    ++counted;
                    if (added > 0) allocating.push_back({frame, added});
                }
            }
        }
        last = benchsupport::ThreadAllocations();  // the check's own look-ups are not the frame's
    };
    std::ostringstream out, err;
    const int status = RunGame(o, out, err);
    trace.reset();
    ASSERT_EQ(status, 0) << err.str();
    fs::remove_all(dir);

    ASSERT_GE(readyAt, 0) << "the level never became current";
    EXPECT_GT(counted, 1000) << "frames counted in the level";
    std::ostringstream where;
    for (size_t i = 0; i < allocating.size() && i < 40; ++i) where << allocating[i].first << ":" << allocating[i].second << " ";
    EXPECT_TRUE(allocating.empty()) << allocating.size() << " of " << counted << " frames allocated ("
                                    << saveFrames << " frames that saved or wrote the game service's file left out) (frame:allocations): " << where.str()
                                    << "(GV_BENCH_TRACE_ALLOCS=N shows the call stacks)";
}

const auto kRouteName = [](const ::testing::TestParamInfo<RouteCase>& i) { return std::string(i.param.level); };

INSTANTIATE_TEST_SUITE_P(Levels, RouteFrameAllocation,
                         ::testing::Values(RouteCase{"Level2", 0}, RouteCase{"Level3", 1}, RouteCase{"Level4", 3},
                                           RouteCase{"Level5", 7}, RouteCase{"Level6", 15}, RouteCase{"Level7", 0}),
                         kRouteName);

}  // namespace
