// The game's own levels, played headless: the camera frames every level
// (it never shows what lies beyond the map), the character stays inside,
// and a new game's first level can be crossed by a character without any
// power-up.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "ContentCopy.hpp"
#include "common/FixtureFile.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "culling/SimpleAnimator.hpp"
#include "engine/object/World.hpp"
#include "engine/render/Camera.hpp"
#include "game/GameApp.hpp"
#include "player/PlayerController.hpp"
#include "world/LevelBounds.hpp"

namespace {

namespace fs = std::filesystem;

struct LevelRun {
    const char* level;
    int powerUp;  ///< what the player holds on arriving there in a new game
    int frames;
    const char* script = nullptr;  ///< the run; none: the level's route (runs/routes/<level>.txt)
    const char* variant = "";      ///< told apart in the test's name
};

/// Every power-up, a stretch of running right, then the jetpack (both
/// buttons) up to the ceiling, twelve times: nowhere does it leave the level.
std::string JetpackClimbs() {
    std::ostringstream s;
    for (int i = 0, f = 20; i < 12; ++i, f += 222)
        s << f << " key RightArrow down\n" << f + 70 << " key LeftArrow down\n" << f + 220 << " key LeftArrow up\n";
    return s.str();
}
const std::string kJetpackClimbs = JetpackClimbs();

class GameLevels : public ::testing::TestWithParam<LevelRun> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("gv_levels_" + std::to_string(::getpid()) + "_" + GetParam().level + GetParam().variant);
        fs::remove_all(dir);
        fs::create_directories(dir);
        opts.headless = true;
        opts.dataDir = (dir / "data").string();
        opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
        opts.dumpState = true;
        if (GetParam().script) {
            std::ofstream(dir / "run.txt") << GetParam().script;
            opts.inputScript = (dir / "run.txt").string();
        } else {
            opts.inputScript = gvtest::FixturePath(std::string("runs/routes/") + GetParam().level + ".txt").string();
        }
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
    GameOptions opts;
};

// Running through the level, every frame of play: the camera's view lies
// inside the level's tiles, the character inside the level and inside the
// view. The death shake (0.5 units for 0.2 s) may show a little beyond the
// edge.
TEST_P(GameLevels, TheCameraFramesTheMapAndKeepsTheCharacterInView) {
    const LevelRun& run = GetParam();
    opts.level = run.level;
    opts.powerUp = run.powerUp;
    opts.frames = run.frames;
    int checked = 0, lastDeath = -1000, deaths = 0;
    std::string first;
    opts.onFrame = [&](int frame) {
        GameManager* gm = GameManager::Existing();
        LevelManager* lm = LevelManager::Existing();
        engine::Camera* cam = engine::Camera::main();
        if (!gm || !lm || !cam || gm->paused || lm->isLoadingLevel || lm->currLevelName != run.level) return;
        if (gm->deathCounter != deaths) deaths = gm->deathCounter, lastDeath = frame;
        const std::optional<engine::Rect> tiles = LevelBounds::Tiles();
        if (!tiles) return;
        const float slack = frame - lastDeath < 40 ? 0.55f : 0.02f;
        const engine::Vec3 c = cam->transform().position();
        const float hh = cam->orthographicSize(), hw = hh * cam->aspect();
        ++checked;
        if (!first.empty()) return;
        std::ostringstream why;
        if (c.x - hw < tiles->xMin() - slack || c.x + hw > tiles->xMax() + slack || c.y - hh < tiles->yMin() - slack ||
            c.y + hh > tiles->yMax() + slack)
            why << "frame " << frame << ": the view x " << c.x - hw << ".." << c.x + hw << ", y " << c.y - hh << ".."
                << c.y + hh << " leaves the map x " << tiles->xMin() << ".." << tiles->xMax() << ", y " << tiles->yMin()
                << ".." << tiles->yMax();
        if (PlayerController* p = PlayerController::Live()) {
            const engine::Vec3 pos = p->transform().position();
            if (pos.x < tiles->xMin() || pos.x > tiles->xMax() || pos.y < tiles->yMin() || pos.y > tiles->yMax())
                why << "frame " << frame << ": the character at (" << pos.x << ", " << pos.y << ") is outside the map";
            // The camera keeps up: the character stays well inside the view
            // (a respawn puts it back at once, the camera follows).
            const float margin = frame - lastDeath < 60 ? -10.f : 0.1f;
            if (pos.x < c.x - hw + margin || pos.x > c.x + hw - margin || pos.y < c.y - hh + margin ||
                pos.y > c.y + hh - margin)
                why << "frame " << frame << ": the character at (" << pos.x << ", " << pos.y
                    << ") is off the view centred at (" << c.x << ", " << c.y << ")";
        }
        first = why.str();
    };
    std::ostringstream out, err;
    ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
    EXPECT_GT(checked, 300) << "the level was played";
    EXPECT_EQ(first, "");
}

