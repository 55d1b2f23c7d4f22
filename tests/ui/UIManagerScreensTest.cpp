// The screens that interrupt play: the comic slides and their advance rules,
// the power-up hints, the note dialog, the DVD pop-up, the logos, and what
// a missing piece does (log once, skip).

#include <string>

#include "UIManagerFixture.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/ui/Graphic.hpp"
#include "localization/LocalizationManager.hpp"
#include "player/PlayerController.hpp"
#include "world/InteractionsManager.hpp"

using engine::Key;

namespace {

// Adds a character to the in-game screens so that tests can read its input lock, along with
// shorthands for advancing slides and reading the slide index.
class UIScreensTest : public UIManagerTest {
protected:
    UIScreensTest() {
        // A character whose start-up is not needed: its input lock is read.
        engine::GameObject* playerGo = engine::GameObject::Create("Player");
        // Deactivated before the component is added, so the controller joins an object that is
        // already inactive.
        playerGo->SetActive(false);
        player = playerGo->AddComponent<PlayerController>();
        gm->PlayerController = player;
    }
    // The notes table is static and would otherwise carry one test's notes into the next.
    ~UIScreensTest() override { LocalizationManager::notesDictionary.clear(); }
    /// A key that reaches the Any action and nothing of the pause.
    void Press() { Tap(Key::RightArrow); }
    // Counts from zero: 3 means the fourth slide.
    int Slide() const { return ui->currentSlideScreen().currSlide; }

