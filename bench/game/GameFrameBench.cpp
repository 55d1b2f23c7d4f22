// The real game, headless, frame by frame (through GameOptions::onFrame):
//
//   allocations  10,000 frames of Level2 with every power-up, the character
//                running both ways, dashing and flying the jetpack, driven by
//                an input script of key lines whose first actions come after
//                the first second; the heap allocations of every frame after
//                it are counted and any makes the run fail (exit status 1).
//   scaling      copies of Level2 widened 1×, 4×, 16× and 64×: the tile
//                layers repeated side by side with the plain objects placed
//                on them (spikes, checkpoints, the safety net; breakable
//                tiles come with the tiles), the level's classed objects
//                (spawners, portal, script, bubble) once, so the same things
//                move while the static content grows. Each copy plays the
//                same input; rounds run interleaved (1 4 16 64 1 4 ...) and
//                each figure is the lowest of the rounds' median frame times.
//
// Usage: bench_game [--frames N] [--scale-frames N] [--rounds N] [--only allocations|scaling]
// GV_BENCH_TRACE_ALLOCS=N prints the call stacks of the first N allocations
// of the steady frames (from frame GV_BENCH_TRACE_FROM_FRAME, default 60).

#include <algorithm>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "AllocCounter.hpp"
#include "RunDashJetpackScript.hpp"
#include "game/GameApp.hpp"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr int kSteadyAfter = 60;  // frames of the first second (60 frames a second)

/// Level2 widened `k` times (see the top of the file).
Json ScaledLevel(const Json& level, int k) {
    Json m = level;
    const int w = m["width"].get<int>();
    const int h = m["height"].get<int>();
    const double mapPx = static_cast<double>(w) * m["tilewidth"].get<int>();
    m["width"] = w * k;
    int nextId = m["nextobjectid"].get<int>();
    std::function<void(Json&)> scale = [&](Json& layers) {
        for (Json& l : layers) {
            const std::string type = l["type"];
            if (type == "group") {
                scale(l["layers"]);
            } else if (type == "tilelayer") {
                const Json data = l["data"];
                Json wide = Json::array();
                for (int row = 0; row < h; ++row)
                    for (int c = 0; c < k; ++c)
                        for (int x = 0; x < w; ++x) wide.push_back(data[static_cast<size_t>(row * w + x)]);
                l["data"] = wide;
                l["width"] = w * k;
            } else if (type == "objectgroup") {
                Json objects = l["objects"];
                for (int c = 1; c < k; ++c)
                    for (const Json& o : l["objects"]) {
                        const std::string cls = o.value("type", o.value("class", std::string()));
                        if (!cls.empty()) continue;  // the level's own objects stay one of each
                        Json copy = o;
                        copy["id"] = nextId++;
                        copy["x"] = o["x"].get<double>() + c * mapPx;
                        objects.push_back(copy);
                    }
                l["objects"] = objects;
            }
        }
    };
    scale(m["layers"]);
    m["nextobjectid"] = nextId;
    return m;
}

/// A copy of the game's content whose Level2 is `level`, in `dir`.
void MakeContent(const fs::path& dir, const Json& level) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(GV_SOURCE_DIR) / "content", dir / "content", fs::copy_options::recursive);
    std::ofstream(dir / "content" / "levels" / "Level2.tmj") << level.dump();
}

struct Run {
    std::vector<double> frameNs;    ///< per frame, from the previous frame's end
    std::vector<uint64_t> allocs;   ///< per frame
    int status = 0;
    std::string err;
};

Run Play(const fs::path& dir, const std::string& script, int frames) {
    GameOptions o;
    o.headless = true;
    o.dataDir = (dir / "data").string();
    o.contentDir = (dir / "content").string();
    o.level = "Level2";
    o.powerUp = 31;
    o.frames = frames;
    std::ofstream(dir / "input.txt") << script;
    o.inputScript = (dir / "input.txt").string();

    Run r;
    r.frameNs.assign(static_cast<size_t>(frames) + 1, 0.0);
    r.allocs.assign(static_cast<size_t>(frames) + 1, 0);
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    uint64_t lastAllocs = benchsupport::Allocations();
    std::optional<benchsupport::TraceScope> trace;
    const char* from = std::getenv("GV_BENCH_TRACE_FROM_FRAME");
    const int traceFrom = from ? std::atoi(from) : kSteadyAfter;
    o.onFrame = [&](int frame) {
        const Clock::time_point now = Clock::now();
        const uint64_t a = benchsupport::Allocations();
        if (frame >= 0 && frame <= frames) {
            r.frameNs[static_cast<size_t>(frame)] = std::chrono::duration<double, std::nano>(now - last).count();
            r.allocs[static_cast<size_t>(frame)] = a - lastAllocs;
        }
        if (trace && a != lastAllocs) std::fprintf(stderr, "==== the stacks above: frame %d\n", frame);
        if (frame == traceFrom) trace.emplace();
        last = now;
        lastAllocs = a;
    };
    std::ostringstream out, err;
    r.status = RunGame(o, out, err);
    trace.reset();
    r.err = err.str();
    return r;
}

