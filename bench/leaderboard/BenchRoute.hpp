#pragma once
// A recorded main game on the short test route, for the benchmarks: the
// game's content with the route's levels in place, a new game from the menu,
// `idleFrames` of standing still, then right held to the ending.

#include <filesystem>
#include <sstream>
#include <string>

#include "game/GameApp.hpp"
#include "leaderboard/RunLog.hpp"
#include "leaderboard/RunRecorder.hpp"

namespace benchroute {

inline std::filesystem::path Make(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("gv_bench_" + name);
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::copy(fs::path(GV_SOURCE_DIR) / "content", dir / "content", fs::copy_options::recursive);
    for (const auto& e : fs::directory_iterator(fs::path(GV_SOURCE_DIR) / "tests/fixtures/levels/route"))
        fs::copy_file(e.path(), dir / "content/levels" / e.path().filename(), fs::copy_options::overwrite_existing);
    return dir;
}

inline leaderboard::RunLog Record(const std::filesystem::path& dir, int idleFrames) {
    const std::filesystem::path script = dir / "input.txt";
    {
        std::ofstream out(script);
        // New game with Up and Down held through the menu's flash: the intro slides are skipped.
        out << "10 key UpArrow down\n10 key DownArrow down\n10 key Return tap\n90 key UpArrow up\n90 key DownArrow up\n"
            << 200 + idleFrames << " key RightArrow down\n";
    }
    GameOptions opts;
    opts.headless = true;
    opts.dataDir = (dir / "data").string();
    opts.contentDir = (dir / "content").string();
    opts.inputScript = script.string();
    opts.frames = idleFrames + 1500;
    std::ostringstream out, err;
    RunGame(opts, out, err);
    auto log = leaderboard::RunLog::LoadFile((dir / "data" / leaderboard::RunRecorder::kLastFile).string());
    return log ? *log : leaderboard::RunLog{};
}

}  // namespace benchroute
