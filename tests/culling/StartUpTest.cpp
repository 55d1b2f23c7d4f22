// The level start-up as the loader's ready handler: it ends within a bounded
// number of frames whatever runs around it, unpauses the game, and gives the
// camera back the size it should have.
#include <functional>

#include "CullingFixture.hpp"
#include "core/frame/LevelScript.hpp"
#include "culling/EntityCuller.hpp"
#include "culling/StaticBGCulling.hpp"
#include "engine/object/Scene.hpp"
#include "engine/object/World.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/tween/TweenManager.hpp"
#include "support/Doubles.hpp"

namespace culling_test {
namespace {

// Takes the game through a level start as the loader does: pause first, then raise LevelReady,
// then run frames until the game is unpaused and CullingHack has stopped. Meanwhile the camera is
// zoomed out to TargetMaxOrtho, and the size it had before must come back. The table runs that
// path against tweens, slides and a size that keeps changing; the other tests remove objects,
// leave or restart the level midway, or call the service directly. The last two check which
// culling a level start switches on.
class StartUpTest : public CullingFixture {
protected:
    /// What the level loader does when a level is ready.
    void LevelLoaded() {
        gm->PauseGame(false, false, 1.f);
        // A failed ASSERT leaves only this helper: LevelReady is then not raised, but the calling
        // test goes on.
        ASSERT_TRUE(gm->paused);
        LevelManager::LevelReady();
    }
    int FramesUntilUnpaused(int maxFrames) {
        // Both conditions must hold, since an unpaused game alone doesn't prove that the start-up
        // has finished.
        return FramesUntil([this] { return !gm->paused && !CullingHack::Running(); }, maxFrames);
    }
};

struct Case {
    const char* name;
    // Either callback may be null; the loop tests each before calling it.
    std::function<void(StartUpTest&)> before;  ///< before the level is ready
    std::function<void(StartUpTest&, int frame)> during;
    int maxFrames;
    float size;  ///< the camera's size once it has ended
};

TEST_F(StartUpTest, EndsWithinBoundedFramesAndRestoresTheSize) {
    // The two zoomer rows differ in when the tween starts. Begun before the level is ready, its
    // target counts as the proper size, 5 / 2 = 2.5; begun during the start-up, it must not
    // disturb the 5 that was there.
    const Case cases[] = {
        {"nothing running", nullptr, nullptr, 8, 5.f},
        {"a zoomer's tween still running from before the portal",
         [](StartUpTest& t) { t.controller->HandleCameraZoomer(2, 0.f, "Zoomer"); }, nullptr, 8, 2.5f},
        {"a spawn inside a zoomer: the tween starts while zoomed out",
         nullptr,
         [](StartUpTest& t, int frame) {
             if (frame == 1) t.controller->HandleCameraZoomer(2, 0.f, "Zoomer");
         },
         8, 5.f},
        {"something else rewrites the size every frame",
         nullptr, [](StartUpTest& t, int) { t.controller->SetCameraOrthoSize(7.f); }, 2 * CullingHack::kMaxWaitFrames + 8,
         7.f},
        {"story slides for 40 frames",
         [](StartUpTest&) { UiDouble()->showingSlides = true; },
         [](StartUpTest& t, int frame) {
             // The slides close at frame 40, and the usual 8 frames are allowed after that, hence
             // the limit of 48.
             if (frame < 40) EXPECT_TRUE(t.gm->paused) << "paused while the slides show";
             if (frame < 40) EXPECT_EQ(t.cam->orthographicSize(), CullingHack::TargetMaxOrtho) << "zoomed out meanwhile";
             if (frame == 40) UiDouble()->showingSlides = false;
         },
         48, 5.f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cam->SetOrthographicSize(5.f);
        if (c.before) c.before(*this);
        LevelLoaded();
        int frame = 0;
        const int n = FramesUntil(
            [&] {
                // Runs before the end condition is read, so a change made here counts in the same
                // check.
                if (c.during) c.during(*this, frame);
                ++frame;
                return !gm->paused && !CullingHack::Running();
            },
            c.maxFrames);
        EXPECT_LE(n, c.maxFrames) << "the start-up must end";
        // 7 marks the row that rewrites the size itself; there only the check against
        // TargetMaxOrtho below applies.
        if (c.size != 7.f) EXPECT_FLOAT_EQ(cam->orthographicSize(), c.size);
        EXPECT_FALSE(CullingHack::Service()->forceCulling());
        EXPECT_LT(cam->orthographicSize(), CullingHack::TargetMaxOrtho) << "never left zoomed out";
        // Ends a zoomer's tween that may still be running, so it can't move the camera in the next
        // row.
        engine::TweenManager::Get().KillAll();
        rt.RunFrame();
    }
}

TEST_F(StartUpTest, WithoutTheCameraItStillUnpauses) {
    engine::Destroy(controller);
    rt.RunFrame();
    LevelLoaded();
    // The allowance is the wait limit plus two frames instead of 8: without a camera the start-up
    // may use up its whole wait, but must not hang.
    EXPECT_LE(FramesUntilUnpaused(CullingHack::kMaxWaitFrames + 2), CullingHack::kMaxWaitFrames + 2);
}

TEST_F(StartUpTest, TheGameStateGoneMidwayEndsItWithoutRestoring) {
    LevelLoaded();
    rt.RunFrame();
    engine::Destroy(gm->gameObject());
    // Asks only whether the start-up is running, because gm has been destroyed and its paused flag
    // can't be read.
    EXPECT_LE(FramesUntil([] { return !CullingHack::Running(); }, 4), 4);
}

TEST_F(StartUpTest, ALevelLeftMidwayLeavesTheNextOneCorrect) {
    // 4 differs from the 5 the other tests expect, so falling back to a default size would show.
    cam->SetOrthographicSize(4.f);
    LevelLoaded();
    rt.RunFrame();
    ASSERT_EQ(cam->orthographicSize(), CullingHack::TargetMaxOrtho) << "zoomed out";
    LevelManager::OnWillChangeLevel.Raise();  // a portal taken during the start-up
    EXPECT_FALSE(CullingHack::Running());
    // No frame runs between the event and this check, so the restore has to happen inside the
    // event's handler.
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 4.f) << "the size is given back at once";
    rt.RunFrame();
    LevelLoaded();
    rt.RunFrame();
    // If the first start-up had left the camera zoomed out, this one would record that size as the
    // original and restore it at the end.
    EXPECT_FLOAT_EQ(CullingHack::Service()->originalOrthoSize(), 4.f) << "not the zoomed-out size";
    EXPECT_LE(FramesUntilUnpaused(8), 8);
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 4.f);
}

TEST_F(StartUpTest, ALevelReadyAgainDuringTheStartUpStartsItAfresh) {
    LevelLoaded();
    rt.RunFrame();
    LevelLoaded();  // no OnWillChangeLevel in between
    EXPECT_LE(FramesUntilUnpaused(8), 8);
    // The second start comes while the camera is zoomed out, so 5 shows that the size saved first
    // was kept.
    EXPECT_FLOAT_EQ(cam->orthographicSize(), 5.f);
}

TEST_F(StartUpTest, ForcingTwiceAndRestoringUnforcedAreRefused) {
    CullingHack* h = CullingHack::Service();
    EXPECT_FALSE(h->RestoreCullingHack());
    EXPECT_TRUE(capture.Contains("Calling RestoreCullingHack before calling ForceCullingHack"));
    ASSERT_TRUE(h->ForceCullingHack());
    EXPECT_FALSE(h->ForceCullingHack());
    EXPECT_TRUE(capture.Contains("Calling ForceCullingHack twice"));
    // A second force that went ahead would have saved the zoomed-out size here.
    EXPECT_FLOAT_EQ(h->originalOrthoSize(), 5.f) << "the refusal changes nothing";
    EXPECT_TRUE(h->RestoreCullingHack());
}

TEST_F(StartUpTest, EveryLevelStartSwitchesEntityCullingOnAgain) {
    EntityCuller::cull = false;  // the main menu was loaded
    LevelLoaded();
    // cull is static and outlives a level; it must be set as the level becomes ready, before any
    // frame runs.
    EXPECT_TRUE(EntityCuller::cull);
}

TEST_F(StartUpTest, TheLevelsCullersStartOnlyWhenItsLevelScriptSaysSo) {
    engine::SceneManager sm{rt};
    for (bool startCulling : {false, true}) {
        SCOPED_TRACE(startCulling ? "StartCulling set" : "StartCulling not set");
        const std::string name = startCulling ? "CullingOn" : "CullingOff";
        // startCulling is captured by value because sm keeps the builder beyond this pass of the
        // loop.
        sm.RegisterBuilder(name, [startCulling](engine::Scene& s, engine::BuildResult& out) -> engine::Result<void> {
            engine::GameObject* go = engine::World::Get().CreateObject("Script", &s, true);
            go->AddComponent<LevelScript>()->StartCulling = startCulling;
            go->AddComponent<StaticBGCulling>();
            out.objects.push_back(go);
            out.roots.push_back(go);
            return {};
        });
        ASSERT_TRUE(sm.LoadSceneNow(name, engine::LoadSceneMode::Additive));
        // Scenes are added side by side, so the first pass's scene is still loaded in the second;
        // this names the level being started.
        lm->currLevelScene = name;
        rt.RunFrame();
        auto* culler = sm.GetSceneByName(name)->FindRoot("Script")->GetComponent<StaticBGCulling>();
        LevelLoaded();
        ASSERT_LE(FramesUntilUnpaused(8), 8);
        EXPECT_EQ(culler->culling(), startCulling);
        // Also called in the first pass, where the culler was never started.
        culler->StopCulling();
    }
}

}  // namespace
}  // namespace culling_test
