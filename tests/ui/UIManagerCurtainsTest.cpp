// The curtains of the in-game screens: the respawn flash, the black of a
// level change (held until the level is ready), the letterbox of a death,
// and who owns the curtain while a sequence (the warp, the ending) fades it.

#include "UIManagerFixture.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/time/Time.hpp"
#include "engine/tween/Tweens.hpp"
#include "player/PlayerController.hpp"

namespace {

TEST_F(UIManagerTest, TheCurtainOfTheStartLiftsOnceTheLevelIsReady) {
    EXPECT_FALSE(CurtainUp()) << "lifted after the fixture's unpause";
    levels->isLoadingLevel = true;
    LevelManager::OnWillChangeLevel.Raise();
    EXPECT_TRUE(CurtainUp());
    EXPECT_FLOAT_EQ(CurtainAlpha(), 1.f) << "black at once";
    gm->PauseGame(false, false, 1.f);
    levels->isLoadingLevel = false;
    Seconds(2.f);
    EXPECT_FLOAT_EQ(CurtainAlpha(), 1.f) << "black until the level-ready unpause";
    gm->UnpauseGame(true);
    Seconds(0.5f);
    EXPECT_FALSE(CurtainUp());
}

TEST_F(UIManagerTest, ARespawnFlashesTheCurtainOnRealTime) {
    // Also while the time scale is 0: the flash runs on real time.
    for (float timeScale : {1.f, 0.f}) {
        SCOPED_TRACE(timeScale);
        engine::Time::SetTimeScale(timeScale);
        PlayerController::OnPlayerRespawn.Raise();
        EXPECT_TRUE(CurtainUp());
        Frames(4);  // 0.05 s in
        EXPECT_GT(CurtainAlpha(), 0.9f);
        Seconds(0.45f);
        EXPECT_FALSE(CurtainUp()) << "0.3 s out, then off";
        engine::Time::SetTimeScale(1.f);
    }
}

TEST_F(UIManagerTest, ALevelChangeStopsAPendingFlashFromLiftingTheCurtain) {
    // The flash's fade-out would lift the curtain in the middle of the load.
    for (int framesIntoFlash : {0, 2, 5, 10}) {
        SCOPED_TRACE(framesIntoFlash);
        gm->UnpauseGame(true);
        Seconds(0.5f);
        PlayerController::OnPlayerRespawn.Raise();
        Frames(framesIntoFlash);
        LevelManager::OnWillChangeLevel.Raise();
        gm->PauseGame(false, false, 1.f);
        Seconds(1.f);
        EXPECT_TRUE(CurtainUp());
        EXPECT_FLOAT_EQ(CurtainAlpha(), 1.f);
        EXPECT_FALSE(engine::tween::IsTweening(ui->blackCourtain()));
    }
}

TEST_F(UIManagerTest, ARespawnDuringTheLoadLeavesTheCurtainBlack) {
    LevelManager::OnWillChangeLevel.Raise();
    gm->PauseGame(false, false, 1.f);
    PlayerController::OnPlayerRespawn.Raise();
    Seconds(1.f);
    EXPECT_TRUE(CurtainUp());
    EXPECT_FLOAT_EQ(CurtainAlpha(), 1.f);
}

TEST_F(UIManagerTest, ADeathDuringTheWarpFadeNeverHangsTheWarp) {
    // Deaths at several moments of the warp: during its fade to black,
    // during the text, twice.
    for (float deathAt : {0.05f, 0.4f, 0.7f, 1.5f, 4.f}) {
        SCOPED_TRACE(deathAt);
        int calls = 0;
        ui->ShowWarpToEntrance([&] { ++calls; });
        EXPECT_FALSE(gm->CanPause);
        EXPECT_TRUE(ui->curtainOwnedBySequence());
        Seconds(deathAt);
        PlayerController::OnPlayerDies.Raise();
        Seconds(0.3f);
        PlayerController::OnPlayerRespawn.Raise();
        Seconds(8.f);
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(gm->CanPause) << "pausing is allowed again";
        EXPECT_FALSE(ui->warpTextHolder()->activeSelf());
        EXPECT_FALSE(ui->curtainOwnedBySequence());
    }
}

TEST_F(UIManagerTest, TheWarpTakesItsFadeAndItsTextBeforeItGoesOn) {
    int calls = 0;
    ui->ShowWarpToEntrance([&] { ++calls; });
    EXPECT_TRUE(ui->warpTextHolder()->activeSelf());
    Seconds(6.5f);  // 0.75 + 2 + 2 + 2 = 6.75
    EXPECT_EQ(calls, 0);
    gm->PauseGame(true, true, 0.f);
    EXPECT_FALSE(gm->paused) << "the warp cannot be paused";
    Seconds(0.5f);
    EXPECT_EQ(calls, 1);
}

TEST_F(UIManagerTest, ADeathDuringTheEndingFadeStillBringsTheSlides) {
    for (float deathAt : {0.5f, 2.f, 4.9f}) {
        SCOPED_TRACE(deathAt);
        gm->PauseGame(false, false, 1.f);
        ui->ShowEndgameZerada();
        Seconds(deathAt);
        PlayerController::OnPlayerRespawn.Raise();
        Seconds(5.5f - deathAt);
        EXPECT_TRUE(ui->isShowingSlides());
        ASSERT_FALSE(ui->currentSlideScreen().slides.empty());
        EXPECT_TRUE(ui->currentSlideScreen().slides[0]->activeSelf());
    }
}

TEST_F(UIManagerTest, ADeathShowsTheLetterboxForASecondAndASecondDeathRestartsIt) {
    PlayerController::OnPlayerDies.Raise();
    Frames(8);
    ASSERT_TRUE(ui->letterboxParent()->activeSelf());
    EXPECT_NEAR(ui->letterboxTop()->color.a, 1.f, 1e-3f);
    EXPECT_NEAR(ui->letterboxBottom()->color.a, 1.f, 1e-3f);
    Seconds(0.8f);  // 0.9 s after the first death
    PlayerController::OnPlayerDies.Raise();
    Seconds(0.6f);  // 1.5 s after the first: its hide was cancelled
    EXPECT_TRUE(ui->letterboxParent()->activeSelf());
    EXPECT_NEAR(ui->letterboxTop()->color.a, 1.f, 1e-3f);
    Seconds(0.8f);  // 1.4 s after the second: 1 s wait and 0.2 s out
    EXPECT_FALSE(ui->letterboxParent()->activeSelf());
    EXPECT_FALSE(ui->letterboxTop()->gameObject()->activeSelf());
    EXPECT_EQ(engine::RoutineScheduler::Get().CountByTag("hide-letterbox"), 0);
}

TEST_F(UIManagerTest, ThePauseMenuIsNotCoveredByAHalfFadedCurtain) {
    PlayerController::OnPlayerDies.Raise();
    PlayerController::OnPlayerRespawn.Raise();
    Frames(2);
    gm->PauseGame(true, true, 0.f);
    for (engine::ui::Image* image : {ui->letterboxTop(), ui->letterboxBottom(), ui->blackCourtain()})
        EXPECT_FALSE(image->drawEnabled) << image->gameObject()->name();
    Seconds(0.5f);
    ui->ResumeGame();
    for (engine::ui::Image* image : {ui->letterboxTop(), ui->letterboxBottom(), ui->blackCourtain()})
        EXPECT_TRUE(image->drawEnabled) << image->gameObject()->name();
}

TEST_F(UIManagerTest, TheWhiteCurtainFadesInOverFiveSecondsThenGoesOff) {
    ui->ActivateWhiteCourtain();
    EXPECT_TRUE(ui->whiteCourtain()->gameObject()->activeSelf());
    Seconds(2.5f);
    EXPECT_NEAR(ui->whiteCourtain()->color.a, 0.5f, 0.03f);
    Seconds(2.6f);
    EXPECT_FALSE(ui->whiteCourtain()->gameObject()->activeSelf());
}

}  // namespace