double Median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

int Allocations(const fs::path& root, const Json& level, int frames) {
    const fs::path dir = root / "alloc";
    MakeContent(dir, level);
    Run r = Play(dir, benchsupport::RunDashJetpackScript(frames), frames);
    if (r.status != 0) {
        std::fprintf(stderr, "the game failed (status %d):\n%s\n", r.status, r.err.c_str());
        return 1;
    }
    uint64_t total = 0, first = 0;
    int framesWithAllocs = 0;
    std::vector<int> sample;
    int last = 0;
    for (int f = kSteadyAfter + 1; f <= frames; ++f) {
        const uint64_t a = r.allocs[static_cast<size_t>(f)];
        total += a;
        if (a > 0) {
            ++framesWithAllocs;
            last = f;
            if (sample.size() < 40) sample.push_back(f);
        }
    }
    for (int f = 1; f <= kSteadyAfter; ++f) first += r.allocs[static_cast<size_t>(f)];
    const int steady = frames - kSteadyAfter;
    std::printf("allocations: %d frames of Level2 (run, dash, jetpack), the first %d (one second) apart\n", frames,
                kSteadyAfter);
    std::printf("  first second          %llu allocations\n", static_cast<unsigned long long>(first));
    std::printf("  steady frames         %d\n", steady);
    std::printf("  allocations           %llu (%.4f per steady frame)\n", static_cast<unsigned long long>(total),
                steady > 0 ? static_cast<double>(total) / steady : 0.0);
    std::printf("  frames that allocated %d", framesWithAllocs);
    for (size_t i = 0; i < sample.size(); ++i) std::printf("%s%d", i ? ", " : " (first: ", sample[i]);
    std::printf("%s\n", sample.empty() ? "" : ")");
    std::printf("  last that allocated   %d (none allocated in the %d frames after it)\n", last, frames - last);
    if (total > 0) {
        std::fprintf(stderr, "bench_game: %llu allocations in the steady frames (goal: 0); "
                             "GV_BENCH_TRACE_ALLOCS=N shows where\n",
                     static_cast<unsigned long long>(total));
        return 1;
    }
    return 0;
}

int Scaling(const fs::path& root, const Json& level, int frames, int rounds) {
    const int scales[] = {1, 4, 16, 64};
    const std::string script = benchsupport::RunDashJetpackScript(frames);
    for (int k : scales) MakeContent(root / ("x" + std::to_string(k)), ScaledLevel(level, k));
    std::vector<double> best(4, 1e300), mean(4, 0.0);
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < 4; ++i) {
            Run r = Play(root / ("x" + std::to_string(scales[i])), script, frames);
            if (r.status != 0) {
                std::fprintf(stderr, "the game failed at %d× (status %d):\n%s\n", scales[i], r.status, r.err.c_str());
                return 1;
            }
            std::vector<double> steady(r.frameNs.begin() + 2 * kSteadyAfter, r.frameNs.end());
            best[static_cast<size_t>(i)] = std::min(best[static_cast<size_t>(i)], Median(steady));
            double sum = 0;
            for (double v : steady) sum += v;
            mean[static_cast<size_t>(i)] += sum / static_cast<double>(steady.size()) / rounds;
        }
    std::printf("scaling: Level2 widened, %d frames a run, %d interleaved rounds, frames after the first two seconds\n",
                frames, rounds);
    std::printf("  scale  median frame (best round)  mean frame  median / 1x\n");
    for (int i = 0; i < 4; ++i)
        std::printf("  %3dx   %10.1f us                %8.1f us   %.3f\n", scales[i], best[static_cast<size_t>(i)] / 1e3,
                    mean[static_cast<size_t>(i)] / 1e3, best[static_cast<size_t>(i)] / best[0]);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 10000, scaleFrames = 1200, rounds = 3;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--frames") frames = std::atoi(argv[i + 1]);
        else if (a == "--scale-frames") scaleFrames = std::atoi(argv[i + 1]);
        else if (a == "--rounds") rounds = std::atoi(argv[i + 1]);
        else if (a == "--only") only = argv[i + 1];
        else {
            std::fprintf(stderr, "bench_game: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (frames <= kSteadyAfter || scaleFrames <= 2 * kSteadyAfter || rounds < 1) {
        std::fprintf(stderr, "bench_game: too few frames or rounds\n");
        return 2;
    }
    Json level = Json::parse(std::ifstream(fs::path(GV_SOURCE_DIR) / "content" / "levels" / "Level2.tmj"));
    const fs::path root = fs::temp_directory_path() / ("gv_bench_game_" + std::to_string(::getpid()));
    int status = 0;
    if (only.empty() || only == "allocations") status |= Allocations(root, level, frames);
    if (only.empty() || only == "scaling") status |= Scaling(root, level, scaleFrames, rounds);
    fs::remove_all(root);
    return status;
}