    PlayerController* player = nullptr;
};

// ---- Slides ----------------------------------------------------------------------------

TEST_F(UIScreensTest, WithoutInputTheIntroEndsAfterFourSixSecondWaitsAndItsFades) {
    // Paused without a menu but at time scale 1, the state in which the tests here start an intro.
    gm->PauseGame(false, false, 1.f);
    ui->ShowIntroZerada();
    EXPECT_TRUE(ui->isShowingSlides());
    EXPECT_FALSE(ui->ingamePauseBtn()->activeSelf());
    engine::GameObject* parent = ui->currentSlideScreen().slidesParent.Get();
    ASSERT_NE(parent, nullptr);
    // 0.5 + 1 s to the first slide, 6 s on each, three changes of 0.75 +
    // 0.1 + 1 s and the last fade of 0.75 s: 31.8 s.
    Seconds(30.5f);
    // The fourth slide is fully shown at 1.5 + 3 * (6 + 1.85) = 25.05 s and its wait ends at 31.05
    // s, so at 30.5 s it still stands. Two seconds later, at 32.5 s, the last fade is over as
    // well.
    EXPECT_TRUE(ui->isShowingSlides());
    EXPECT_EQ(Slide(), 3);
    Seconds(2.f);
    EXPECT_FALSE(ui->isShowingSlides()) << "the intro gave play back";
    EXPECT_EQ(ui->currentSlideScreen().slidesParent.Get(), nullptr) << "the slides are gone";
    EXPECT_TRUE(CurtainUp()) << "black until the level's start-up lifts it";
    EXPECT_FALSE(ui->curtainOwnedBySequence());
}

TEST_F(UIScreensTest, APressCountsOnlyOnAFullyShownSlideAndMovesOnTenFramesLater) {
    // A respawn flash before: its lift of the curtain allows a next slide,
    // which must not carry over into the screen's first fade.
    PlayerController::OnPlayerRespawn.Raise();
    // Long enough for the flash to fade out and lift the curtain before the intro starts.
    Seconds(0.5f);
    gm->PauseGame(false, false, 1.f);
    ui->ShowIntroZerada();
    Seconds(0.8f);  // in the first fade from black
    Press();
    Seconds(1.f);
    EXPECT_EQ(Slide(), 0) << "a press during a fade does nothing";
    // About 1.8 s in, past the 1.5 s that the first slide needs, so a press would count from here
    // on.
    EXPECT_TRUE(ui->canGoNextSlide());
    // Queued by hand instead of through Press(), which would run a second frame before the waiting
    // state can be checked.
    input.QueueKey(Key::RightArrow, true);
    rt.RunFrame();
    input.QueueKey(Key::RightArrow, false);
    EXPECT_TRUE(ui->waitBeforeNextSlide());
    Frames(4);
    // Press() takes two frames, so 4 + 2 + 4 makes exactly the ten frames after the first press. A
    // second press that restarted the count would leave the slide at 0 here.
    Press();  // within the ten frames
    Frames(4);
    EXPECT_EQ(Slide(), 1) << "moved on once, ten frames after the press";
    EXPECT_FALSE(ui->canGoNextSlide()) << "the change's fade runs";
    // Covers the rest of the change, 1.85 s, but not the 6 s wait after it. A second press that
    // had been stored would show up as slide 2.
    Seconds(3.f);
    EXPECT_EQ(Slide(), 1);
}

TEST_F(UIScreensTest, ThePressInTheFrameOfTheLastAutoAdvanceEndsTheScreenOnce) {
    int finished = 0;
    // Assigning replaces the handler the screen had, so the end of the slides is counted here and
    // nothing else follows from it.
    ui->mabelsIntroSlideScreen.OnSlidesFinished = [&] { ++finished; };
    gm->PauseGame(false, false, 1.f);
    ui->ShowMabelIntroZerada();
    // The last of the two slides is fully shown after 1.5 + 6 + 1.85 s; its
    // own wait ends 6 s later. Press in each frame around that moment.
    Seconds(9.35f + 5.9f);
    for (int i = 0; i < 12; ++i) {
        // The 915 frames before the loop end 0.1 s before the wait does, and the 12 frames here
        // reach 0.1 s beyond it. The key is down on even frames and up on odd ones, which makes
        // each even frame a fresh press.
        input.QueueKey(Key::RightArrow, (i % 2) == 0);
        rt.RunFrame();
    }
    input.QueueKey(Key::RightArrow, false);
    Seconds(3.f);
    // The press and the timer may both ask for the end of the last slide; the screen must finish a
    // single time.
    EXPECT_EQ(finished, 1);
}

TEST_F(UIScreensTest, TheEndingTakesNoPressDuringItsFirstFadeAndLoadsItsCreditsOnce) {
    int credits = 0;
    ui->endgameSlideScreen.OnSlidesFinished = [&] { ++credits; };
    gm->PauseGame(false, false, 1.f);
    ui->ShowEndgameZerada();
    EXPECT_TRUE(ui->endingStarted());
    Seconds(5.2f);  // the 5 s fade, then the first slide on black
    ASSERT_TRUE(ui->isShowingSlides());
    EXPECT_FALSE(ui->canGoNextSlide()) << "not before the first slide's fade from black has ended";
    Press();
    Seconds(1.5f);
    EXPECT_EQ(Slide(), 0) << "the press during the first fade did nothing";
    // Pressed through the six slides, twice on each.
    for (int i = 0; i < 40 && credits == 0; ++i) {
        // The loop ends as soon as the credits are counted. Its limit of 40 rounds turns an ending
        // that never finishes into a failed check instead of a hang.
        Press();
        Press();
        Seconds(1.f);
    }
    // Leaves time for a second call of the handler to arrive, which the count of 1 would then
    // reveal.
    Seconds(3.f);
    EXPECT_EQ(credits, 1);
    EXPECT_TRUE(ui->isShowingSlides()) << "the credits come over the slides";
}

TEST_F(UIScreensTest, EachEndingPlaysItsThemeAsItsFirstSlideShowsAndTheIntrosPlayNone) {
    const std::string ending = "SoundManager.PlayMusicTheme(Sounds/Level/endingintro,Sounds/Level/endingloop)";
    const std::string dream = "SoundManager.PlayMusicTheme(Sounds/Level/endingdreamintro,Sounds/Level/endingdreamloop)";
    auto themes = [] {
        int n = 0;
        // rfind with position 0 tests for a prefix, and the comparison adds 1 for a match and 0
        // otherwise.
        for (const std::string& c : StandIns::Calls()) n += c.rfind("SoundManager.PlayMusicTheme(", 0) == 0;
        return n;
    };
    gm->PauseGame(false, false, 1.f);
    // Drops the calls recorded during set-up, so the counts below start from zero.
    StandIns::Clear();
    ui->ShowIntroZerada();
    Seconds(2.f);
    ui->ShowMabelIntroZerada();
    Seconds(2.f);
    EXPECT_EQ(themes(), 0) << "the level's theme goes on under an intro";

    ui->ShowEndgameZerada();
    Seconds(4.8f);
    EXPECT_EQ(themes(), 0) << "silent during the 5 s fade to black";
    // Goes from 4.8 s to 5.2 s, across the end of the 5 s fade where the first slide appears.
    Seconds(0.4f);
    ASSERT_TRUE(ui->isShowingSlides());
    EXPECT_TRUE(StandIns::Called(ending));
    EXPECT_EQ(themes(), 1);

    StandIns::Clear();
    ui->ShowMabelEndZerada();
    // Checked without running a frame: this ending starts its theme in the call that shows it,
    // while the other one waits for its fade.
    EXPECT_TRUE(StandIns::Called(dream));
    EXPECT_EQ(themes(), 1);
}

TEST_F(UIScreensTest, AScreenWithoutSlidesEndsAtOnceAndSaysSoOnce) {
    int finished = 0;
    ui->mabelsEndgameSlideScreen.slides.clear();
    ui->mabelsEndgameSlideScreen.OnSlidesFinished = [&] { ++finished; };
    for (int i = 0; i < 2; ++i) {
        ui->ShowMabelEndZerada();
        Seconds(1.f);
    }
    EXPECT_EQ(finished, 2) << "each showing ends";
    // The second showing must still finish, but without repeating the message.
    EXPECT_EQ(LogCount("A slide screen without slides"), 1);
}

TEST_F(UIScreensTest, NoMenuPauseDuringSlidesAndADetachOpensTheMenuWhenTheyEnd) {
    gm->PauseGame(false, false, 1.f);
    ui->ShowIntroZerada();
    // A menu pause here would put the menu over the slides and stop the clock they run on, so the
    // request is refused, not postponed. The detach below is postponed instead.
    gm->PauseGame(true, true, 0.f);
    EXPECT_FALSE(ui->pauseMenu()->activeSelf()) << "no menu over the slides";
    EXPECT_EQ(engine::Time::timeScale(), 1.f);
    gm->PauseGameMenu();
    EXPECT_FALSE(ui->pauseMenu()->activeSelf());
    input.DetachDevice(pad);
    rt.RunFrame();
    EXPECT_FALSE(ui->pauseMenu()->activeSelf());
    EXPECT_TRUE(ui->pauseMenuDeferred());
    // Ends the slides but not the pause beneath them, so the deferred menu keeps waiting for
    // UnpauseGame.
    ui->ResumeGameFromIntro();
    Seconds(1.f);
    EXPECT_FALSE(ui->pauseMenu()->activeSelf()) << "still waiting for the level-ready unpause";
    gm->UnpauseGame(true);
    Frames(2);
    EXPECT_TRUE(ui->pauseMenu()->activeSelf()) << "the detach's pause opened once play went on";
    EXPECT_TRUE(gm->paused);
}

// ---- Hints -----------------------------------------------------------------------------

TEST_F(UIScreensTest, AHintLocksInputForThreeSecondsOfGameTimeThenTellsTheAchievements) {
    std::vector<PUP_TYPE> heard;
    engine::Connection c = ui->OnPupHint.Connect([&](PUP_TYPE p) { heard.push_back(p); });
    ui->ShowPupHint(PUP_TYPE::JetPack);
    EXPECT_TRUE(ui->IsShowingPUPHint());
    EXPECT_TRUE(player->inputLocked);
    EXPECT_TRUE(ui->letterboxParent()->activeSelf());
    Frames(2);
    EXPECT_FALSE(ui->ingamePauseBtn()->activeSelf());
    // A pause freezes the wait; resuming does not unlock the input.
    gm->PauseGame(true, true, 0.f);
    // Longer than the hint's 3 s, so a hint timed on real time would already have ended when play
    // resumes.
    Seconds(5.f);
    ui->ResumeGame();
    EXPECT_TRUE(player->inputLocked) << "the hint still shows";
    // With the two frames before the pause this makes about 2.83 s of game time, just short of 3
    // s. The next 0.4 s go past it.
    Seconds(2.8f);
    EXPECT_TRUE(heard.empty());
    Seconds(0.4f);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0], PUP_TYPE::JetPack);
    EXPECT_FALSE(ui->IsShowingPUPHint());
    EXPECT_FALSE(player->inputLocked);
    EXPECT_TRUE(ui->ingamePauseBtn()->activeSelf());
}

