// The out-of-play screens on the game frame with recording stand-ins: the
// main menu's start, its entries and choices, the options rows, the splash
// and the credits.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "MenuFixture.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/Prefs.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "engine/time/Time.hpp"
#include "platform/GameServiceClient.hpp"
#include "platform/MobileServiceAchievement.hpp"
#include "platform/PlatformManager.hpp"
#include "ui/menu/CreditsScript.hpp"
#include "ui/menu/MainMenuUiManager.hpp"
#include "ui/menu/OptionsRows.hpp"
#include "ui/menu/OptionsScreen.hpp"
#include "ui/menu/ScreenBits.hpp"
#include "ui/menu/SplashController.hpp"
#include "world/saveload/SaveData.hpp"

namespace {

// MenuFixture supplies the runtime, the input, the settings store, its directory and the canvas
// that the tests use without declaring them. Tests that need a particular layout, save or setting
// put it in place before they create the menu, because the menu looks at these as it starts.
class MainMenuScreensTest : public MenuFixture {
protected:
    MainMenuScreensTest() { RegisterMenuScreens(); }
    // The layout flag is static and outlives the fixture, so a test that ended on touch would
    // otherwise pass the touch layout on to the next one.
    ~MainMenuScreensTest() override { Hob::PlataformUtils::PlatformUtils::SetMobileLayout(false); }