// The level's animated decorations (candles, drips, bubbles) belong to its
// culling groups: soon after the start those in view flip their frames and
// those far beyond it stand switched off.
TEST_P(GameLevels, DecorationsAnimateInViewAndRestBeyondIt) {
    opts.level = GetParam().level;
    opts.powerUp = GetParam().powerUp;
    opts.frames = 90;
    std::ofstream(dir / "run.txt") << "";
    int seen = 0, near = 0, far = 0;
    std::string first;
    opts.onFrame = [&](int frame) {
        engine::Camera* cam = engine::Camera::main();
        if (frame != 80 || !cam) return;
        std::vector<SimpleAnimator*> animators;
        engine::World::Get().FindObjectsOfType(animators, true);
        const engine::Vec3 c = cam->transform().position();
        const float hw = cam->orthographicSize() * cam->aspect(), hh = cam->orthographicSize();
        for (SimpleAnimator* a : animators) {
            if (!a->ManagedByCullingGroup) continue;
            ++seen;
            const engine::Vec3 p = a->transform().position();
            const float dx = std::abs(p.x - c.x) - hw, dy = std::abs(p.y - c.y) - hh;
            std::ostringstream why;
            if (dx < -0.5f && dy < -0.5f) {
                ++near;
                if (a->culled() || !a->playing())
                    why << a->gameObject()->name() << " at (" << p.x << ", " << p.y << ") is in view but not animated";
            } else if (dx > 8.f || dy > 8.f) {
                ++far;
                if (!a->culled())
                    why << a->gameObject()->name() << " at (" << p.x << ", " << p.y
                        << ") is far beyond the view but animated";
            }
            if (first.empty()) first = why.str();
        }
    };
    std::ostringstream out, err;
    ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
    EXPECT_GT(seen, 0) << "the level's decorations are in culling groups";
    EXPECT_GT(far, 0) << "the level reaches beyond its first view";
    EXPECT_EQ(first, "");
}

INSTANTIATE_TEST_SUITE_P(Levels, GameLevels,
                         ::testing::Values(LevelRun{"Level2", 0, 6000}, LevelRun{"Level3", 1, 6000},
                                           LevelRun{"Level4", 3, 6000}, LevelRun{"Level5", 7, 6000},
                                           LevelRun{"Level6", 15, 6000}, LevelRun{"Level7", 0, 6000},
                                           LevelRun{"Level2", 31, 2900, kJetpackClimbs.c_str(), "Jetpack"},
                                           LevelRun{"Level3", 31, 2900, kJetpackClimbs.c_str(), "Jetpack"},
                                           LevelRun{"Level4", 31, 2900, kJetpackClimbs.c_str(), "Jetpack"},
                                           LevelRun{"Level5", 31, 2900, kJetpackClimbs.c_str(), "Jetpack"},
                                           LevelRun{"Level6", 31, 2900, kJetpackClimbs.c_str(), "Jetpack"},
                                           LevelRun{"Level7", 31, 2900, kJetpackClimbs.c_str(), "Jetpack"}),
                         [](const ::testing::TestParamInfo<LevelRun>& i) {
                             return std::string(i.param.level) + i.param.variant;
                         });