TEST_F(UIScreensTest, APowerUpWithoutAHintIsSkippedWithOneWarning) {
    std::vector<PUP_TYPE> heard;
    engine::Connection c = ui->OnPupHint.Connect([&](PUP_TYPE p) { heard.push_back(p); });
    // The hint of the endless jetpack removed from the screens.
    engine::GameObject* hint = ui->pupInfoParent()->transform().Find("HintEndless")->gameObject();
    // The frame after the call lets the removal take effect before a hint is asked for.
    engine::Destroy(hint);
    rt.RunFrame();
    for (int i = 0; i < 2; ++i) ui->ShowPupHint(PUP_TYPE::EndlessJetpack);
    EXPECT_FALSE(ui->IsShowingPUPHint());
    EXPECT_FALSE(player->inputLocked);
    // Outlasts the 3 s of a hint, so a skipped one that still reported to the achievements later
    // would be caught.
    Seconds(4.f);
    EXPECT_TRUE(heard.empty());
    EXPECT_EQ(LogCount("There is no hint for the power-up kind 4"), 1);
}

TEST_F(UIScreensTest, QuittingDuringAHintRunsNothingAfterAndStillCountsTheHint) {
    std::vector<PUP_TYPE> heard;
    engine::Connection c = ui->OnPupHint.Connect([&](PUP_TYPE p) { heard.push_back(p); });
    ui->ShowPupHint(PUP_TYPE::Armor);
    ui->ShowDvdsCollected();
    ui->ShowSaveIndicator();
    PlayerController::OnPlayerDies.Raise();
    Seconds(0.5f);
    // Destroyed 0.5 s in, while the hint, the pop-up and the letterbox still have hides to come.
    engine::Destroy(ui->gameObject());
    rt.RunFrame();
    ASSERT_EQ(UIManager::Existing(), nullptr);
    ASSERT_EQ(heard.size(), 1u) << "cut short, the hint still counts";
    EXPECT_EQ(heard[0], PUP_TYPE::Armor);
    // Locked by hand as a marker: a hide left over from the hint would clear it during the 4 s
    // that follow.
    player->inputLocked = true;
    Seconds(4.f);
    EXPECT_EQ(heard.size(), 1u);
    EXPECT_TRUE(player->inputLocked) << "no hide of a destroyed screen unlocked the input";
    for (const char* tag : {"pup-hint", "hide-letterbox", "autoslidecor", "pause-input-hold"})
        EXPECT_EQ(engine::RoutineScheduler::Get().CountByTag(tag), 0) << tag;
}