    // Puts a save holding just a level name straight into the memory handler instead of going
    // through a save call. Call it before Menu(), since the lookup goes out when the menu starts.
    void StoreSave(const char* level) {
        auto data = std::make_shared<SaveData>();
        data->currLevel = std::string(level);
        MemorySaves::Handler()->stored = data;
    }
    // Runs two frames because the menu needs more than its first one to settle: with the memory
    // handler it has its save answer and is ready by the time this returns. A test that calls this
    // in a loop destroys the old menu and runs a frame before the next round.
    MainMenuUiManager* Menu() {
        menu = engine::GameObject::Create("MainMenuCanvas")->AddComponent<MainMenuUiManager>();
        rt.RunFrame();
        rt.RunFrame();
        return menu;
    }
    // Searches from the end, so a call recorded several times gives its latest place, or npos if
    // it was never recorded. The condition compares before it decrements, so with three calls the
    // body sees 2, 1 and 0 and the unsigned index never wraps inside it.
    size_t LastIndexOf(const std::string& call) const {
        const auto& calls = StandIns::Calls();
        for (size_t i = calls.size(); i-- > 0;)
            if (calls[i] == call) return i;
        return std::string::npos;
    }
    // Not owned: the engine object holds the component, so this pointer is stale once a test has
    // destroyed the menu's object.
    MainMenuUiManager* menu = nullptr;
};

// Four rounds, two layouts by two saves, where the empty level name stands for having no save.
TEST_F(MainMenuScreensTest, ContinueIsOfferedOnlyWithASavedGameOnBothLayouts) {
    for (bool mobile : {false, true})
        for (const char* level : {"", "Level3"}) {
            SCOPED_TRACE(std::string(mobile ? "touch " : "desktop ") + level);
            Hob::PlataformUtils::PlatformUtils::SetMobileLayout(mobile);
            // The handler outlives a round. Without this reset the desktop round's Level3 save
            // would still be there when the touch round expects none.
            MemorySaves::Handler()->stored = nullptr;
            if (*level) StoreSave(level);
            MainMenuUiManager* m = Menu();
            ASSERT_TRUE(m->ready());
            std::vector<std::string> names = m->EntryNames();
            ASSERT_FALSE(names.empty());
            // EntryNames gives the labels as shown, so "New game" has a space here, while
            // SelectedEntryName below gives the object's name, "NewGame".
            EXPECT_EQ(names.front(), *level ? "Continue" : "New game");
            EXPECT_EQ(std::count(names.begin(), names.end(), "Quit"), mobile ? 0 : 1);
            EXPECT_EQ(m->SelectedEntryName(), *level ? "Continue" : "NewGame");
            // Continue without a save is refused, never a crash.
            if (!*level) m->Continue();
            // Holds in both cases: with a save nothing has been chosen yet, and without one the
            // refused Continue must not lock the menu.
            EXPECT_FALSE(m->optionSelected);
            engine::Destroy(m->gameObject());
            rt.RunFrame();
        }
}

// Takes the dialog through No and then Yes on the same menu, which also shows that it can be
// opened again after a refusal. An erase is recorded as a save of nothing, "SaveLoad.Save(none)".
TEST_F(MainMenuScreensTest, ANewGameOverASavedGameAsksAndOnlyYesErasesIt) {
    StoreSave("Level4");
    MainMenuUiManager* m = Menu();
    m->CheckNewGameConfirmation();
    ASSERT_TRUE(m->confirmationDialog->activeSelf());
    EXPECT_FALSE(StandIns::Called("SaveLoad.Save(none)"));
    // No: the dialog goes with the step-back sound, the column is back with
    // its cursor where it was.
    StandIns::Clear();
    // The record was emptied just before this press, so the sound and the missing erase checked
    // below belong to the press alone.
    m->Find("ConfirmationStandaloneNo")->GetComponent<engine::ui::Button>()->Press();
    EXPECT_TRUE(StandIns::Called("SoundManager.PlayAndDestroy(Sounds/SFX/menuback)"));
    EXPECT_FALSE(m->confirmationDialog->activeSelf());
    EXPECT_FALSE(StandIns::Called("SaveLoad.Save(none)"));
    EXPECT_EQ(m->SelectedEntryName(), "Continue");
    EXPECT_TRUE(m->Entry("Continue")->activeInHierarchy());
    m->CheckNewGameConfirmation();
    m->Find("ConfirmationStandaloneYes")->GetComponent<engine::ui::Button>()->Press();
    EXPECT_TRUE(StandIns::Called("SaveLoad.Save(none)")) << "the new game erases the save";
    // This flag is what makes the later Quit a no-op: once a choice is taken, the menu accepts no
    // other.
    EXPECT_TRUE(m->optionSelected);
    // A second choice before the scene changes does nothing.
    m->Quit();
    EXPECT_FALSE(rt.quitRequested());
}

// The same entry point as in the test above, but with nothing to lose it skips the dialog and goes
// straight to the erase and the confirm sound.
TEST_F(MainMenuScreensTest, WithoutASaveNewGameStartsAtOnce) {
    MainMenuUiManager* m = Menu();
    m->CheckNewGameConfirmation();
    EXPECT_FALSE(m->confirmationDialog->activeSelf());
    EXPECT_TRUE(StandIns::Called("SaveLoad.Save(none)"));
    EXPECT_TRUE(StandIns::Called("SoundManager.PlayAndDestroy(Sounds/SFX/menuconfirm)"));
}

// Creates the menu by hand instead of through Menu(), because the reset has to fall between the
// first and the second frame.
TEST_F(MainMenuScreensTest, TheMenuThemeStartsAfterAResetInTheFrameOfTheMenusStart) {
    menu = engine::GameObject::Create("MainMenuCanvas")->AddComponent<MainMenuUiManager>();
    rt.RunFrame();  // the menu's first frame
    // The application's reset on a return from a game, later in that frame.
    SoundDouble()->StopMusicTheme();
    rt.RunFrame();
    // The latest stop and the latest play are compared, so an earlier play that the reset cut off
    // does not count.
    const size_t stop = LastIndexOf("SoundManager.StopMusicTheme");
    const size_t play = LastIndexOf("SoundManager.PlayMusicTheme(Sounds/Level/menuintro,Sounds/Level/menuloop)");
    // This must come before the comparison: npos is the largest size_t, so a theme that was never
    // played would pass as being later than the stop.
    ASSERT_NE(play, std::string::npos);
    EXPECT_GT(play, stop) << "the theme came before the reset that stops it";
}

// Here -1 stands for a key that is missing altogether. Only a stored 1 unlocks the entry; 0, 2 and
// a missing key leave it out.
TEST_F(MainMenuScreensTest, TheBonusEntryIsShownOnlyOnceUnlocked) {
    for (int stored : {-1, 0, 1, 2}) {
        SCOPED_TRACE(stored);
        if (stored < 0)
            store->Delete(GameSettings::Keys::BonusUnlocked);
        else
            store->SetInt(GameSettings::Keys::BonusUnlocked, stored);
        MainMenuUiManager* m = Menu();
        std::vector<std::string> names = m->EntryNames();
        // Counting instead of searching also catches an entry that was added twice.
        EXPECT_EQ(std::count(names.begin(), names.end(), "Mabel's dream"), stored == 1 ? 1 : 0);
        engine::Destroy(m->gameObject());
        rt.RunFrame();
    }
}

// Leaves one unsent score and two undelivered achievements behind, signs out, and then lets the
// menu's start do the rest. Nothing else in the test signs in again, so the delivery depends on
// the menu's own sign-in.
TEST_F(MainMenuScreensTest, TheMenuStartRetriesTheUnsentBestTimeAndTheKeptAchievements) {
    GameServiceClient::Initialize({});
    store->SetFloat(GameSettings::Keys::BestTime, 1799.9996f);
    // Zero marks the best time as not yet sent; the menu's start has to turn it into 1 after
    // reporting.
    store->SetInt(GameSettings::Keys::SentLeaderboard, 0);
    // Reports the last game could not make: one while signed out, one the
    // service refused.
    MobileServiceAchievement reporter;
    reporter.Unlock(AchievementController::GloomAchievement::Breaker);
    GameServiceClient::Authenticate({});
    // The first flag makes sign-ins fail and the second makes reports fail. Here the sign-in has
    // worked and only the report is refused, so the achievement is kept for later.
    GameServiceClient::SetFailures(false, true);
    reporter.Unlock(AchievementController::GloomAchievement::FinishGame);
    GameServiceClient::SetFailures(false, false);
    GameServiceClient::SignOut();
    // Checked before the menu exists, to prove that both reports are really waiting, in the order
    // they were made, and that neither got through.
    ASSERT_EQ(GameServiceClient::PendingAchievements(), (std::vector<std::string>{"ach_breaker", "ach_finish_game"}));
    ASSERT_TRUE(GameServiceClient::UnlockedAchievements().empty());
    Menu();
    EXPECT_EQ(store->GetInt(GameSettings::Keys::SentLeaderboard), 1);
    std::vector<long long> best = GameServiceClient::BestScores(PlatformManager::LeaderboardId);
    // Exactly one score: a retry that reported twice would show here. The size is asserted first
    // because the next line indexes the list.
    ASSERT_EQ(best.size(), 1u);
    EXPECT_EQ(best[0], PlatformManager::LeaderboardMilliseconds(1799.9996f));
    EXPECT_TRUE(GameServiceClient::PendingAchievements().empty());
    EXPECT_EQ(GameServiceClient::UnlockedAchievements(), (std::vector<std::string>{"ach_breaker", "ach_finish_game"}));
}

namespace {
/// A save handler that answers a load only when the test says so.
struct LateSaves : IPlatformSaveLoadHandler {
    // Saves finish at once; it is just the loads that are held back.
    void Save(const SaveData*, std::function<void()> onDone) override {
        if (onDone) onDone();
    }
    void Load(std::function<void(const SaveData*)> onLoaded) override { pending.push_back(std::move(onLoaded)); }
    bool IsBusy() const override { return false; }
    void RunUpdate() override {}
    void FinishAllPending() override {}
    // The list is moved out before the callbacks run, so one that asks for another load adds to
    // the now empty pending list and not to the vector being walked. That new request then waits
    // for the next Answer.
    void Answer(const SaveData* data) {
        auto waiting = std::move(pending);
        for (auto& f : waiting) f(data);
    }
    std::vector<std::function<void(const SaveData*)>> pending;
};

/// The window pixel at the middle of a UI element (the fixture's canvas is 1280 x 720).
engine::Vec2 Middle(engine::GameObject* go) {
    engine::Rect r = go->GetComponent<engine::ui::RectTransform>()->CanvasRect();
    // CanvasRect counts y upwards from the bottom while the pointer counts it downwards from the
    // top, hence the flip. An element at y 100 with height 40 has its middle at 120, which is
    // window y 600.
    return {r.x + r.width * 0.5f, 720.f - (r.y + r.height * 0.5f)};
}
}  // namespace

// Swaps in a handler that never answers by itself, so the time the menu spends waiting is under
// the test's control.
TEST_F(MainMenuScreensTest, TheMenuStaysBlackUntilTheSavedGameLookupAnswers) {
    PlatformManager* pm = PlatformManager::Existing();
    ASSERT_NE(pm, nullptr);
    auto late = std::make_unique<LateSaves>();
    // The raw pointer is taken before ownership moves into the platform manager, so the test can
    // still reach the handler to answer it. The swap has to come before the menu is created, or
    // the lookup would go to the old handler.
    LateSaves* saves = late.get();
    pm->PlatformSaveLoad = std::move(late);
    menu = engine::GameObject::Create("MainMenuCanvas")->AddComponent<MainMenuUiManager>();
    // A second and a half at 60 frames a second, longer than the 1 s fade, so a curtain that had
    // begun to clear too soon would be seen.
    for (int i = 0; i < 90; ++i) rt.RunFrame();
    EXPECT_FALSE(menu->ready());
    EXPECT_FLOAT_EQ(menu->blackCourtain->color.a, 1.f) << "black while the lookup is out";
    // A press while black does nothing.
    input.QueueKey(engine::Key::Return, true);
    rt.RunFrame();
    input.QueueKey(engine::Key::Return, false);
    rt.RunFrame();
    EXPECT_FALSE(menu->optionSelected);
    // One lookup and no more: the menu must not ask again while it waits.
    ASSERT_EQ(saves->pending.size(), 1u);
    SaveData data;
    data.currLevel = std::string("Level5");
    saves->Answer(&data);
    // One frame is enough for the menu to take the answer and become ready; the curtain then needs
    // its own second to clear.
    rt.RunFrame();
    EXPECT_TRUE(menu->ready());
    EXPECT_EQ(menu->EntryNames().front(), "Continue");
    for (int i = 0; i < 70; ++i) rt.RunFrame();  // the 1 s fade
    EXPECT_NEAR(menu->blackCourtain->color.a, 0.f, 1e-3f);
    EXPECT_FALSE(menu->blackCourtain->raycastTarget) << "the clear curtain lets the pointer through";
}

TEST_F(MainMenuScreensTest, ThePointerPressesTheEntriesOnBothLayouts) {
    for (bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "touch" : "desktop");
        Hob::PlataformUtils::PlatformUtils::SetMobileLayout(mobile);
        MainMenuUiManager* m = Menu();
        // Waits out the 1 s fade, since the curtain catches the pointer until it is clear.
        for (int i = 0; i < 70; ++i) rt.RunFrame();
        engine::ui::UiSystem& ui = engine::ui::UiSystem::Get();
        const engine::Vec2 at = Middle(m->Entry("Options"));
        // Emptied here so that the move sound found below comes from this click and not from the
        // menu's start.
        StandIns::Clear();
        ui.PointerDown(at);
        ui.PointerUp(at);
        EXPECT_TRUE(m->optionScreen->gameObject()->activeSelf()) << at.x << "," << at.y;
        // Pointer sounds are recorded with a volume of 0.5. The keys play the same clip without
        // that argument, so the two strings are not interchangeable.
        EXPECT_TRUE(StandIns::Called("SoundManager.PlayAndDestroy(Sounds/SFX/menumove,0.5)"))
            << "the click as the pointer went down";
        m->optionScreen->ToggleOptionsMenuVisibility(false);
        // Gives the closed screen some frames to hand the column back before the next press.
        for (int i = 0; i < 10; ++i) rt.RunFrame();
        // Down on an entry, then slid off it while held: the step-back
        // sound, and the entry does not act.
        const engine::Vec2 on = Middle(m->Entry("Options"));
        StandIns::Clear();
        ui.PointerDown(on);
        // Window y grows downwards, so the pointer slides 300 pixels towards the bottom edge, well
        // off the entry, while still held.
        ui.PointerMove({on.x, on.y + 300.f});
        ui.PointerUp({on.x, on.y + 300.f});
        EXPECT_TRUE(StandIns::Called("SoundManager.PlayAndDestroy(Sounds/SFX/menuback,0.5)"))
            << "the step back as the pointer slid off";
        EXPECT_FALSE(m->optionScreen->gameObject()->activeSelf());
        engine::Destroy(m->gameObject());
        rt.RunFrame();
    }
}

