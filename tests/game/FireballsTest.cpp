// Chasing fireballs in a running game: a fixture level whose first pauser
// releases a fireball and whose second halts it, then a portal round trip
// through another level and back. A halted fireball is recorded by the
// registry at once and stays gone when its level is entered again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ContentCopy.hpp"
#include "common/FixtureFile.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/GameObject.hpp"
#include "game/GameApp.hpp"
#include "objects/Fireballs.hpp"
#include "world/InteractionsManager.hpp"

namespace {

namespace fs = std::filesystem;

// An empty list comes back both when the manager or its map does not exist yet and when the level
// has no entry, so the frame callback can ask on any frame, even before a level is up.
std::vector<int32_t> Beaten(const char* level) {
    InteractionsManager* im = InteractionsManager::Existing();
    if (!im || !im->beatenAutoFireballs) return {};
    auto it = im->beatenAutoFireballs->find(level);
    return it == im->beatenAutoFireballs->end() ? std::vector<int32_t>{} : it->second;
}

TEST(FireballsInTheGame, AFireballReleasedAndHaltedStaysHaltedAfterAPortalRoundTrip) {
    const fs::path dir = fs::temp_directory_path() / ("gv_fireballs_" + std::to_string(::getpid()));
    gvtest::CopyContentWithLevels(dir, {"levels/fireballs/Level5.tmj", "levels/fireballs/Level6.tmj"});
    // Right goes down at frame 20 and is never let go, so the one key carries the player past both
    // pausers and through the portals. The check at frame 15 comes before it.
    std::ofstream(dir / "input.txt") << "20 key RightArrow down\n";
    GameOptions opts = gvtest::ContentCopyOptions(dir);
    opts.level = "Level5";
    opts.inputScript = (dir / "input.txt").string();
    opts.frames = 900;

    // -1 means "not seen yet". Each frame number is written once, and a step that never happens
    // stays at -1 and fails the ordering checks after the run.
    int released = -1, halted = -1, inLevel6 = -1, back = -1;
    bool waitingAtStart = false, goneOnReturn = false, checkedStill = false;
    engine::Vec3 stillAt;
    // The fireball is looked up anew each frame, because a level change can destroy it between two
    // calls.
    opts.onFrame = [&](int frame) {
        LevelManager* lm = LevelManager::Existing();
        const std::string level = lm ? lm->currLevelName : "";
        engine::GameObject* go = engine::GameObject::Find("Fireball");
        AutoFireballBehaviour* f = go ? go->GetComponent<AutoFireballBehaviour>() : nullptr;
        if (frame == 15 && f) waitingAtStart = !f->canChasePlayer;
        // Only the first visit counts: after the return the level name is Level5 again, and
        // inLevel6 tells the two apart.
        if (level == "Level5" && inLevel6 < 0 && f) {
            if (released < 0 && f->canChasePlayer) released = frame;
            // The whole list is compared, so a second id or a duplicate of 51 would not pass as
            // halted.
            if (halted < 0 && Beaten("Level5") == std::vector<int32_t>{51}) halted = frame;
            // Halted for good: still while the player runs on.
            if (halted > 0 && frame == halted + 20) stillAt = f->transform().position();
            // Halted at frame 300, say, the position is taken at 320 and compared at 330.
            // checkedStill proves that this comparison ran at all.
            if (halted > 0 && frame == halted + 30) {
                EXPECT_FALSE(f->canChasePlayer);
                EXPECT_FALSE(f->stoping());
                EXPECT_EQ(f->transform().position(), stillAt) << "it does not follow the player any more";
                checkedStill = true;
            }
        }
        if (level == "Level6" && inLevel6 < 0 && lm && !lm->isLoadingLevel) inLevel6 = frame;
        if (level == "Level5" && inLevel6 > 0 && back < 0 && lm && !lm->isLoadingLevel) {
            back = frame;
            // A destroyed object may still be found for a moment, so one marked for destruction
            // counts as gone. When f is set, go was found too, so the last test never reads a null
            // go.
            goneOnReturn = f == nullptr || f->IsBeingDestroyed() || go->IsBeingDestroyed();
        }
    };
    std::ostringstream out, err;
    ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
    auto j = nlohmann::json::parse(out.str());
    EXPECT_TRUE(waitingAtStart) << "it starts paused";
    EXPECT_GT(released, 0) << "released by the first pauser";
    EXPECT_GT(halted, released) << "halted by the second";
    EXPECT_TRUE(checkedStill);
    EXPECT_GT(inLevel6, halted);
    EXPECT_GT(back, inLevel6) << j.dump();
    EXPECT_TRUE(goneOnReturn) << "a halted fireball does not come back with its level";
    EXPECT_EQ(j["currentLevel"], "Level5");
    fs::remove_all(dir);
}

}  // namespace
