// The in-game screens: the pause menu's texts and buttons, its input hold
// and resume, the quit (once, after the save is written; no save in the
// bonus level), the jetpack bar's fill and place, the save indicator, and
// what is left running when the screens go away.

#include <cmath>
#include <limits>
#include <string>

#include "UIManagerFixture.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Display.hpp"
#include "player/PlayerController.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "ui/UIManager.hpp"
#include "ui/menu/OptionsScreen.hpp"

using engine::Key;

namespace {

// PauseGame opens the menu and fills its texts from the values `gm` holds at that moment, and
// ResumeGame closes it and clears `paused`. The same screens therefore serve all the cases in
// turn.
TEST_F(UIManagerTest, PauseMenuShowsThePlayTimeAndTheDvdCount) {
    struct Case {
        float playTime;
        uint16_t dvds;
        const char* timer;
        const char* dvdText;
    };
    // Fractions of a second are cut off, not rounded: 3723.9 s is 1 h (3600), 2 min (120) and 3.9
    // s, shown as 03. The hours do not wrap at a day: 90000 / 3600 gives 25h.
    const Case cases[] = {
        {0.f, 0, "00h 00m 00s", "0/20 DVDs"},
        {3723.9f, 7, "01h 02m 03s", "7/20 DVDs"},
        {90000.f, 20, "25h 00m 00s", "20/20 DVDs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timer);
        gm->playTime = c.playTime;
        gm->SetDvdsCollected(c.dvds);
        gm->PauseGame(true, true, 0.f);
        ASSERT_TRUE(ui->pauseMenu()->activeInHierarchy());
        EXPECT_EQ(ui->timerText()->text(), c.timer);
        EXPECT_EQ(ui->dvdsText()->text(), c.dvdText);
        EXPECT_TRUE(ui->dvdsText()->gameObject()->activeInHierarchy());
        ui->ResumeGame();
        EXPECT_FALSE(ui->pauseMenu()->activeInHierarchy());
        EXPECT_FALSE(gm->paused);
    }
}

TEST_F(UIManagerTest, BonusLevelOffersGiveUpWithoutTheDvdCountAndLeavesWithoutSaving) {
    AddScene("MainMenu", R"([{"name":"MenuMarker"}])");
    struct Case {
        const char* level;
        bool bonus;
    };
    // Level3 takes the ordinary path, with the quit button, the DVD count and one save. Level7 is
    // the bonus level, where the give-up button replaces quit and nothing is saved.
    for (const Case c : {Case{"Level3", false}, Case{"Level7", true}}) {
        SCOPED_TRACE(c.level);
        // The recorded calls outlive a case, so without this the one SaveGame of Level3 would
        // break the count of 0 expected for Level7.
        StandIns::Clear();
        levels->currLevelName = c.level;
        // The level is ready (the game state and screens outlived the last
        // case's return to the menu).
        gm->UnpauseGame(true);
        Frames(2);
        gm->PauseGame(true, true, 0.f);
        EXPECT_EQ(ui->giveUpButton()->activeInHierarchy(), c.bonus);
        EXPECT_EQ(ui->quitButton()->activeInHierarchy(), !c.bonus);
        EXPECT_EQ(ui->dvdsText()->gameObject()->activeInHierarchy(), !c.bonus);
        // At 60 frames a second this is 0.33 s against a hold of 0.25 s. An earlier click would be
        // ignored and the menu would never load.
        Frames(20);  // past the input hold
        Click(c.bonus ? ui->giveUpButton() : ui->quitButton());
        Frames(3);
        EXPECT_EQ(StandIns::Count("InteractionsManager.SaveGame"), c.bonus ? 0 : 1);
        EXPECT_NE(engine::SceneManager::Get().GetSceneByName("MainMenu"), nullptr);
    }
}

TEST_F(UIManagerTest, TwoQuitPressesSaveOnceAndLoadTheMenuOnceTheSaveIsWritten) {
    AddScene("MainMenu", R"([{"name":"MenuMarker"}])");
    int menusLoaded = 0;
    engine::Connection c = LevelManager::OnLevelLoaded.Connect([&] { ++menusLoaded; });
    // A busy handler keeps the save unfinished, so both quit calls below fall into the wait. It
    // has to be set before the first call.
    MemorySaves::Handler()->busy = true;
    gm->PauseGame(true, true, 0.f);
    // Called directly rather than through the button, so the guard under test is the one in
    // OnQuitGame itself: the second call must neither save again nor start a second load.
    ui->OnQuitGame();
    ui->OnQuitGame();
    Frames(10);
    EXPECT_EQ(StandIns::Count("InteractionsManager.SaveGame"), 1);
    EXPECT_EQ(menusLoaded, 0) << "the menu waits for the save being written";
    EXPECT_TRUE(ui->isQuitting());
    // With the handler free the waiting quit goes on by itself; no further call is needed. The
    // quitting flag drops once the menu has been loaded.
    MemorySaves::Handler()->busy = false;
    Frames(10);
    EXPECT_EQ(menusLoaded, 1);
    EXPECT_FALSE(ui->isQuitting());
    EXPECT_EQ(StandIns::Count("InteractionsManager.SaveGame"), 1);
}

TEST_F(UIManagerTest, PauseMenuIgnoresInputForAQuarterSecondAndResumesAfter) {
    gm->PauseGame(true, true, 0.f);
    // This Escape falls inside the hold and is dropped, not kept for later: the game is still
    // paused when the gate opens, until a new Escape arrives.
    Tap(Key::Escape);
    EXPECT_TRUE(gm->paused) << "Pause pressed at once after the menu opened";
    EXPECT_FALSE(ui->canHandlePauseInput());
    Frames(16);  // 0.3 s of the virtual clock
    EXPECT_TRUE(ui->canHandlePauseInput());
    Tap(Key::Escape);
    EXPECT_FALSE(gm->paused);
    EXPECT_FALSE(ui->pauseMenu()->activeInHierarchy());
    // The Escape that resumed does not open the menu again.
    Frames(3);
    EXPECT_FALSE(gm->paused);
    EXPECT_FALSE(ui->pauseMenu()->activeInHierarchy());
}

TEST_F(UIManagerTest, PauseButtonsTakeNoPressDuringTheInputHold) {
    gm->PauseGame(true, true, 0.f);
    Frames(2);
    // The hold covers the mouse as well as the keys, so a click that lands as the menu appears
    // cannot resume the game by accident.
    Click(ui->resumeButton());
    EXPECT_TRUE(gm->paused) << "a click in the first 0.25 s";
    Frames(16);
    Click(ui->resumeButton());
    EXPECT_FALSE(gm->paused);
}

TEST_F(UIManagerTest, ReopeningThePauseMenuRestartsTheInputHold) {
    gm->PauseGame(true, true, 0.f);
    // 10 frames are 0.17 s. The 8 after the reopening bring the first hold to 0.3 s, past its 0.25
    // s, but the second only to 0.13 s. The last 10 take the second to 0.3 s, and the gate opens.
    Frames(10);  // most of the first hold
    ui->ResumeGame();
    gm->PauseGame(true, true, 0.f);
    Frames(8);  // past the first hold's end, not the second's
    EXPECT_FALSE(ui->canHandlePauseInput()) << "an older hold opened the gate early";
    Frames(10);
    EXPECT_TRUE(ui->canHandlePauseInput());
}

TEST_F(UIManagerTest, ReturnOnTheSelectedEntryResumes) {
    gm->PauseGame(true, true, 0.f);
    // The wait passes the input hold. The menu opens with its first entry, resume, already
    // selected, so Return needs no arrow key before it.
    Frames(20);
    EXPECT_EQ(ui->pauseMenuHandler()->selectedIndex(), 0);
    Tap(Key::Return);
    EXPECT_FALSE(gm->paused);
}

TEST_F(UIManagerTest, DownTwiceThenReturnQuitsToTheMenu) {
    AddScene("MainMenu", R"([{"name":"MenuMarker"}])");
    gm->PauseGame(true, true, 0.f);
    Frames(20);
    Tap(Key::DownArrow);
    EXPECT_EQ(ui->pauseMenuHandler()->selectedIndex(), 1) << "the options entry";
    // A selection starts a delay of a tenth of a second in which menus ignore further presses. 10
    // frames are 0.17 s, enough for the next key to count.
    Frames(10);
    Tap(Key::DownArrow);
    EXPECT_EQ(ui->pauseMenuHandler()->selectedIndex(), 2) << "quit";
    Frames(10);
    Tap(Key::Return);
    Frames(3);
    EXPECT_EQ(StandIns::Count("InteractionsManager.SaveGame"), 1);
    EXPECT_NE(engine::SceneManager::Get().GetSceneByName("MainMenu"), nullptr);
}

// Asks for the state in the hierarchy, so the options also count as hidden when a parent object is
// switched off.
bool OptionsShown(const UIManager& ui) { return ui.optionsScreen()->gameObject()->activeInHierarchy(); }

TEST_F(UIManagerTest, TheOptionsEntryShowsTheOptionsAndTheirBackLeavesThePauseMenuOnIt) {
    gm->PauseGame(true, true, 0.f);
    Frames(20);
    Tap(Key::DownArrow);
    Frames(10);
    Tap(Key::Return);
    ASSERT_TRUE(OptionsShown(*ui));
    EXPECT_TRUE(ui->pauseMenu()->activeInHierarchy()) << "under the options";
    EXPECT_FALSE(ui->resumeButton()->activeInHierarchy()) << "the menu's panel does not show through";
    // The options have a menu handler of their own, apart from the pause menu's. The test watches
    // both indices to see which of the two menus a key reaches.
    UiMenuHandler* rows = ui->optionsScreen()->menuHandler();
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->selectedIndex(), 0) << "the first row";
    // The keys walk the options only.
    Frames(10);
    Tap(Key::DownArrow);
    EXPECT_EQ(rows->selectedIndex(), 1);
    EXPECT_EQ(ui->pauseMenuHandler()->selectedIndex(), 1);
    // Up from the first row wraps round to Back; Return on it closes the screen.
    Frames(10);
    // The selection goes from row 1 to row 0 here, and the second Up goes from row 0 to the last
    // row, which is Back.
    Tap(Key::UpArrow);
    Frames(10);
    Tap(Key::UpArrow);
    Frames(10);
    Tap(Key::Return);
    EXPECT_FALSE(OptionsShown(*ui));
    EXPECT_TRUE(ui->pauseMenu()->activeInHierarchy());
    EXPECT_TRUE(gm->paused);
    EXPECT_TRUE(ui->resumeButton()->activeInHierarchy());
    EXPECT_EQ(ui->pauseMenuHandler()->selectedIndex(), 1) << "back on the options entry";
    // The Return that closed the screen does not open it again.
    Frames(10);
    EXPECT_FALSE(OptionsShown(*ui));
    // And the menu reads its keys again.
    Tap(Key::DownArrow);
    EXPECT_EQ(ui->pauseMenuHandler()->selectedIndex(), 2);
}

TEST_F(UIManagerTest, PauseInTheOptionsResumesTheGameAndTheNextPauseOpensTheMenuAlone) {
    gm->PauseGame(true, true, 0.f);
    Frames(20);
    Click(ui->optionsButton());
    ASSERT_TRUE(OptionsShown(*ui));
    Frames(10);
    // Escape in the options does not step back to the pause menu: it resumes the game and closes
    // both screens at once.
    Tap(Key::Escape);
    EXPECT_FALSE(gm->paused);
    EXPECT_FALSE(OptionsShown(*ui));
    EXPECT_FALSE(ui->pauseMenu()->activeInHierarchy());
    Frames(10);
    gm->PauseGame(true, true, 0.f);
    EXPECT_TRUE(ui->pauseMenu()->activeInHierarchy());
    EXPECT_FALSE(OptionsShown(*ui));
    // The selection starts again at the first entry and does not stay on the options entry used
    // before.
    EXPECT_EQ(ui->pauseMenuHandler()->selectedIndex(), 0);
}

TEST_F(UIManagerTest, TheOptionsEntryTakesNoPressDuringTheInputHold) {
    gm->PauseGame(true, true, 0.f);
    Frames(2);
    Click(ui->optionsButton());
    // The direct call goes past the button, so ShowOptionsScreen must check the hold itself. If
    // just the button were blocked, this line would open the options.
    ui->ShowOptionsScreen();
    EXPECT_FALSE(OptionsShown(*ui));
    Frames(16);
    Click(ui->optionsButton());
    EXPECT_TRUE(OptionsShown(*ui));
}

TEST_F(UIManagerTest, JetpackFillIsTheTimerOverTheDurationWithin0And1) {
    struct Case {
        float timer, duration, fill;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 0.7 / 1.4 gives 0.5, and 3 / 1.4 is about 2.14, held to 1. A negative timer, a NaN timer and
    // a duration of zero or less all give an empty bar, so 0.5 over 0 never reaches the bar as
    // infinity.
    const Case cases[] = {{0.7f, 1.4f, 0.5f}, {1.4f, 1.4f, 1.f}, {3.f, 1.4f, 1.f}, {-1.f, 1.4f, 0.f},
                          {0.5f, 0.f, 0.f},   {0.5f, -2.f, 0.f}, {nan, 1.4f, 0.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.timer) + " of " + std::to_string(c.duration));
        const float fill = UIManager::JetpackFill(c.timer, c.duration);
        EXPECT_FALSE(std::isnan(fill));
        EXPECT_FLOAT_EQ(fill, c.fill);
    }
}

TEST_F(UIManagerTest, JetpackBarShowsAndHides) {
    EXPECT_FALSE(ui->jetpackBar()->gameObject()->activeInHierarchy());
    ui->ActivateJetpackBar();
    EXPECT_TRUE(ui->jetpackBar()->gameObject()->activeInHierarchy());
    ui->DeactivateJetpackBar();
    EXPECT_FALSE(ui->jetpackBar()->gameObject()->activeInHierarchy());
}

/// A window of a chosen size.
struct SizedDisplay : engine::DisplayBackend {
    int w, h;
    SizedDisplay(int width, int height) : w(width), h(height) {}
    int Width() const override { return w; }
    int Height() const override { return h; }
    int RefreshRate() const override { return 60; }
    bool FullScreen() const override { return false; }
    void SetFullScreen(bool) override {}
    int VSyncCount() const override { return 0; }
    void SetVSyncCount(int) override {}
};

TEST_F(UIManagerTest, JetpackBarSitsOverTheCharacterInTheLetterboxedView) {
    engine::GameObject* camGo = engine::GameObject::Create("Main Camera");
    camGo->SetTag("MainCamera");
    camGo->transform().SetPosition({3.f, 1.f, -10.f});
    auto* cam = camGo->AddComponent<engine::Camera>();
    cam->SetOrthographicSize(2.6f);
    // The character's own start-up is not needed: only its place is read.
    engine::GameObject* playerGo = engine::GameObject::Create("Player");
    // Switched off before the component is added: on an active object PlayerController would begin
    // its start-up.
    playerGo->SetActive(false);
    gm->PlayerController = playerGo->AddComponent<PlayerController>();
    struct Case {
        const char* name;
        int w, h;
        engine::Vec3 at;
    };
    // The first case puts the character at the camera's x and y, the middle of the view. The
    // others move it off centre in both directions, so a wrong scale or offset for that window
    // shape shows up.
    const Case cases[] = {{"16:9", 1280, 720, {3.f, 1.f, 0.f}},
                          {"4:3", 1024, 768, {4.5f, 2.f, 0.f}},
                          {"21:9", 2560, 1080, {0.5f, -0.8f, 0.f}},
                          {"800x600", 800, 600, {1.f, 2.f, 0.f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizedDisplay display(c.w, c.h);
        engine::Display::SetBackend(&display);
        // The UI keeps a screen size of its own beside the display's. Both must be given the same
        // numbers, or the canvas and the camera would work with different windows.
        engine::ui::UiSystem::Get().SetScreenSize(c.w, c.h);
        playerGo->transform().SetPosition(c.at);
        ui->ActivateJetpackBar();
        ui->UpdateJetpackBar(0.7f);
        // Where the bar's centre lands in the window, and where the camera
        // draws the point above the character (both in pixels, y down).
        engine::Rect box = ui->canvas()->CanvasToScreen(ui->jetpackBar()->CanvasRect());
        engine::Vec3 want = cam->WorldToScreenPoint({c.at.x, c.at.y + UIManager::kJetpackBarHeight, 0.f});
        EXPECT_NEAR(box.x + box.width * 0.5f, want.x, 1.f);
        // The camera's screen point counts y from the bottom and the canvas rectangle from the
        // top, hence the subtraction: in a 720 high window, 500 from the bottom is 220 from the
        // top.
        EXPECT_NEAR(box.y + box.height * 0.5f, c.h - want.y, 1.f);
        // `display` is a local of this round and the engine holds a plain pointer to it, so the
        // pointer is cleared before the object goes.
        engine::Display::SetBackend(nullptr);
    }
}

TEST_F(UIManagerTest, SaveIndicatorShowsForOneSecond) {
    ui->ShowSaveIndicator();
    EXPECT_TRUE(ui->saveIndicator()->activeInHierarchy());
    Frames(54);  // 0.9 s
    EXPECT_TRUE(ui->saveIndicator()->activeInHierarchy());
    // 66 frames in all, 1.1 s, so the indicator's second is over.
    Frames(12);
    EXPECT_FALSE(ui->saveIndicator()->activeInHierarchy());
    // A second save within the second starts the second anew.
    ui->ShowSaveIndicator();
    Frames(40);
    ui->ShowSaveIndicator();
    // 80 frames, 1.33 s, after the first call but 40 frames, 0.67 s, after the second. The
    // indicator would be gone by now if the first call's timer still counted.
    Frames(40);
    EXPECT_TRUE(ui->saveIndicator()->activeInHierarchy());
}

TEST_F(UIManagerTest, DestroyingTheScreensStopsWhatTheyStarted) {
    gm->PauseGame(true, true, 0.f);
    ui->ShowSaveIndicator();
    // The unfinished save keeps the quit waiting, so its routine is still alive when the screens
    // are destroyed, as are the input hold and the indicator's second.
    MemorySaves::Handler()->busy = true;
    ui->OnQuitGame();
    engine::Destroy(ui->gameObject());
    Frames(2);
    EXPECT_EQ(engine::RoutineScheduler::Get().CountByTag("pause-input-hold"), 0);
    EXPECT_EQ(engine::RoutineScheduler::Get().CountByTag("quit-to-menu"), 0);
    MemorySaves::Handler()->busy = false;
    // 70 frames are 1.17 s, longer than the indicator's second, and the save is now free. Anything
    // left running would wake in this time and act on destroyed screens.
    Frames(70);
    EXPECT_EQ(UIManager::Existing(), nullptr);
}

}  // namespace