// Follows the cursor from the column into the options and back by keys alone. The save matters: it
// makes Continue the first entry, so two steps down end on Options.
TEST_F(MainMenuScreensTest, TheKeysWalkTheColumnWithTheMoveSoundAndCancelStepsBack) {
    StoreSave("Level2");
    MainMenuUiManager* m = Menu();
    Idle();
    StandIns::Clear();
    // Down, Down: Continue, New game, Options (the bonus is locked and skipped).
    for (int i = 0; i < 2; ++i) {
        // A step is one press seen by one frame and then a release, so a held key cannot repeat
        // and add a move.
        input.QueueKey(engine::Key::DownArrow, true);
        rt.RunFrame();
        input.QueueKey(engine::Key::DownArrow, false);
        Idle();
    }
    EXPECT_EQ(m->SelectedEntryName(), "Options");
    // Exactly two sounds: passing over the locked bonus entry must not play one of its own.
    EXPECT_EQ(StandIns::Count("SoundManager.PlayAndDestroy(Sounds/SFX/menumove)"), 2);
    input.QueueKey(engine::Key::Return, true);
    rt.RunFrame();
    input.QueueKey(engine::Key::Return, false);
    Idle();
    ASSERT_TRUE(m->optionScreen->gameObject()->activeSelf());
    // Escape closes the options; the column is back on Options, and the same
    // press does not reach it.
    input.QueueKey(engine::Key::Escape, true);
    rt.RunFrame();
    input.QueueKey(engine::Key::Escape, false);
    Idle();
    EXPECT_FALSE(m->optionScreen->gameObject()->activeSelf());
    EXPECT_EQ(m->SelectedEntryName(), "Options");
    // Opening and closing the options does not count as the final choice, so the column still
    // accepts one.
    EXPECT_FALSE(m->optionSelected);
}

