#pragma once
// A whole main game on the short test route (the entrance's portal leads to
// the last level, whose warp ends the game), headless over a content copy.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/runtime/Runtime.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/ContentCopy.hpp"
#include "game/GameApp.hpp"

namespace gvtest {

/// Plays a new game from the menu (below "Continue" once there is a saved
/// game, confirming the new game over it), its intro skipped (Up and Down
/// held through the menu's flash, when the level load reads them), then
/// `script`; by default right held from frame 200 to the
/// ending. The frame times are uneven, as on a real clock.
inline int PlayRoute(const std::filesystem::path& dir, const std::string& script = "200 key RightArrow down\n",
                     const std::string& leaderboardServer = "") {
    const bool saved = engine::SettingsStore(engine::SettingsStore::FileIn(dir / "data")).Has("GloomvaultSaveData");
    std::ofstream(dir / "input.txt")
        << (saved ? "5 key DownArrow down\n8 key DownArrow up\n12 key Return tap\n24 key Return tap\n"
                    "30 key UpArrow down\n30 key DownArrow down\n100 key UpArrow up\n100 key DownArrow up\n"
                  : "5 key Return tap\n10 key UpArrow down\n10 key DownArrow down\n88 key UpArrow up\n"
                    "88 key DownArrow up\n")
        << script;
    GameOptions opts = ContentCopyOptions(dir);
    opts.dumpState = false;
    opts.inputScript = (dir / "input.txt").string();
    opts.frames = 1300;
    opts.leaderboardServer = leaderboardServer;
    opts.onFrame = [](int frame) {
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