// ---- Dialog, pop-up, logos -----------------------------------------------------------------

TEST_F(UIScreensTest, ANoteShowsItsTextAndAMissingNoteIsLoggedOnce) {
    LocalizationManager::notesDictionary.clear();
    CodeOptions note;
    note.code = "note_3";
    note.english = "The torches remember who lit them.";
    LocalizationManager::notesDictionary[3] = note;
    ui->ShowDialog(3);
    ASSERT_TRUE(ui->dialogBG()->activeSelf());
    engine::ui::Text* text = ui->dialogBG()->transform().GetChild(0)->gameObject()->GetComponent<engine::ui::Text>();
    EXPECT_EQ(text->text(), note.english);
    ui->HideDialog();
    // No entry has the key 12, so each call must leave the dialog closed, and the three together
    // log one message.
    for (int i = 0; i < 3; ++i) ui->ShowDialog(12);
    EXPECT_FALSE(ui->dialogBG()->activeSelf());
    EXPECT_EQ(LogCount("There is no note 12 in the notes table"), 1);
}

TEST_F(UIScreensTest, APanelWithoutItsTextIsSkippedWithOneWarning) {
    CodeOptions note;
    note.english = "Hello";
    // The note exists, which leaves the missing text child as the sole reason for the dialog to
    // stay closed.
    LocalizationManager::notesDictionary[0] = note;
    for (engine::Transform* child : ui->dialogBG()->transform().children()) engine::Destroy(child->gameObject());
    rt.RunFrame();
    ui->ShowDialog(0);
    ui->ShowDialog(0);
    EXPECT_FALSE(ui->dialogBG()->activeSelf());
    EXPECT_EQ(LogCount("The panel \"DialogBG\" has no text child"), 1);
}