// Goes through three states in order: a sign-in that fails at the menu's start, a second failure
// through the achievements button, and a success through the login button.
TEST_F(MainMenuScreensTest, AFailedSignInLeavesTheSignInButtonAndASuccessShowsTheLists) {
    (void)GameServiceClient::Initialize({});
    GameServiceClient::SignOut();
    GameServiceClient::SetFailures(true, false);
    MainMenuUiManager* m = Menu();
    EXPECT_TRUE(m->notSignedBottonButtons->activeSelf());
    EXPECT_FALSE(m->signedBottonButtons->activeSelf());
    EXPECT_GE(LogCount("Failed to authenticate"), 1);
    m->OpenAchievements();  // not signed in: asks to sign in instead
    // Sign-ins still fail at this point, so the request made by the button cannot lead on to the
    // list.
    EXPECT_FALSE(m->servicePanel->activeSelf());
    GameServiceClient::SetFailures(false, false);
    m->OpenLogin();
    EXPECT_TRUE(m->signedBottonButtons->activeSelf());
    EXPECT_FALSE(m->notSignedBottonButtons->activeSelf());
    // A progress of 100 completes the achievement, which is why the list then reads "1 of 13".
    GameServiceClient::ReportAchievementProgress(
        MobileServiceAchievement::ServiceId(AchievementController::GloomAchievement::Collect10), 100, nullptr);
    m->OpenAchievements();
    ASSERT_TRUE(m->servicePanel->activeSelf());
    const std::string& list = m->servicePanelText->text();
    EXPECT_NE(list.find("1 of 13"), std::string::npos) << list;
    EXPECT_NE(list.find("Ten DVDs"), std::string::npos) << list;
    m->CloseDialog();
    GameServiceClient::ReportScore(PlatformManager::LeaderboardMilliseconds(1799.9996f), PlatformManager::LeaderboardId,
                                   nullptr);
    m->OpenLeaderboard();
    // The time lies a fraction of a millisecond under half an hour. It has to be cut down to 29m
    // 59s and not rounded up to 30m.
    EXPECT_NE(m->servicePanelText->text().find("1.  00h 29m 59s"), std::string::npos) << m->servicePanelText->text();
}

// ---- Options -------------------------------------------------------------------------------

TEST_F(MainMenuScreensTest, ShowingTheOptionsWritesNothingAndKeepsAVsyncCountOf2) {
    // A toggle knows only on and off, so a row that wrote its state back on being shown would turn
    // this 2 into a 1.
    store->SetInt(GameSettings::Keys::Vsync, 2);
    store->SetFloat(GameSettings::Keys::MusicVolume, 0.3f);
    MainMenuUiManager* m = Menu();
    StandIns::Clear();
    m->OpenOptionsScreen();
    rt.RunFrame();
    OptionsScreen* o = m->optionScreen.Get();
    ASSERT_TRUE(o->gameObject()->activeSelf());
    EXPECT_EQ(store->GetInt(GameSettings::Keys::Vsync), 2);
    EXPECT_TRUE(o->Row("VsyncRow")->GetComponent<VsyncToggleHandler>()->Toggle->isOn());
    EXPECT_FLOAT_EQ(o->Row("MusicRow")->GetComponent<MusicVolumeSliderHandler>()->mainSlider->value(), 0.3f);
    // This is the call with a quarter of the stored 0.3; a slider that reported its starting value
    // as a change would cause it.
    EXPECT_FALSE(StandIns::Called("SoundManager.SetMusicVolume(0.075,false)"));
    EXPECT_EQ(StandIns::Count("Vibration.Haptic(3)"), 0);
    // Shown twice: one navigator, back on the first row.
    UiMenuHandler* h = o->menuHandler();
    o->ToggleOptionsMenuVisibility(false);
    o->ToggleOptionsMenuVisibility(true);
    // The same pointer after a second showing means that the navigator was reused, so a key press
    // cannot be handled by two of them.
    EXPECT_EQ(o->menuHandler(), h);
    EXPECT_EQ(h->selectedIndex(), 0);
}

