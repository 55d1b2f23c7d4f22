// What verifying a run log costs against the run's own play time: the route
// with a long stand in its first level (1 and 30 minutes of play), played
// again headless from a new game on one core; and the headless frame of the
// game's own levels, the unit a verification of a real run is made of.
// The heap allocations of each (every thread of this process, by the shared
// counter) are reported per frame played, the load included.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>

#include "AllocCounter.hpp"
#include "BenchRoute.hpp"
#include "engine/log/Log.hpp"
#include "game/RunVerifier.hpp"

namespace {

void BM_VerifyRouteRun(benchmark::State& state) {
    const int minutes = static_cast<int>(state.range(0));
    static std::map<int, std::pair<std::filesystem::path, leaderboard::RunLog>> made;
    engine::Log::SetStderrEnabled(false);
    if (!made.count(minutes)) {
        auto dir = benchroute::Make("verify_" + std::to_string(minutes));
        made[minutes] = {dir, benchroute::Record(dir, minutes * 3600)};
    }
    const auto& [dir, log] = made[minutes];
    if (log.frames.empty()) {
        state.SkipWithError("the route run was not recorded");
        return;
    }
    double seconds = 0;
    bool ok = true;
    const uint64_t allocsBefore = benchsupport::Allocations();
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto v = VerifyRunLog(log, (dir / "content").string());
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ok = static_cast<bool>(v);
        state.SetIterationTime(seconds);
    }
    engine::Log::SetStderrEnabled(true);
    if (!ok) state.SkipWithError("the log did not verify");
    state.counters["play_s"] = log.playTime;
    state.counters["frames"] = static_cast<double>(log.frames.size());
    state.counters["verify_s"] = seconds;
    state.counters["cost_pct"] = 100.0 * seconds / log.playTime;
    state.counters["allocs_per_frame"] = static_cast<double>(benchsupport::Allocations() - allocsBefore) /
                                         (static_cast<double>(log.frames.size()) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_VerifyRouteRun)->Arg(1)->Arg(30)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// One headless frame of a level of the game (the player running right, then
// left), as a share of the 1/60 s it stands for.
void BM_HeadlessFrameOfTheGame(benchmark::State& state) {
    const std::string level = "Level" + std::to_string(state.range(0));
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "gv_bench_frames";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "input.txt") << "30 key RightArrow down\n1500 key RightArrow up\n1510 key LeftArrow down\n";
    constexpr int kFrames = 3000;
    engine::Log::SetStderrEnabled(false);
    double seconds = 0;
    const uint64_t allocsBefore = benchsupport::Allocations();
    for (auto _ : state) {
        GameOptions opts;
        opts.headless = true;
        opts.level = level;
        opts.dataDir = (dir / "data").string();
        opts.inputScript = (dir / "input.txt").string();
        opts.frames = kFrames;
        std::ostringstream out, err;
        opts.dumpState = true;
        const auto t0 = std::chrono::steady_clock::now();
        const int status = RunGame(opts, out, err);
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        // The run played all its frames (the player may have left the level by its exits).
        if (status != 0 || out.str().find("\"frame\": " + std::to_string(kFrames)) == std::string::npos) {
            state.SkipWithError(("the level did not play: " + err.str()).c_str());
            break;
        }
    }
    engine::Log::SetStderrEnabled(true);
    state.counters["us_per_frame"] = 1e6 * seconds / kFrames;
    state.counters["cost_pct"] = 100.0 * seconds / (kFrames / 60.0);
    state.counters["allocs_per_frame"] = static_cast<double>(benchsupport::Allocations() - allocsBefore) /
                                         (static_cast<double>(kFrames) * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_HeadlessFrameOfTheGame)->DenseRange(2, 6)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