TEST_F(UIScreensTest, ASecondDvdUpdatesThePopUpAndTheFirstHideStillComesOnTime) {
    gm->SetDvdsCollected(3);
    ui->ShowDvdsCollected();
    ASSERT_TRUE(ui->dvdsCollected()->activeSelf());
    Seconds(1.f);
    gm->SetDvdsCollected(4);
    ui->ShowDvdsCollected();
    engine::GameObject* textParent = ui->dvdsCollected()->transform().Find("DvdText")->gameObject();
    engine::ui::Text* text = nullptr;
    // The pop-up may hold several text children, so the one that is active is picked; with none
    // active, text stays null and the ASSERT stops the test.
    for (engine::Transform* child : textParent->transform().children())
        if (child->gameObject()->activeSelf()) text = child->gameObject()->GetComponent<engine::ui::Text>();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "4/20 DVDs");
    // Now 3.1 s after the first DVD but only 2.1 s after the second, so a pop-up whose time had
    // been restarted would still show.
    Seconds(2.1f);
    EXPECT_FALSE(ui->dvdsCollected()->activeSelf()) << "3 s after the first DVD";
}

TEST_F(UIScreensTest, ALogoComesAndGoesOnceAndIsThenGone) {
    ui->ShowGloomLogo();
    engine::ui::Image* logo = ui->gloomLogo();
    ASSERT_NE(logo, nullptr);
    EXPECT_TRUE(logo->gameObject()->activeSelf());
    Seconds(1.f);
    EXPECT_NEAR(logo->color.a, 1.f, 0.05f);
    // Reaches 4.2 s, just past the logo's 4 s in total.
    Seconds(3.2f);
    EXPECT_EQ(ui->gloomLogo(), nullptr) << "destroyed after 1 + 2 + 1 s";
    ui->ShowGloomLogo();
    ui->ShowGloomLogo();
    EXPECT_EQ(LogCount("A logo was to be shown that is not there"), 1);
}

TEST_F(UIScreensTest, NothingIsSavedOnceAnEndingHasStarted) {
    InteractionsManager* im = InteractionsManager::Existing();
    ASSERT_NE(im, nullptr);
    EXPECT_FALSE(im->savesSuppressed);
    ui->ShowMabelEndZerada();
    // Checked in the same frame as the call, so saving has to be blocked before the ending shows
    // anything.
    EXPECT_TRUE(im->savesSuppressed);
}

}  // namespace