// Runs the change of one row at a time on a fresh menu and checks it twice, first in the store and
// then in the file.
TEST_F(MainMenuScreensTest, EachOptionsRowWritesItsSettingAndClosingFlushesIt) {
    // The expected value is a float for every row; for toggles it is compared with the stored
    // integer, so 1.f means on.
    struct Case {
        bool mobile;
        const char* row;
        const char* key;
        float expected;
    } cases[] = {{false, "MusicRow", "MusicVolume", 0.4f},      {false, "SfxRow", "SFXVolume", 0.4f},
                 {false, "FullscreenRow", "Fullscreen", 1.f},   {false, "VsyncRow", "Vsync", 1.f},
                 {false, "AnalyticsRow", "AnalyticsOptIn", 1.f}, {true, "VibrationRow", "TouchVibration", 1.f},
                 {true, "ThumbRow", "ThumbControl", 1.f},       {false, "GhostRow", "GhostEnabled", 1.f},
                 {true, "GhostRow", "GhostEnabled", 1.f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Hob::PlataformUtils::PlatformUtils::SetMobileLayout(c.mobile);
        // Removes what an earlier case left behind, as GhostRow comes up on both layouts. The
        // value read later must then come from this change.
        store->Delete(c.key);
        MainMenuUiManager* m = Menu();
        m->OpenOptionsScreen();
        rt.RunFrame();
        engine::GameObject* row = m->optionScreen->Row(c.row);
        ASSERT_TRUE(row && row->activeInHierarchy());
        UiMenuItem* item = row->GetComponent<UiMenuItem>();
        // A row's item carries either a slider or a toggle. An empty Slider reference marks the
        // toggle rows, and the same test later decides between reading a float and an integer.
        if (item->Slider)
            item->Slider->SetValue(c.expected);
        else
            item->Toggle->SetIsOn(true);
        const bool isFloat = item->Slider.Get() != nullptr;
        EXPECT_FLOAT_EQ(isFloat ? store->GetFloat(c.key) : static_cast<float>(store->GetInt(c.key)), c.expected);
        // Reads the settings file itself, after waiting for writes under way, so a value held only
        // in memory is not enough. It looks for the key's text and does not check the value.
        auto onDisk = [&](const std::string& key) {
            store->WaitForPendingWrites();
            std::ifstream f(engine::SettingsStore::FileIn(dir));
            std::stringstream text;
            text << f.rdbuf();
            return text.str().find(key) != std::string::npos;
        };
        // On disk at once, as a kill right after the change would find it.
        EXPECT_TRUE(onDisk(c.key));
        // Closing the screen flushes whatever else is pending.
        store->SetInt("CloseMark", 1);
        m->optionScreen->ToggleOptionsMenuVisibility(false);
        EXPECT_TRUE(onDisk("CloseMark"));
        // Without this the mark would still be in the store for the next case, whose closing check
        // could then pass on old data.
        store->Delete("CloseMark");
        engine::Destroy(m->gameObject());
        rt.RunFrame();
    }
    // The record is not cleared between the cases, so this covers the whole table: the vibration
    // row buzzes and the other rows stay silent.
    EXPECT_EQ(StandIns::Count("Vibration.Haptic(3)"), 1) << "switching vibration on buzzes once";
}

// From 0.5 a press to the right gives 0.6 and the next one 0.7. The store is read while the screen
// is still open, so the value cannot have been written by closing it.
TEST_F(MainMenuScreensTest, AKeyboardStepOnTheMusicRowWritesTenthsAtOnce) {
    store->SetFloat(GameSettings::Keys::MusicVolume, 0.5f);
    MainMenuUiManager* m = Menu();
    m->OpenOptionsScreen();
    Idle();
    for (float expected : {0.6f, 0.7f}) {
        input.QueueKey(engine::Key::RightArrow, true);
        rt.RunFrame();
        input.QueueKey(engine::Key::RightArrow, false);
        Idle();
        EXPECT_NEAR(store->GetFloat(GameSettings::Keys::MusicVolume), expected, 1e-5f);
    }
}

namespace {
// The comparisons are strict, so rectangles that merely touch do not overlap: spans 0 to 10 and 10
// to 20 give 10 < 10, which is false.
bool Overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
// Edges may coincide here, so a rectangle that fills its container exactly counts as inside.
bool Inside(const engine::Rect& in, const engine::Rect& out) {
    return in.x >= out.x && in.y >= out.y && in.x + in.width <= out.x + out.width &&
           in.y + in.height <= out.y + out.height;
}
std::string Describe(const engine::Rect& r) {
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + ")";
}
}  // namespace

// Gathers the rectangles of what is shown, then checks that they stay in their container and that
// no two of them overlap, first for the menu and then for the options.
TEST_F(MainMenuScreensTest, NothingShownOverlapsOrLeavesTheViewOnEitherLayout) {
    const engine::Rect view{0.f, 0.f, 1280.f, 720.f};
    for (bool mobile : {false, true}) {
        SCOPED_TRACE(mobile ? "touch" : "desktop");
        Hob::PlataformUtils::PlatformUtils::SetMobileLayout(mobile);
        StoreSave("Level3");
        store->SetInt(GameSettings::Keys::BonusUnlocked, 1);  // every entry shown
        MainMenuUiManager* m = Menu();
        // The title, every entry of the live column and the bottom buttons.
        std::vector<std::pair<std::string, engine::Rect>> shown;
        shown.emplace_back("GloomLogo", m->gloomLogo->CanvasRect());
        // Entries that the layout lacks or hides are passed over, so the same list of names serves
        // both layouts.
        for (const std::string& name : {"Continue", "NewGame", "Bonus", "Options", "Quit"})
            if (engine::GameObject* e = m->Entry(name); e && e->activeInHierarchy())
                shown.emplace_back(name, e->GetComponent<engine::ui::RectTransform>()->CanvasRect());
        for (const char* name : {"Achievements", "Leaderboard", "SignIn"})
            if (engine::GameObject* b = m->Find(name); b && b->activeInHierarchy())
                shown.emplace_back(name, b->GetComponent<engine::ui::RectTransform>()->CanvasRect());
        // Guards the loops below, which would pass on an empty list if the names stopped matching.
        // On touch it is the title, four entries and two bottom buttons, 7 in all; the desktop
        // adds Quit for 8.
        EXPECT_EQ(shown.size(), mobile ? 7u : 8u);
        for (size_t i = 0; i < shown.size(); ++i) {
            EXPECT_TRUE(Inside(shown[i].second, view)) << shown[i].first << " " << Describe(shown[i].second);
            // Starting at i + 1 compares a pair once and never a rectangle with itself.
            for (size_t j = i + 1; j < shown.size(); ++j)
                EXPECT_FALSE(Overlap(shown[i].second, shown[j].second)) << shown[i].first << " and " << shown[j].first;
        }
        // The options rows, inside their panel and apart.
        m->OpenOptionsScreen();
        rt.RunFrame();
        const engine::Rect panel = m->Find("OptionsPanel")->GetComponent<engine::ui::RectTransform>()->CanvasRect();
        EXPECT_TRUE(Inside(panel, view));
        std::vector<std::pair<std::string, engine::Rect>> rows;
        for (const char* name : {"MusicRow", "SfxRow", "FullscreenRow", "VsyncRow", "VibrationRow", "ThumbRow",
                                 "LanguageRow", "AnalyticsRow", "GhostRow", "ControlsRow", "OptionsTitle",
                                 "StandaloneButtons", "MobileButtons"})
            if (engine::GameObject* r = m->Find(name); r && r->activeInHierarchy())
                rows.emplace_back(name, r->GetComponent<engine::ui::RectTransform>()->CanvasRect());
        // Thirteen names are looked up. A layout hides two of the ten rows and one of the two
        // button sets, which leaves ten.
        EXPECT_EQ(rows.size(), 10u) << "eight rows, the title and one set of buttons";
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_TRUE(Inside(rows[i].second, panel)) << rows[i].first << " " << Describe(rows[i].second);
            for (size_t j = i + 1; j < rows.size(); ++j)
                EXPECT_FALSE(Overlap(rows[i].second, rows[j].second)) << rows[i].first << " and " << rows[j].first;
        }
        m->optionScreen->ToggleOptionsMenuVisibility(false);
        engine::Destroy(m->gameObject());
        rt.RunFrame();
    }
}

