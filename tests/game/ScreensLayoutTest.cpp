// The in-game screens drawn in the running game at two window shapes
// (16:9 and 4:3): each screen is brought up in Level2, and in the frame that
// is written as a screenshot every drawn element of the in-game canvas must
// lie inside the window, and every text must have room for its lines. The
// touch layout's on-screen buttons are checked in the same frame: inside the
// window and clear of the in-play elements. Then the walk from the splash
// through the menu, a new game and its intro, play, the pause menu and its
// options and back: at each of its pictures the screen is the one the walk
// is at, and every canvas shown fits as above. The PNGs go to
// $GV_SCREENS_DIR when it is set (to look at them), else to a temporary
// folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "core/frame/GameManager.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/input/TouchControls.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "game/GameApp.hpp"
#include "localization/LocalizationManager.hpp"
#include "player/PlayerController.hpp"
#include "engine/object/World.hpp"
#include "ui/UIManager.hpp"
#include "ui/menu/CreditsScript.hpp"
#include "ui/menu/MainMenuUiManager.hpp"
#include "ui/menu/OptionsScreen.hpp"
#include "ui/menu/SplashController.hpp"
#include "../fixtures/ScreensWalk.hpp"

namespace fs = std::filesystem;

namespace {

struct Screen {
    const char* name;
    int at;     ///< frame of the call
    int shot;   ///< frame written
    std::function<void(UIManager&, GameManager&)> show;
    bool mobile = false;  ///< the touch layout
    /// Called ten frames before the shot (past the pause menu's input hold).
    std::function<void(UIManager&, GameManager&)> then = {};
};

/// The HUD with everything it can show at once.
void ShowFullHud(UIManager& ui, GameManager& gm) {
    gm.SetDvdsCollected(7);
    ui.ShowDvdsCollected();
    ui.ShowSaveIndicator();
    ui.ActivateJetpackBar();
    ui.UpdateJetpackBar(0.4f);
}

const Screen kScreens[] = {
    {"hud", 60, 80, ShowFullHud},
    {"hud_touch", 60, 80, ShowFullHud, true},
    {"pause", 60, 90, [](UIManager&, GameManager& gm) { gm.PauseGame(true, true, 0.f); }},
    {"pause_touch", 60, 90, [](UIManager&, GameManager& gm) { gm.PauseGame(true, true, 0.f); }, true},
    {"pause_options", 60, 100, [](UIManager&, GameManager& gm) { gm.PauseGame(true, true, 0.f); }, false,
     [](UIManager& ui, GameManager&) { ui.ShowOptionsScreen(); }},
    {"pause_options_touch", 60, 100, [](UIManager&, GameManager& gm) { gm.PauseGame(true, true, 0.f); }, true,
     [](UIManager& ui, GameManager&) { ui.ShowOptionsScreen(); }},
    {"hint", 60, 90, [](UIManager& ui, GameManager&) { ui.ShowPupHint(PUP_TYPE::InvisbleGauntlets); }},
    {"note", 60, 70, [](UIManager& ui, GameManager&) { ui.ShowDialog(0); }},
    {"note_touch", 60, 70, [](UIManager& ui, GameManager&) { ui.ShowDialog(0); }, true},
    {"warp", 60, 60 + 60 * 4, [](UIManager& ui, GameManager&) { ui.ShowWarpToEntrance(nullptr); }},
    {"logo", 60, 60 + 90, [](UIManager& ui, GameManager&) { ui.ShowGloomLogo(); }},
    {"intro", 60, 60 + 120,
     [](UIManager& ui, GameManager& gm) {
         gm.PauseGame(false, false, 1.f);
         ui.ShowIntroZerada();
     }},
    {"ending", 60, 60 + 60 * 7,
     [](UIManager& ui, GameManager& gm) {
         gm.PauseGame(false, false, 1.f);
         ui.ShowEndgameZerada();
     }},
};

struct Size {
    int w, h;
};

/// Every drawn graphic under `root` that lies outside the window, and
/// every text whose lines need more height than its box.
void CheckLayout(engine::Transform& t, const engine::ui::Canvas& canvas, Size size, std::vector<std::string>& bad) {
    engine::GameObject* go = t.gameObject();
    if (!go->activeInHierarchy()) return;
    if (auto* rt = go->GetComponent<engine::ui::RectTransform>()) {
        const engine::Rect r = canvas.CanvasToScreen(rt->CanvasRect());
        for (auto* g : {static_cast<engine::ui::Graphic*>(go->GetComponent<engine::ui::Image>()),
                        static_cast<engine::ui::Graphic*>(go->GetComponent<engine::ui::Text>())})
            if (g && g->IsDrawn() && g->color.a > 0.01f) {
                if (r.x < -1.f || r.y < -1.f || r.x + r.width > size.w + 1.f || r.y + r.height > size.h + 1.f)
                    bad.push_back(go->name() + " is outside the window");
            }
        if (auto* text = go->GetComponent<engine::ui::Text>(); text && text->IsDrawn() && !text->text().empty()) {
            const float need = static_cast<float>(text->lines().size()) * text->drawnPixelSize() * text->lineSpacing;
            if (need > r.height * 1.25f + 2.f)
                bad.push_back(go->name() + " needs " + std::to_string(need) + " px for " +
                              std::to_string(text->lines().size()) + " lines in " + std::to_string(r.height));
        }
    }
    for (engine::Transform* child : t.children()) CheckLayout(*child, canvas, size, bad);
}

/// CheckLayout over every canvas that is shown.
void CheckAllCanvases(Size size, std::vector<std::string>& bad) {
    std::vector<engine::ui::Canvas*> canvases;
    engine::World::Get().FindObjectsOfType(canvases);
    for (engine::ui::Canvas* c : canvases)
        if (c->gameObject()->activeInHierarchy()) CheckLayout(c->transform(), *c, size, bad);
}

/// The on-screen touch buttons of the frame: shown only in the touch layout
/// outside the pause screen, inside the window, apart from each other and
/// from the in-play elements they share the window with.
void CheckTouchButtons(const engine::ui::Canvas& canvas, Size size, bool mobile, bool paused,
                       std::vector<std::string>& bad) {
    const engine::TouchControls& touch = engine::InputSystem::Current()->Touch();
    std::vector<engine::Rect> buttons;
    for (const auto& b : touch.Buttons())
        if (b->visible) buttons.push_back(b->ScreenRect(touch.ScreenSize()));
    const size_t want = mobile && !paused ? 2 : 0;
    if (buttons.size() != want)
        bad.push_back(std::to_string(buttons.size()) + " touch buttons shown, " + std::to_string(want) + " wanted");
    if (touch.ScreenSize().x != static_cast<float>(size.w) || touch.ScreenSize().y != static_cast<float>(size.h))
        bad.push_back("the touch buttons are laid out on another screen size");
    auto overlap = [](const engine::Rect& a, const engine::Rect& b) {
        return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
    };
    for (size_t i = 0; i < buttons.size(); ++i) {
        const engine::Rect& r = buttons[i];
        const std::string name = "touch button " + std::to_string(i);
        if (r.x < 0.f || r.y < 0.f || r.x + r.width > size.w || r.y + r.height > size.h)
            bad.push_back(name + " is outside the window");
        for (size_t j = i + 1; j < buttons.size(); ++j)
            if (overlap(r, buttons[j])) bad.push_back(name + " overlaps touch button " + std::to_string(j));
        for (const char* other : {"IngamePauseBtn", "JetpackBar", "DvdsCollected", "SaveIndicator", "DialogBG"}) {
            engine::Transform* t = canvas.transform().Find(other);
            if (!t) {
                bad.push_back(std::string("no ") + other + " on the canvas");
                continue;
            }
            if (!t->gameObject()->activeInHierarchy()) continue;
            auto* rt = t->gameObject()->GetComponent<engine::ui::RectTransform>();
            if (rt && overlap(r, canvas.CanvasToScreen(rt->CanvasRect()))) bad.push_back(name + " overlaps " + other);
        }
    }
}

/// The options of one shot of the screen `name` at `size`: `frames` frames
/// of the game in a window of that size, its data and its picture in `dir`.
GameOptions ShotOptions(const fs::path& dir, const std::string& name, bool mobile, int frames, Size size) {
    GameOptions opts;
    opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
    opts.dataDir = (dir / ("data_" + name)).string();
    opts.mobileLayout = mobile;
    opts.frames = frames;
    opts.windowWidth = size.w;
    opts.windowHeight = size.h;
    opts.screenshot = (dir / (name + "_" + std::to_string(size.w) + "x" + std::to_string(size.h) + ".png")).string();
    return opts;
}

/// Plays the shot of `opts`, whose frame callback shows the screen (setting
/// `shown`), checks its layout (setting `checked`) and lists the faults in
/// `bad`: the run ends cleanly, the screen was shown and checked, without a
/// fault, and the picture is there.
void RunShot(const GameOptions& opts, const bool& shown, const bool& checked, const std::vector<std::string>& bad) {
    std::ostringstream out, err;
    EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
    // The run switches the touch layout on, never off.
    Hob::PlataformUtils::PlatformUtils::SetMobileLayout(false);
    EXPECT_TRUE(shown && checked);
    for (const std::string& b : bad) ADD_FAILURE() << b;
    EXPECT_TRUE(fs::exists(opts.screenshot));
    fs::remove_all(opts.dataDir);
}

class ScreensLayoutTest : public ::testing::TestWithParam<Size> {};

TEST_P(ScreensLayoutTest, EveryScreenFitsTheWindow) {
    const Size size = GetParam();
    const char* keep = std::getenv("GV_SCREENS_DIR");
    const fs::path dir = keep ? fs::path(keep) : fs::temp_directory_path() / ("gv_screens_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        GameOptions opts = ShotOptions(dir, s.name, s.mobile, s.shot, size);
        opts.level = "Level2";
        std::vector<std::string> bad;
        bool shown = false, checked = false;
        opts.onFrame = [&](int frame) {
            UIManager* ui = UIManager::Existing();
            GameManager* gm = GameManager::Existing();
            if (!ui || !gm) return;
            if (frame == s.at) {
                s.show(*ui, *gm);
                shown = true;
            }
            if (frame == s.shot - 10 && s.then) s.then(*ui, *gm);
            if (frame == s.shot - 1 && ui->canvas()) {
                CheckLayout(ui->canvas()->transform(), *ui->canvas(), size, bad);
                engine::Transform* pauseMenu = ui->canvas()->transform().Find("PauseMenu");
                CheckTouchButtons(*ui->canvas(), size, s.mobile,
                                  pauseMenu && pauseMenu->gameObject()->activeInHierarchy(), bad);
                checked = true;
            }
        };
        RunShot(opts, shown, checked, bad);
    }
    if (!keep) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreensLayoutTest, ::testing::Values(Size{1280, 720}, Size{800, 600}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

/// What the walk shows at one of its pictures ("" when it is so), read from
/// the running game.
std::string WalkScreenProblem(const std::string& name) {
    auto* splash = engine::World::Get().FindObjectOfType<Gloom::SplashController>();
    auto* menu = engine::World::Get().FindObjectOfType<MainMenuUiManager>();
    UIManager* ui = UIManager::Existing();
    GameManager* gm = GameManager::Existing();
    const bool optionsShown = ui && ui->optionsScreen() && ui->optionsScreen()->gameObject()->activeInHierarchy();
    const bool pauseShown = ui && ui->pauseMenu() && ui->pauseMenu()->activeInHierarchy();
    auto need = [](bool ok, const std::string& what) { return ok ? std::string() : what; };
    if (name == "01_splash_studio" || name == "02_splash_title") {
        if (!splash || !splash->splashSystem()) return "no splash";
        return need(splash->splashSystem()->index() == (name == "01_splash_studio" ? 0 : 1),
                    "splash picture " + std::to_string(splash->splashSystem()->index()));
    }
    if (name == "03_menu") return need(menu && menu->ready() && menu->SelectedEntryName() == "NewGame", "menu not ready");
    if (name == "04_new_game") return need(menu && !ui, "not in the menu's flash");
    if (name.rfind("0", 0) == 0 && name.find("_intro_") != std::string::npos) {
        const int slide = name.back() - '1';
        if (!ui || !ui->isShowingSlides()) return "no slides";
        return need(ui->currentSlideScreen().currSlide == slide && !ui->waitBeforeNextSlide() && ui->canGoNextSlide(),
                    "slide " + std::to_string(ui->currentSlideScreen().currSlide) + " not fully up");
    }
    if (!ui || !gm) return "no game";
    if (name == "09_hud" || name == "13_play")
        return need(!gm->paused && !ui->isShowingSlides() && !pauseShown && ui->ingamePauseBtn()->activeInHierarchy(),
                    "not in play");
    if (name == "10_pause")
        return need(gm->paused && pauseShown && !optionsShown && ui->pauseMenuHandler()->selectedIndex() == 0,
                    "no pause menu on Resume");
    if (name == "11_options") return need(gm->paused && optionsShown, "no options");
    if (name == "12_pause_back")
        return need(gm->paused && pauseShown && !optionsShown && ui->pauseMenuHandler()->selectedIndex() == 1,
                    "no pause menu on Options");
    return "unknown picture";
}

class ScreensWalkTest : public ::testing::TestWithParam<Size> {};

TEST_P(ScreensWalkTest, EachScreenOfTheWalkIsUpAndFitsTheWindow) {
    const Size size = GetParam();
    const char* keep = std::getenv("GV_SCREENS_DIR");
    const fs::path dir =
        (keep ? fs::path(keep) : fs::temp_directory_path() / ("gv_walk_" + std::to_string(::getpid()))) / "walk";
    fs::create_directories(dir);
    const std::string suffix = "_" + std::to_string(size.w) + "x" + std::to_string(size.h) + ".png";
    GameOptions opts;
    opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
    opts.dataDir = (dir / ("data" + std::to_string(size.w))).string();
    fs::remove_all(opts.dataDir);
    opts.splash = true;
    opts.inputScript = gvtest::WalkScript();
    opts.frames = gvtest::kWalkFrames;
    opts.windowWidth = size.w;
    opts.windowHeight = size.h;
    for (const gvtest::WalkShot& shot : gvtest::kWalkShots)
        opts.shots.emplace_back(shot.frame, (dir / (shot.name + suffix)).string());
    std::vector<std::string> bad;
    int seen = 0;
    opts.onFrame = [&](int frame) {
        for (const gvtest::WalkShot& shot : gvtest::kWalkShots)
            if (shot.frame == frame) {
                ++seen;
                if (std::string problem = WalkScreenProblem(shot.name); !problem.empty())
                    bad.push_back(std::string(shot.name) + ": " + problem);
                std::vector<std::string> layout;
                CheckAllCanvases(size, layout);
                for (const std::string& l : layout) bad.push_back(std::string(shot.name) + ": " + l);
            }
    };
    std::ostringstream out, err;
    EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
    EXPECT_EQ(seen, static_cast<int>(std::size(gvtest::kWalkShots)));
    for (const std::string& b : bad) ADD_FAILURE() << b;
    for (const auto& [frame, file] : opts.shots) EXPECT_TRUE(fs::exists(file)) << file;
    fs::remove_all(opts.dataDir);
    if (!keep) fs::remove_all(dir.parent_path());
}

INSTANTIATE_TEST_SUITE_P(Windows, ScreensWalkTest, ::testing::Values(Size{1280, 720}, Size{800, 600}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace

namespace {

// The options screen and the controls screen over it, in the main menu of
// the running game, at both window shapes and on both layouts: every drawn
// element inside the window, every text with room for its lines.
struct MenuScreen {
    const char* name;
    bool controls;
    bool mobile;
};
const MenuScreen kMenuScreens[] = {
    {"options", false, false}, {"options_touch", false, true}, {"controls", true, false}, {"controls_touch", true, true}};

class MenuScreensLayoutTest : public ::testing::TestWithParam<Size> {};

TEST_P(MenuScreensLayoutTest, TheOptionsAndControlsFitTheWindow) {
    const Size size = GetParam();
    const char* keep = std::getenv("GV_SCREENS_DIR");
    const fs::path dir =
        keep ? fs::path(keep) : fs::temp_directory_path() / ("gv_menu_screens_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    constexpr int kOpen = 30, kShot = 110;
    for (const MenuScreen& s : kMenuScreens) {
        SCOPED_TRACE(s.name);
        GameOptions opts = ShotOptions(dir, s.name, s.mobile, kShot, size);
        std::vector<std::string> bad;
        bool shown = false, checked = false;
        opts.onFrame = [&](int frame) {
            auto* menu = engine::World::Get().FindObjectOfType<MainMenuUiManager>();
            if (!menu) return;
            if (frame == kOpen) {
                menu->OpenOptionsScreen();
                if (s.controls)
                    if (OptionsScreen* o = menu->optionScreen.Get()) o->OpenControls();
                shown = menu->optionScreen && menu->optionScreen->gameObject()->activeSelf() &&
                        (!s.controls || menu->optionScreen->ControlsOpen());
            }
            if (frame == kShot - 1)
                if (auto* canvas = menu->GetComponent<engine::ui::Canvas>()) {
                    CheckLayout(canvas->transform(), *canvas, size, bad);
                    checked = true;
                }
        };
        RunShot(opts, shown, checked, bad);
    }
    if (!keep) fs::remove_all(dir);
}

// The credits' table of splits, stopped with the table in the middle of the
// window: every split line inside the window with room for its text.
TEST_P(MenuScreensLayoutTest, TheCreditsSplitTableFitsTheWindow) {
    const Size size = GetParam();
    const char* keep = std::getenv("GV_SCREENS_DIR");
    const fs::path dir =
        keep ? fs::path(keep) : fs::temp_directory_path() / ("gv_credit_screens_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    GameOptions opts;
    opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
    opts.dataDir = (dir / "data_credits").string();
    opts.frames = 60;
    opts.windowWidth = size.w;
    opts.windowHeight = size.h;
    opts.screenshot = (dir / ("credits_splits_" + std::to_string(size.w) + "x" + std::to_string(size.h) + ".png")).string();
    leaderboard::RunLog run, best;
    const char* names[] = {"Level2 respawner at 14.50", "Level2 respawner at 61.25", "Level2 portal",
                           "Level3 respawner at 8.00", "Level3 portal", "Level4 portal"};
    for (int i = 0; i < 6; ++i) {
        leaderboard::RunSplit sp;
        sp.name = names[i];
        if (std::string_view(names[i]).ends_with("portal")) sp.kind = leaderboard::RunSplit::Kind::Portal;
        sp.playTime = 40.f * static_cast<float>(i + 1) + (i % 2 ? 1.5f : -2.25f);
        run.splits.push_back(sp);
        sp.playTime = 40.f * static_cast<float>(i + 1);
        if (i < 5) best.splits.push_back(sp);
    }
    run.assists.jetpackToggle = true;
    CreditsScript* credits = nullptr;
    std::vector<std::string> bad;
    bool checked = false;
    opts.onFrame = [&](int frame) {
        if (frame == 20) {
            auto* go = engine::GameObject::Create("CreditsCanvas");
            go->SetActive(false);
            credits = go->AddComponent<CreditsScript>();
            credits->scrollSpeed = 0.f;
            credits->splitsRun = run;
            credits->splitsBest = best;
            go->SetActive(true);
        }
        if (frame == 22 && credits)
            // The table's heading a little above the middle.
            if (engine::ui::RectTransform* h = credits->roll()->FindChild("HSplits"))
                credits->roll()->anchoredPosition.y = -h->anchoredPosition.y + 150.f;
        if (frame == opts.frames - 1 && credits) {
            auto* canvas = credits->GetComponent<engine::ui::Canvas>();
            for (engine::Transform* child : credits->roll()->transform().children())
                if (child->gameObject()->name().rfind("Split", 0) == 0 || child->gameObject()->name() == "HSplits")
                    CheckLayout(*child, *canvas, size, bad);
            checked = true;
        }
    };
    std::ostringstream out, err;
    EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
    EXPECT_TRUE(checked);
    for (const std::string& b : bad) ADD_FAILURE() << b;
    EXPECT_TRUE(fs::exists(opts.screenshot));
    fs::remove_all(opts.dataDir);
    if (!keep) fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Windows, MenuScreensLayoutTest, ::testing::Values(Size{1280, 720}, Size{800, 600}),
                         [](const auto& info) {
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace

namespace {

// The hint's end reaches the achievements in the running game: the hint of
// the armour, shown in Level2, is reported to the game service.
TEST(ScreensInGame, APowerUpHintEndReachesTheAchievements) {
    const fs::path dir = fs::temp_directory_path() / ("gv_hint_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    GameOptions opts;
    opts.headless = true;
    opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
    opts.dataDir = (dir / "data").string();
    opts.level = "Level2";
    opts.frames = 60 + 60 * 4;
    bool shown = false;
    opts.onFrame = [&](int frame) {
        if (frame != 60) return;
        if (UIManager* ui = UIManager::Existing()) {
            ui->ShowPupHint(PUP_TYPE::Armor);
            shown = ui->IsShowingPUPHint();
        }
    };
    std::ostringstream out, err;
    ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
    EXPECT_TRUE(shown);
    std::ifstream f(dir / "data" / "gameservice.json");
    std::stringstream text;
    text << f.rdbuf();
    EXPECT_NE(text.str().find("\"ach_armor\""), std::string::npos) << text.str();
    fs::remove_all(dir);
}

}  // namespace
