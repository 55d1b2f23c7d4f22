// Every way into a level goes through the culling start-up: the camera is
// zoomed out for a moment, then restored, and the game resumes within a
// bounded number of frames. Played headless on the game's own content.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "camera/CameraController.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "culling/CullingHack.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/Camera.hpp"
#include "game/GameApp.hpp"
#include "engine/ui/Graphic.hpp"
#include "player/PlayerController.hpp"
#include "ui/UIManager.hpp"

namespace {

namespace fs = std::filesystem;

/// One frame as the probe saw it.
struct Seen {
    float size = -1.f;  ///< the game camera's size, -1 without one
    bool paused = false;
    std::string level;
    float curtain = -1.f;  ///< the black curtain's alpha, 0 when it is off, -1 without one
};

class LoadPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gv_loadpaths_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        opts.headless = true;
        opts.dataDir = (dir / "data").string();
        opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
    }
    void TearDown() override { fs::remove_all(dir); }
    void Script(const std::string& text) {
        auto p = dir / ("input" + std::to_string(runs) + ".txt");
        std::ofstream(p) << text;
        opts.inputScript = p.string();
    }
    /// Runs the game for `frames`, recording every frame; `act` runs after
    /// the frames it is given.
    std::vector<Seen> Run(int frames, std::function<void(int)> act = nullptr) {
        ++runs;
        std::vector<Seen> seen;
        opts.frames = frames;
        opts.onFrame = [&](int frame) {
            Seen s;
            if (GameManager* gm = GameManager::Existing()) {
                s.paused = gm->paused;
                if (CameraController* cc = gm->CameraController.Get())
                    if (engine::Camera* c = cc->Camera()) s.size = c->orthographicSize();
            }
            if (LevelManager* lm = LevelManager::Existing()) s.level = lm->currLevelName;
            if (UIManager* ui = UIManager::Existing())
                if (engine::ui::Image* c = ui->blackCourtain())
                    s.curtain = c->isActiveAndEnabled() ? c->color.a : 0.f;
            seen.push_back(s);
            if (act) act(frame);
        };
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
        opts.onFrame = nullptr;
        return seen;
    }
    /// Each start-up seen: it zoomed out, gave the size back and resumed
    /// within `bound` frames; answers how many there were.
    int CheckStartUps(const std::vector<Seen>& seen, int bound, bool covered = true) {
        int startUps = 0;
        for (size_t i = 0; i < seen.size(); ++i) {
            if (seen[i].size != CullingHack::TargetMaxOrtho || (i > 0 && seen[i - 1].size == CullingHack::TargetMaxOrtho))
                continue;
            ++startUps;
            SCOPED_TRACE("start-up at frame " + std::to_string(i + 1) + " in " + seen[i].level);
            EXPECT_TRUE(seen[i].paused) << "the level starts paused under the curtain";
            if (covered) {
                std::string around;
                for (size_t k = i >= 5 ? i - 5 : 0; k < std::min(seen.size(), i + 6); ++k)
                    around += std::to_string(k + 1) + ":" + std::to_string(seen[k].curtain) + "/" + std::to_string(seen[k].size) + " ";
                EXPECT_GT(seen[i].curtain, 0.99f) << "the zoomed-out view is never seen: " << around;
            }
            size_t end = i;
            while (end < seen.size() && (seen[end].paused || seen[end].size >= CullingHack::TargetMaxOrtho)) ++end;
            if (end >= seen.size()) {
                ADD_FAILURE() << "never resumed";
                continue;
            }
            EXPECT_LE(int(end - i), bound);
            EXPECT_GT(seen[end].size, 0.f);
            EXPECT_LT(seen[end].size, CullingHack::TargetMaxOrtho);
            const size_t lifted = std::min(seen.size() - 1, end + 30);  // the fade lasts 0.3 s
            EXPECT_LT(seen[lifted].curtain, 0.01f) << "the curtain is lifted";
        }
        EXPECT_FALSE(seen.back().paused);
        return startUps;
    }
    fs::path dir;
    GameOptions opts;
    int runs = 0;
};

TEST_F(LoadPathsTest, ALevelOpenedDirectly) {
    opts.level = "Level2";
    EXPECT_EQ(CheckStartUps(Run(120), 10, false), 1);
}

TEST_F(LoadPathsTest, ANewGameFromTheMenuThenAPortalThenAContinue) {
    // New game from the menu (both arrows held: no intro story), then the
    // portal at the end of the level, then back to the menu (which saves).
    Script("5 key Return tap\n10 key UpArrow down\n10 key DownArrow down\n88 key UpArrow up\n88 key DownArrow up\n"
           "400 key Escape tap\n430 key DownArrow down\n433 key DownArrow up\n440 key DownArrow down\n"
           "443 key DownArrow up\n450 key Return tap\n");
    auto seen = Run(600, [](int frame) {
        if (frame != 200) return;
        engine::GameObject* portal = engine::GameObject::Find("Portal");
        PlayerController* p = PlayerController::Live();
        ASSERT_TRUE(portal && p);
        p->transform().SetPosition(portal->transform().position());
    });
    bool inLevel3 = false;
    for (const Seen& s : seen) inLevel3 = inLevel3 || s.level == "Level3";
    ASSERT_TRUE(inLevel3) << "the portal was taken";
    EXPECT_EQ(CheckStartUps(std::vector<Seen>(seen.begin(), seen.begin() + 390), 10), 2) << "the menu and the portal";
    // Continue the saved game from the menu.
    Script("5 key Return tap\n");
    auto cont = Run(200);
    EXPECT_EQ(CheckStartUps(cont, 10), 1);
    EXPECT_EQ(cont.back().level, "Level3");
}

}  // namespace