// ---- Splash, loading camera, credits -------------------------------------------------------------

TEST_F(MainMenuScreensTest, TheLanguageRowSetsAndStoresTheLanguage) {
    MainMenuUiManager* m = Menu();
    m->OpenOptionsScreen();
    rt.RunFrame();
    auto* carousel = m->optionScreen->Row("LanguageRow")->GetComponent<OneItemCarousel>();
    ASSERT_EQ(carousel->CurrentValue(), "english");
    // The same language has three spellings: the carousel's value in lower case, the label in the
    // language itself, and the stored setting in upper case.
    EXPECT_EQ(carousel->CurrentText->text(), "English");
    carousel->SelectLeft();  // wraps to the last language
    EXPECT_EQ(carousel->CurrentValue(), "spanish");
    EXPECT_EQ(carousel->CurrentText->text(), "Español");
    EXPECT_EQ(store->GetString(GameSettings::Keys::GameLanguage), "SPANISH");
}

// The two rounds use different keys, because the file outlives a round and the suspend round's
// mark would otherwise satisfy the quit round.
TEST_F(MainMenuScreensTest, ASuspendOrAQuitFlushesTheSettings) {
    for (bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "suspend");
        engine::GameObject::Create("Flusher")->AddComponent<SettingsFlushOnSuspend>();
        // Lets the new component start before the application event is sent to it.
        rt.RunFrame();
        const std::string key = quit ? "QuitMark" : "SuspendMark";
        store->SetInt(key, 7);  // a write no one flushed
        if (quit)
            rt.SendApplicationQuit();
        else
            rt.SendApplicationPause(true);
        store->WaitForPendingWrites();
        std::ifstream f(engine::SettingsStore::FileIn(dir));
        std::stringstream text;
        text << f.rdbuf();
        EXPECT_NE(text.str().find(key), std::string::npos);
    }
}

// The waits are counted in frames at 60 a second, and the second call has to replace the first
// call's wait instead of adding another.
TEST_F(MainMenuScreensTest, ThePointerHidesThreeSecondsAfterTheLastMove) {
    MainMenuUiManager* m = Menu();
    engine::ui::UiSystem& ui = engine::ui::UiSystem::Get();
    m->HandleMouseCursorVisibility();
    EXPECT_TRUE(ui.cursorVisible());
    for (int i = 0; i < 120; ++i) rt.RunFrame();  // 2 s: a new move restarts the wait
    m->HandleMouseCursorVisibility();
    // 2.5 s after the second call but 4.5 s after the first, so a first wait that was still
    // running would have hidden the pointer by now.
    for (int i = 0; i < 150; ++i) rt.RunFrame();
    EXPECT_TRUE(ui.cursorVisible()) << "hidden by the first call's wait";
    // Brings it to 190 frames, about 3.2 s after the second call, just past the limit.
    for (int i = 0; i < 40; ++i) rt.RunFrame();
    EXPECT_FALSE(ui.cursorVisible());
}

