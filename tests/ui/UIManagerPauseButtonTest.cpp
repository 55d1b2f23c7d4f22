// The pause menu's two button groups (one live per build), the touch
// buttons' input hold, and when the on-screen pause button shows: only in
// play, never during a load, after an intro or a warp while still paused,
// or in an ending.

#include "UIManagerFixture.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "engine/time/Time.hpp"
#include "engine/ui/UiSystem.hpp"
#include <algorithm>
#include "player/PlayerController.hpp"
#include "ui/menu/OptionsScreen.hpp"

using Hob::PlataformUtils::PlatformUtils;

namespace {

// Scoped switch for the touch layout. The destructor sets the layout to false rather than
// restoring what was there, so a test that returns early from a failed ASSERT still leaves desktop
// mode for the next one. Guards must not be nested, as the end of the inner one would switch the
// outer one off.
struct MobileLayout {
    explicit MobileLayout(bool on) { PlatformUtils::SetMobileLayout(on); }
    ~MobileLayout() { PlatformUtils::SetMobileLayout(false); }
};

// Reads the button's own flag and says nothing about whether the object is active. The object must
// carry a Button, since the result of GetComponent is used unchecked.
bool Interactable(engine::GameObject* go) { return go->GetComponent<engine::ui::Button>()->interactable; }

// Walks the four pairs of layout and level through one UIManager. Both are set before PauseGame,
// and the checks follow without a frame in between, so the groups have to be chosen during the
// pause call itself.
TEST_F(UIManagerTest, OnlyTheGroupOfTheBuildsKindIsLiveAndItOffersGiveUpOnlyInTheBonusLevel) {
    struct Case {
        bool mobile;
        const char* level;
    };
    for (const Case c : {Case{false, "Level3"}, Case{false, "Level7"}, Case{true, "Level3"}, Case{true, "Level7"}}) {
        SCOPED_TRACE(std::string(c.mobile ? "touch " : "desktop ") + c.level);
        // Lives to the end of the loop body, so the resume and the two frames after it still run
        // in this turn's layout.
        MobileLayout layout(c.mobile);
        levels->currLevelName = c.level;
        const bool bonus = std::string(c.level) == "Level7";
        gm->PauseGame(true, true, 0.f);
        EXPECT_EQ(ui->standalonePauseMenuBtns()->activeInHierarchy(), !c.mobile);
        EXPECT_EQ(ui->mobilePauseMenuBtns()->activeInHierarchy(), c.mobile);
        engine::GameObject* quit = c.mobile ? ui->mobileQuitBtn() : ui->quitButton();
        engine::GameObject* giveUp = c.mobile ? ui->mobileGiveUpBtn() : ui->giveUpButton();
        // Uses activeInHierarchy because a button can be active itself while its group is off.
        // Level7 must swap quit for give up; Level3 the other way round.
        EXPECT_EQ(quit->activeInHierarchy(), !bonus);
        EXPECT_EQ(giveUp->activeInHierarchy(), bonus);
        // Nothing of the other group shows.
        for (engine::GameObject* other : {ui->quitButton(), ui->giveUpButton(), ui->mobileQuitBtn(), ui->mobileGiveUpBtn()})
            if (other != quit && other != giveUp) {
                EXPECT_FALSE(other->activeInHierarchy()) << other->name();
            }
        // Thirty frames, longer than the 0.25 s input hold, and then a resume, so that the next
        // turn pauses from play again.
        Seconds(0.5f);
        ui->ResumeGame();
        Frames(2);
    }
}

TEST_F(UIManagerTest, TouchButtonsTakePressesOnlyOnceTheHoldIsOver) {
    MobileLayout layout(true);
    gm->PauseGame(true, true, 0.f);
    engine::GameObject* resume = ui->mobilePauseMenuBtns()->transform().Find("MobileResume")->gameObject();
    engine::GameObject* close = ui->mobilePauseMenuBtns()->transform().Find("PauseClose")->gameObject();
    for (engine::GameObject* b : {resume, close, ui->mobileOptionsBtn(), ui->mobileQuitBtn()})
        EXPECT_FALSE(Interactable(b)) << b->name();
    // Five frames are about 0.08 s, well inside the hold of 0.25 s.
    Frames(5);
    Click(close);
    EXPECT_TRUE(gm->paused) << "a touch in the first 0.25 s";
    // Together with the first five this makes 17 frames, about 0.28 s, just past the hold.
    Frames(12);
    for (engine::GameObject* b : {resume, close, ui->mobileOptionsBtn(), ui->mobileQuitBtn()})
        EXPECT_TRUE(Interactable(b)) << b->name();
    Click(close);
    EXPECT_FALSE(gm->paused);
    // Playing: only the close mark stays interactable.
    EXPECT_TRUE(Interactable(close));
    EXPECT_FALSE(Interactable(resume));
    EXPECT_FALSE(Interactable(ui->mobileOptionsBtn()));
    EXPECT_FALSE(Interactable(ui->mobileQuitBtn()));
}

TEST_F(UIManagerTest, TheTouchOptionsButtonShowsTheOptionsWithTheirTouchBack) {
    MobileLayout layout(true);
    gm->PauseGame(true, true, 0.f);
    // Twenty frames are about 0.33 s, so the hold is over and the options button takes the click.
    Frames(20);
    Click(ui->mobileOptionsBtn());
    OptionsScreen* options = ui->optionsScreen();
    ASSERT_TRUE(options->gameObject()->activeInHierarchy());
    EXPECT_TRUE(options->_mobileBtns->activeInHierarchy());
    EXPECT_FALSE(options->_standaloneBtns->activeInHierarchy());
    engine::GameObject* back = options->_mobileBtns->transform().Find("TouchBack")->gameObject();
    ASSERT_TRUE(Interactable(back));
    // Back has to lead one step up, to the pause menu, without ending the pause.
    Click(back);
    EXPECT_FALSE(options->gameObject()->activeInHierarchy());
    EXPECT_TRUE(ui->pauseMenu()->activeInHierarchy());
    EXPECT_TRUE(gm->paused);
}

// One long run through the states of a session. Each section starts from the play state that the
// section before it restored, so a section cannot be moved or removed without checking the ones
// after it.
TEST_F(UIManagerTest, ThePauseButtonShowsOnlyInPlay) {
    Frames(1);
    EXPECT_TRUE(ui->ingamePauseBtn()->activeSelf()) << "playing";
    gm->PauseGame(true, true, 0.f);
    Frames(1);
    EXPECT_FALSE(ui->ingamePauseBtn()->activeSelf()) << "the menu is open";
    Seconds(0.5f);
    ui->ResumeGame();
    Frames(1);
    EXPECT_TRUE(ui->ingamePauseBtn()->activeSelf());

    // A load, and the wait for the level's start-up after it.
    levels->isLoadingLevel = true;
    // No real load runs here: the test sets the loading flag and raises the event by hand, then
    // pauses without a menu at time scale 1 to stand for the wait.
    LevelManager::OnWillChangeLevel.Raise();
    Frames(1);
    EXPECT_FALSE(ui->ingamePauseBtn()->activeSelf()) << "during the load";
    gm->PauseGame(false, false, 1.f);
    // Clearing the flag is not enough to bring the button back; the game is still paused until
    // UnpauseGame further down.
    levels->isLoadingLevel = false;
    Frames(3);
    EXPECT_FALSE(ui->ingamePauseBtn()->activeSelf()) << "loaded, not yet ready";
    // The intro ends while the game still waits.
    ui->ShowIntroZerada();
    Seconds(1.f);
    ui->ResumeGameFromIntro();
    Frames(2);
    EXPECT_FALSE(ui->ingamePauseBtn()->activeSelf()) << "after the intro, still paused";
    gm->UnpauseGame(true);
    Frames(2);
    EXPECT_TRUE(ui->ingamePauseBtn()->activeSelf()) << "the level is ready";

    // A warp: hidden while it runs and after it while the load waits.
    ui->ShowWarpToEntrance([this] {
        // Runs when the warp finishes, so a load begins at the very moment the warp stops hiding
        // the button.
        levels->isLoadingLevel = true;
        LevelManager::OnWillChangeLevel.Raise();
    });
    Frames(2);
    EXPECT_FALSE(ui->ingamePauseBtn()->activeSelf()) << "during the warp";
    // With the two frames before it this is just over 7 s, past the warp's 6.75 s, so the callback
    // has set the loading flag and it can be cleared below.
    Seconds(7.f);
    levels->isLoadingLevel = false;
    gm->PauseGame(false, false, 1.f);
    Frames(2);
    // Pausing is allowed again, yet the button stays hidden, so CanPause alone must not decide
    // whether it shows.
    EXPECT_TRUE(gm->CanPause);
    EXPECT_FALSE(ui->ingamePauseBtn()->activeSelf()) << "after the warp, still paused";
    gm->UnpauseGame(true);
    Frames(2);
    EXPECT_TRUE(ui->ingamePauseBtn()->activeSelf());

    // The ending: never again.
    gm->PauseGame(false, false, 1.f);
    ui->ShowMabelEndZerada();
    gm->UnpauseGame(true);
    Frames(2);
    EXPECT_FALSE(ui->ingamePauseBtn()->activeSelf()) << "in the ending";
}

TEST_F(UIManagerTest, NoMenuPauseDuringALoadAndADetachThenOpensTheMenuWhenTheLevelIsReady) {
    levels->isLoadingLevel = true;
    LevelManager::OnWillChangeLevel.Raise();
    gm->PauseGame(false, false, 1.f);
    // Both ways to the menu are tried, and each must be refused while the load holds the game.
    gm->PauseGameMenu();
    gm->PauseGame(true, true, 0.f);
    EXPECT_FALSE(ui->pauseMenu()->activeSelf());
    // The refused call asked for a time scale of 0; had it been applied, the load would have been
    // frozen.
    EXPECT_EQ(engine::Time::timeScale(), 1.f) << "the load keeps running";
    input.DetachDevice(pad);
    Frames(2);
    EXPECT_FALSE(ui->pauseMenu()->activeSelf());
    levels->isLoadingLevel = false;
    Frames(10);
    EXPECT_FALSE(ui->pauseMenu()->activeSelf()) << "loaded, waiting for the level's start-up";
    // The unpause that ends the load lets the waiting pause through, so two frames later the game
    // is paused again, this time with the menu and a time scale of 0.
    gm->UnpauseGame(true);
    Frames(2);
    EXPECT_TRUE(ui->pauseMenu()->activeSelf());
    EXPECT_TRUE(gm->paused);
    EXPECT_EQ(engine::Time::timeScale(), 0.f);
}

}  // namespace