// A new game from the main menu: a character with no power-up, only holding
// right, crosses the first part of Level2 without dying: the gallery's slopes
// and its bubble onto the three-tile step, the one-way ledges down the shaft,
// the bubble that breaks over the hall's spike pit, the plain door and the
// bubble chain over the spike trench, up to the ledge of the ballet suit
// (the dash), found just before the wide gap that only the dash crosses.
TEST(GameLevelsNewGame, APlainCharacterCrossesTheFirstLevelUpToTheDashGap) {
    const fs::path dir = fs::temp_directory_path() / ("gv_newgame_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameOptions opts;
    opts.headless = true;
    opts.dataDir = (dir / "data").string();
    opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
    opts.dumpState = true;
    // New game from the menu, then Up and Down held while the flash runs
    // (the level load reads them: the intro slides are skipped), then run right.
    std::ofstream(dir / "run.txt") << "5 key Return tap\n10 key UpArrow down\n10 key DownArrow down\n"
                                      "88 key UpArrow up\n88 key DownArrow up\n200 key RightArrow down\n";
    opts.inputScript = (dir / "run.txt").string();
    opts.frames = 1100;  // the ballet suit's hint holds the character 3 s (until about frame 1150)
    std::ostringstream out, err;
    ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
    fs::remove_all(dir);
    const nlohmann::json j = nlohmann::json::parse(out.str());
    ASSERT_EQ(j["currentLevel"], "Level2") << j.dump();
    EXPECT_EQ(j["counters"]["deathCounter"], 0) << j.dump();
    EXPECT_GT(j["player"]["position"][0].get<float>(), 40.f) << "past the bubble chain: " << j.dump();
    EXPECT_GE(j["counters"]["DvdsCollected"].get<int>(), 2) << j.dump();
    EXPECT_EQ(j["player"]["pupLevel"], 1) << "the ballet suit was taken on the way: " << j.dump();
}

}  // namespace

namespace {

struct Route {
    const char* level;
    int powerUp;       ///< what a new game holds on arriving there
    const char* next;  ///< the level the route leads into, or the line the game logs at its ending
};

class LevelRoutes : public ::testing::TestWithParam<Route> {};

// Each level is finished by a route a player can take with what a new game
// holds there (the level's own pickup found on the way): its exit leads on
// to the next level or to the ending.
TEST_P(LevelRoutes, EachLevelIsFinishedByItsRoute) {
    const Route& r = GetParam();
    const fs::path dir = fs::temp_directory_path() / ("gv_route_" + std::to_string(::getpid()) + "_" + r.level);
    fs::remove_all(dir);
    fs::create_directories(dir);
    GameOptions opts;
    opts.headless = true;
    opts.dataDir = (dir / "data").string();
    opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
    opts.dumpState = true;
    opts.level = r.level;
    opts.powerUp = r.powerUp;
    opts.frames = 6000;
    opts.inputScript = gvtest::FixturePath(std::string("runs/routes/") + r.level + ".txt").string();
    bool arrived = false;  // the next level loaded (the run goes on into it)
    opts.onFrame = [&](int) {
        if (LevelManager* lm = LevelManager::Existing()) arrived = arrived || lm->currLevelName == r.next;
    };
    std::ostringstream out, err;
    ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
    const std::string log = gvtest::GameLog(dir);
    fs::remove_all(dir);
    if (std::string(r.next).rfind("Level", 0) == 0)
        EXPECT_TRUE(arrived) << "never reached " << r.next;
    else
        EXPECT_NE(log.find(r.next), std::string::npos) << log.substr(log.size() > 3000 ? log.size() - 3000 : 0);
}

// Each level's route (tests/fixtures/runs/routes/<level>.txt) is an input
// script played from the level's entry; the whole-game runs are made of them.
INSTANTIATE_TEST_SUITE_P(Game, LevelRoutes,
                         ::testing::Values(Route{"Level2", 0, "Level3"}, Route{"Level3", 1, "Level4"},
                                           Route{"Level4", 3, "Level5"}, Route{"Level5", 7, "Level6"},
                                           Route{"Level6", 15, "Touch Gloomwarp:earth. Game ended"},
                                           Route{"Level7", 0, "Touch Gloomwarp:endimpossible. Game ended"}),
                         [](const ::testing::TestParamInfo<Route>& i) { return std::string(i.param.level); });

}  // namespace