TEST_F(MainMenuScreensTest, TheCreditsShowThePlayersStatisticsAndPlayTheirTheme) {
    // The times test the edges of the format. 1799.9 s is cut to 29m 59s; 90061 s is 25 hours, a
    // minute and a second, so hours do not wrap at 24; 360000 s needs three digits for its 100
    // hours. A null dvdText means that no DVD line may exist.
    struct Case {
        float playTime;
        int dvds, deaths;
        bool showDvds;
        const char* time;
        const char* dvdText;
    } cases[] = {{1799.9f, 14, 3, true, "00h 29m 59s", "14 of 20"},
                 {90061.f, 20, 0, true, "25h 01m 01s", "20 of 20"},
                 {360000.f, 0, 120, false, "100h 00m 00s", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // The credits take their figures from the game manager, so it has to exist and be filled
        // in before they start.
        auto* gmObject = engine::GameObject::Create("GameManager");
        auto* gm = gmObject->AddComponent<GameManager>();
        gm->playTime = c.playTime;
        gm->deathCounter = c.deaths;
        gm->SetDvdsCollected(static_cast<uint16_t>(c.dvds));
        StandIns::Clear();
        auto* go = engine::GameObject::Create("CreditsCanvas");
        // Kept inactive while the component is added, so that showDvds is set before the credits
        // build their lines; activating the object then starts them.
        go->SetActive(false);
        auto* credits = go->AddComponent<CreditsScript>();
        credits->showDvds = c.showDvds;
        go->SetActive(true);
        rt.RunFrame();
        EXPECT_EQ(credits->time->text(), c.time);
        EXPECT_EQ(credits->respawn->text(), std::to_string(c.deaths));
        if (c.dvdText)
            EXPECT_EQ(credits->dvds->text(), c.dvdText);
        else
            EXPECT_FALSE(credits->dvds) << "the bonus mode's credits have no DVD line";
        EXPECT_TRUE(StandIns::Called("SoundManager.PlayMusicTheme(Sounds/Level/creditsintro,Sounds/Level/creditsloop)"));
        engine::Destroy(go);
        engine::Destroy(gmObject);
        rt.RunFrame();
    }
}

// Compares a run with a best run that shares two of its three splits, with and without the best
// run, the assists and the DVD mode.
TEST_F(MainMenuScreensTest, TheMainCreditsListTheSplitsAgainstTheBestRunGreenAheadRedBehind) {
    auto split = [](const char* name, float t) {
        leaderboard::RunSplit s;
        s.name = name;
        s.playTime = t;
        // The names carry the kind: those ending in "portal" become portal splits and the others
        // keep the default kind, which the table shows as a checkpoint.
        if (std::string_view(name).ends_with("portal")) s.kind = leaderboard::RunSplit::Kind::Portal;
        return s;
    };
    leaderboard::RunLog best, run;
    best.splits = {split("Level2 respawner at 10.00", 20.f), split("Level2 portal", 60.f), split("Level3 portal", 90.f)};
    // Splits are matched by name. 18.75 against 20 gives -1.250 and 61.5 against 60 gives +1.500,
    // while the Level4 portal has no partner in the best run and gets a dash.
    run.splits = {split("Level2 respawner at 10.00", 18.75f), split("Level2 portal", 61.5f), split("Level4 portal", 95.f)};
    struct Case {
        bool showDvds;
        bool withBest;
        bool assists;
    } cases[] = {{true, true, false}, {true, true, true}, {true, false, false}, {false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.showDvds) + std::to_string(c.withBest) + std::to_string(c.assists));
        auto* go = engine::GameObject::Create("CreditsCanvas");
        go->SetActive(false);
        auto* credits = go->AddComponent<CreditsScript>();
        credits->showDvds = c.showDvds;
        credits->splitsRun = run;
        // The run was copied in on the line before, which this dereference relies on; changing the
        // copy leaves the shared run as it was for the next case.
        credits->splitsRun->assists.jetpackToggle = c.assists;
        if (c.withBest) credits->splitsBest = best;
        go->SetActive(true);
        rt.RunFrame();
        // Returns null both when the roll has no such child and when the child has no text, so the
        // same lookup can check that a line is absent.
        auto find = [&](const std::string& name) -> engine::ui::Text* {
            engine::ui::RectTransform* t = credits->roll()->FindChild(name);
            return t ? t->gameObject()->GetComponent<engine::ui::Text>() : nullptr;
        };
        if (!c.showDvds) {
            EXPECT_TRUE(credits->splitTimes.empty()) << "the bonus mode's credits have no splits";
            EXPECT_EQ(find("HSplits"), nullptr);
        } else {
            ASSERT_EQ(credits->splitTimes.size(), 3u);
            ASSERT_NE(find("HSplits"), nullptr);
            EXPECT_EQ(find("Split0Name")->text(), "Level2 \u00b7 checkpoint 1");
            EXPECT_EQ(find("Split1Name")->text(), "Level2 \u00b7 way out");
            EXPECT_EQ(credits->splitTimes[0]->text(), "0:18.750");
            // 61.5 s must carry into minutes and keep two digits for the seconds.
            EXPECT_EQ(credits->splitTimes[1]->text(), "1:01.500");
            EXPECT_EQ(find("SplitsAssists") != nullptr, c.assists) << "a run with assists says so";
            if (c.withBest) {
                EXPECT_EQ(credits->splitDeltas[0]->text(), "-1.250");
                EXPECT_EQ(credits->splitDeltas[1]->text(), "+1.500");
                // Compares the colour channels with one another and not with fixed values, so the
                // exact shades can change freely.
                const engine::Color ahead = credits->splitDeltas[0]->color, behind = credits->splitDeltas[1]->color;
                EXPECT_GT(ahead.g, ahead.r) << "ahead: green";
                EXPECT_GT(behind.r, behind.g) << "behind: red";
            } else {
                EXPECT_EQ(credits->splitDeltas[0]->text(), "-");
            }
            EXPECT_EQ(credits->splitDeltas[2]->text(), "-") << "the best run never took that portal";
            // The roll is long enough to bring the table past the middle.
            const float tableY = find("Split2Name")->rectTransform()->anchoredPosition.y;
            // Positions in the roll go negative downwards: a row at -900 would need the roll to
            // travel more than 900.
            EXPECT_GT(credits->rollEnd(), -tableY);
        }
        engine::Destroy(go);
        rt.RunFrame();
    }
}