namespace {

// The filler panels cover the window outside the 16:9 game view, follow
// every resize, and are off when the window has the game view's shape.
TEST_F(UIManagerTest, TheFillerPanelsCoverTheWindowOutsideTheGameView) {
    struct Case {
        int w, h;
        bool shown;
    };
    for (const Case c : {Case{1280, 720, false}, Case{800, 600, true}, Case{2560, 1080, true}, Case{1920, 1080, false}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        engine::ui::UiSystem::Get().SetScreenSize(c.w, c.h);
        rt.RunFrame();
        engine::GameObject* parent = ui->checkerboardParent();
        ASSERT_NE(parent, nullptr);
        EXPECT_EQ(parent->activeSelf(), c.shown);
        if (!c.shown) continue;
        // The two panels and the game view's own 16:9 box share the window
        // without a gap or an overlap.
        const float scale = std::min(c.w / 1280.f, c.h / 720.f);
        // At 800x600 the scale is min(0.625, 0.833) = 0.625, so the view is 800x450 = 360000
        // pixels and the panels must cover the other 120000. At 2560x1080 the scale is 1.5, the
        // view 1920x1080, and 640 columns are left to cover.
        const float viewArea = 1280.f * scale * 720.f * scale;
        float covered = 0.f;
        for (engine::Transform* child : parent->transform().children()) {
            // Panel rectangles are in canvas units and have to be converted to window pixels
            // before they can be compared with the window size.
            engine::Rect r = ui->canvas()->CanvasToScreen(
                child->gameObject()->GetComponent<engine::ui::RectTransform>()->CanvasRect());
            covered += r.width * r.height;
            EXPECT_GE(r.x, -0.5f);
            EXPECT_GE(r.y, -0.5f);
            EXPECT_LE(r.x + r.width, c.w + 0.5f);
            EXPECT_LE(r.y + r.height, c.h + 0.5f);
        }
        // The tolerance equals two pixel rows of the window, 1600 pixels at 800x600, which leaves
        // room for rounding at the panel edges.
        EXPECT_NEAR(covered + viewArea, static_cast<float>(c.w) * c.h, c.w * 2.f);
    }
}

}  // namespace

namespace {

TEST_F(UIManagerTest, ADetachDuringTheWarpPausesOnceTheWarpIsOver) {
    int calls = 0;
    ui->ShowWarpToEntrance([&] { ++calls; });
    Seconds(1.f);
    input.DetachDevice(pad);
    Frames(2);
    EXPECT_FALSE(gm->paused) << "the warp cannot be paused";
    // About 7.5 s have passed since the warp began, more than its 6.75 s.
    Seconds(6.5f);
    EXPECT_EQ(calls, 1);
    Frames(2);
    EXPECT_TRUE(ui->pauseMenu()->activeSelf()) << "the detach's pause, once the warp was over";
    // Resumed, the menu stays closed: the waiting pause was used up.
    Seconds(0.5f);
    ui->ResumeGame();
    Frames(5);
    EXPECT_FALSE(gm->paused);
    EXPECT_FALSE(ui->pauseMenu()->activeSelf());
}

}  // namespace
