#pragma once
// A whole main game on the short test route (the entrance's portal leads to
// the last level, whose warp ends the game), headless over a content copy.

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/runtime/Runtime.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/ContentCopy.hpp"
#include "game/GameApp.hpp"

namespace gvtest {

/// Frames the new game's intro story keeps the level paused (about 28 s
/// of slides at these frame times, with margin): `script` counts from there.
constexpr int kIntroFrames = 2000;

/// `script` with every line's frame moved `offset` frames later.
inline std::string Later(const std::string& script, int offset) {
    std::istringstream in(script);
    std::ostringstream out;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        int frame = 0;
        std::string rest;
        if (!(fields >> frame)) {
            out << line << "\n";
            continue;
        }
        std::getline(fields, rest);
        out << frame + offset << rest << "\n";
    }
    return out.str();
}

/// Plays a new game from the menu (below "Continue" once there is a saved
/// game), waits out the intro story, then `script` (its frames counted
/// from the end of the intro); by default right held from frame 200 to the
/// ending. The frame times are uneven, as on a real clock.
inline int PlayRoute(const std::filesystem::path& dir, const std::string& script = "200 key RightArrow down\n",
                     const std::string& leaderboardServer = "", std::function<void(int)> onFrame = {}) {
    const bool saved = engine::SettingsStore(engine::SettingsStore::FileIn(dir / "data")).Has("GloomvaultSaveData");
    std::ofstream(dir / "input.txt") << (saved ? "5 key DownArrow tap\n10 key Return tap\n" : "5 key Return tap\n")
                                     << Later(script, kIntroFrames);
    GameOptions opts = ContentCopyOptions(dir);
    opts.dumpState = false;
    opts.inputScript = (dir / "input.txt").string();
    opts.frames = 1200 + kIntroFrames;
    opts.leaderboardServer = leaderboardServer;
    opts.onFrame = [onFrame](int frame) {
        if (onFrame) onFrame(frame);
        engine::Runtime::Current()->clock().SetVirtualFrameTime(0.012 + (frame * 7919 % 11) * 0.0011);
    };
    std::ostringstream out, err;
    return RunGame(opts, out, err);
}

inline std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace gvtest