TEST_F(MainMenuScreensTest, TheVersionLabelReadsVAndTheProjectVersion) {
    auto* t = Element(canvas, "Version")->gameObject()->AddComponent<engine::ui::Text>();
    // The label writes into the text on its own object, so the text component is added first.
    t->gameObject()->AddComponent<ProjectVersion>();
    rt.RunFrame();
    // The shortest full version, such as v1.2.3, has six characters. Asserting the size also makes
    // the index on the next line valid.
    ASSERT_GE(t->text().size(), 6u);
    EXPECT_EQ(t->text()[0], 'v');
    EXPECT_EQ(t->text(), ProjectVersion::VersionText());
    EXPECT_NE(t->text(), "v0.0.0") << "the build's version reached the label";
}



TEST_F(MainMenuScreensTest, AnEmptySplashLogsAndGoesOnToTheMenu) {
    // The scene holds one named object and nothing else, so finding that object proves that the
    // menu scene was loaded.
    AddScene("MainMenu", R"([{"name": "MenuMarker"}])");
    auto* splash = engine::GameObject::Create("SplashCanvas")->AddComponent<Gloom::SplashController>();
    RunUntil([] { return engine::GameObject::Find("MenuMarker") != nullptr; }, 30);
    // Asked again because the wait above also ends when its limit runs out.
    EXPECT_NE(engine::GameObject::Find("MenuMarker"), nullptr);
    EXPECT_EQ(LogCount("The splash has no images"), 1);
    (void)splash;
}

// Times the splash by counting frames until the menu scene's marker appears.
TEST_F(MainMenuScreensTest, TheMenuComesOnlyAfterTheLastSplashHasFaded) {
    AddScene("MainMenu", R"([{"name": "MenuMarker"}])");
    auto* go = engine::GameObject::Create("SplashCanvas");
    go->SetActive(false);
    auto* splash = go->AddComponent<Gloom::SplashController>();
    // A picture's three times of 0.2 s add up to 0.6 s. The second picture has no image name and
    // must still take its full time.
    splash->splashes = {{"ui_logo", "One", 0.2f, 0.2f, 0.2f}, {"", "Two", 0.2f, 0.2f, 0.2f}};
    go->SetActive(true);
    int frames = 0;
    // The limit ends the loop if the menu never comes, and the upper bound below then reports it.
    while (!engine::GameObject::Find("MenuMarker") && frames < 200) {
        rt.RunFrame();
        ++frames;
    }
    // Two pictures of 0.6 s each at 60 frames a second.
    EXPECT_GE(frames, 70);
    // Two pictures make 1.2 s, or 72 frames. The bounds allow a little rounding below that and
    // some frames for the scene change above it.
    EXPECT_LT(frames, 90);
}

// The level events are static and outlive the objects that listen to them, so a camera that is
// destroyed has to take its listener off.
TEST_F(MainMenuScreensTest, ALoadingCameraThatIsGoneIsNotCalled) {
    auto* go = engine::GameObject::Create("LoadingCamera");
    go->AddComponent<LoadingCamera>();
    rt.RunFrame();
    // Counted while the camera is listening, so that its removal must show as exactly one fewer.
    const size_t listeners = LevelManager::OnWillChangeLevel.ListenerCount();
    LevelManager::OnWillChangeLevel.Raise();
    EXPECT_TRUE(go->activeSelf()) << "shown from the announcement";
    LevelManager::OnLevelLoaded.Raise();
    EXPECT_FALSE(go->activeSelf());
    engine::Destroy(go);
    rt.RunFrame();
    EXPECT_EQ(LevelManager::OnWillChangeLevel.ListenerCount(), listeners - 1);
    LevelManager::OnWillChangeLevel.Raise();  // a destroyed camera would be touched here
}

// Measures the roll in game seconds at two frame rates; a roll that moved by a fixed step per
// frame would finish far sooner at 144.
TEST_F(MainMenuScreensTest, TheCreditsRollInTheSameTimeAt60And144HzAndAPressLeavesOnlyAfterTheEnd) {
    for (double hz : {60.0, 144.0}) {
        SCOPED_TRACE(hz);
        // The round needs its own frame length, so it runs on a local runtime and scene manager
        // instead of the fixture's.
        engine::Runtime local{engine::RuntimeConfig{1.0 / hz}};
        engine::SceneManager localScenes{local};
        // The local runtime knows nothing of the fixture's input, so this hook begins an input
        // frame in its polling phase; the queued key press depends on it.
        local.AddHook(engine::Phase::PollInput, 0, [this] { input.BeginFrame(); });
        auto* c = engine::GameObject::Create("CreditsCanvas")->AddComponent<CreditsScript>();
        local.RunFrame();  // its first frame puts the roll under the bottom edge
        const float start = c->roll()->anchoredPosition.y;
        double seconds = 0.0;
        bool pressedEarly = false;
        // Two minutes at most, so a roll that never ends fails the checks instead of hanging the
        // test.
        while (!c->creditsOver && seconds < 120.0) {
            // One press early on: it must not leave the roll.
            if (!pressedEarly && seconds > 1.0) {
                input.QueueKey(engine::Key::Space, true);
                pressedEarly = true;
            } else if (pressedEarly) {
                input.QueueKey(engine::Key::Space, false);
            }
            local.RunFrame();
            seconds += 1.0 / hz;
        }
        EXPECT_TRUE(c->isActiveAndEnabled()) << "a press before the end does not leave";
        // Distance over speed, with the start read after the first frame, since the roll is not in
        // place before then.
        const double expected = (c->rollEnd() - start) / c->scrollSpeed;
        // The 0.2 s allowed are 12 frames at 60 Hz and about 29 at 144 Hz, which leaves room for
        // the frames at either end.
        EXPECT_NEAR(seconds, expected, 0.2);
        engine::Destroy(c->gameObject());
        local.RunFrame();
    }
}

}  // namespace
