// The camera's follow with halters, panners and zoomers, the lerp ramp,
// the shakes and OrthographicBounds, on the player rig (real frame loop,
// real player as the target).

#include <cmath>

#include "camera/CameraAreas.hpp"
#include "camera/CameraExtensions.hpp"
#include "core/frame/GameEvents.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/Display.hpp"
#include "engine/time/Time.hpp"
#include "player/PlayerRig.hpp"
#include "player/input/InputButtonResizer.hpp"

using namespace playertest;
using engine::Vec3;

namespace {

// The tests reach into the controller's state through the rig's cam and hand it areas through the
// player's trigger handlers. SetUpCamera has to run first, or Build directly, before cam, pc or
// player is used.
class Camera : public PlayerRig {
public:
    // The same factor goes into _originalYLerp because the controller returns smoothDampTimeY to
    // that value after a fall. Setting only the two visible factors would let the old vertical one
    // come back.
    void SetUpCamera(float factor = 6.f) {
        Build(FlatMap(16, 60), 20.f, 1.f);
        cam->smoothDampTimeX = factor;
        cam->smoothDampTimeY = factor;
        cam->_originalYLerp = factor;
        Frames(2);
    }
    /// A halter area 4 × 2 centred at (20, 6), touched through the player's contacts.
    CameraHalterData* Halter(CameraHalterData::HalterAxis axis) {
        // The caller still has to set the halt flags on the returned component before touching it.
        engine::GameObject* h = AddTrigger("CameraHalter", 20.f, 6.f, 4.f, 2.f, "Halter");
        auto* d = h->AddComponent<CameraHalterData>();
        d->HalterType = axis;
        return d;
    }
    // Calls the player's handler directly, so the character need not walk into the area. The area
    // must have a Collider2D on the same object, as the result is dereferenced unchecked.
    void Touch(engine::Component* area) { pc->OnTriggerEnterEvent(*area->GetComponent<engine::Collider2D>()); }
    Vec3 CamPos() const { return cameraObject->transform().position(); }
};

// The flags from haltX to mustChange are copied onto the halter; alreadyHalted sets up the camera
// before the touch.
struct HalterCase {
    const char* name;
    CameraHalterData::HalterAxis axis;
    bool haltX, haltY, onMid, pinRight, pinBottom, mustChange;
    bool alreadyHalted;
    bool expectHalted;
    float expectFixed;  // fixedXPos / fixedYPos; NAN: unchanged (the 3 set before)
};
class Halters : public Camera, public ::testing::WithParamInterface<HalterCase> {};

}  // namespace

// The expected lines follow from the area's centre and size: on X the left edge is 20 - 4 / 2 = 18
// and the right one 22, on Y the top is 6 + 2 / 2 = 7 and the bottom 5.
TEST_P(Halters, FixTheAxisAtTheAuthoredLine) {
    const HalterCase& c = GetParam();
    SetUpCamera();
    const bool x = c.axis == CameraHalterData::HalterAxis::X;
    // The 3 is not an edge or middle of the area on either axis. Finding it again after the touch
    // shows that the line held before was kept.
    if (c.alreadyHalted) {
        if (x) {
            cam->cameraStateData.haltX = true;
            cam->cameraStateData.fixedXPos = 3.f;
        } else {
            cam->cameraStateData.haltY = true;
            cam->cameraStateData.fixedYPos = 3.f;
        }
    }
    CameraHalterData* d = Halter(c.axis);
    d->haltX = c.haltX;
    d->haltY = c.haltY;
    d->putCameraOnMid = c.onMid;
    d->pinCameraToRight = c.pinRight;
    d->pinCameraToBottom = c.pinBottom;
    d->mustChangeState = c.mustChange;
    Frames(1);
    Touch(d);
    // Only the axis the halter is made for is read back.
    const bool halted = x ? cam->cameraStateData.haltX : cam->cameraStateData.haltY;
    const float fixed = x ? cam->cameraStateData.fixedXPos : cam->cameraStateData.fixedYPos;
    EXPECT_EQ(halted, c.expectHalted) << c.name;
    // NAN compares unequal even to itself, so it needs isnan. Such a case checks only the halt
    // flag, since the line has no meaning once the axis is released.
    if (!std::isnan(c.expectFixed)) {
        EXPECT_FLOAT_EQ(fixed, c.expectFixed) << c.name;
    }
}

// The area spans x 18..22 and y 5..7, centred at (20, 6).
INSTANTIATE_TEST_SUITE_P(
    Cases, Halters,
    ::testing::Values(
        HalterCase{"x: left edge", CameraHalterData::HalterAxis::X, true, false, false, false, false, false, false, true, 18.f},
        HalterCase{"x: pinned right", CameraHalterData::HalterAxis::X, true, false, false, true, false, false, false, true, 22.f},
        HalterCase{"x: middle wins over the pin", CameraHalterData::HalterAxis::X, true, false, true, true, false, false, false, true, 20.f},
        HalterCase{"x: must change while halted", CameraHalterData::HalterAxis::X, true, false, false, true, false, true, true, true, 3.f},
        HalterCase{"x: release with must change", CameraHalterData::HalterAxis::X, false, false, false, false, false, true, true, false, NAN},
        HalterCase{"x: no release without must change", CameraHalterData::HalterAxis::X, false, false, false, false, false, false, true, true, 3.f},
        HalterCase{"y: top edge", CameraHalterData::HalterAxis::Y, false, true, false, false, false, false, false, true, 7.f},
        HalterCase{"y: pinned bottom", CameraHalterData::HalterAxis::Y, false, true, false, false, true, false, false, true, 5.f},
        HalterCase{"y: middle wins", CameraHalterData::HalterAxis::Y, false, true, true, false, true, false, false, true, 6.f}));

TEST_F(Camera, AReleasedHaltEasesBackAndTheRampRunsFromSevenHundredthsToAHalf) {
    SetUpCamera();
    CameraHalterData* d = Halter(CameraHalterData::HalterAxis::X);
    d->haltX = true;
    Touch(d);
    // Read before a frame runs, so this is the value the halt change itself sets.
    EXPECT_FLOAT_EQ(cam->modifier, 0.07f);
    Frames(1);
    EXPECT_NEAR(cam->modifier, 0.07f + 1.f / 60.f, 1e-5f);
    Frames(40);
    // The ramp adds 1/60 a frame and stops once it has reached 0.5. From 0.07 that takes 26 steps
    // and ends at about 0.503, so it may overshoot by less than one step.
    EXPECT_GE(cam->modifier, 0.5f);
    EXPECT_LT(cam->modifier, 0.5f + 1.f / 60.f);
    // Without mustChangeState the halter would not release an axis that is already halted, as the
    // cases above show.
    d->haltX = false;
    d->mustChangeState = true;
    Touch(d);
    // The halt ends at once, while the glide back is tracked by its own flag until the camera has
    // caught up with the character.
    EXPECT_FALSE(cam->HaltX());
    EXPECT_TRUE(cam->lerpingBackFromHalterX);
    RunUntil([&] { return !cam->lerpingBackFromHalterX; }, 400);
    EXPECT_NEAR(CamPos().x, X(), 0.05f);
}

TEST_F(Camera, YHaltedTheCameraFollowsAcrossAtAFixedHeightBothHaltedItStays) {
    SetUpCamera();
    // The order is haltX, haltY, fixedXPos, fixedYPos. The 0 for X has no effect while X is not
    // halted.
    cam->cameraStateData = {false, true, 0.f, 5.f};
    Play(Script().Down(3, "R").Up(200, "R"));
    Frames(150);
    EXPECT_NEAR(CamPos().y, 5.f, 0.01f);
    // The character starts at x = 20, so passing 24 shows real movement. The wider tolerance below
    // leaves room for the camera trailing behind.
    EXPECT_GT(CamPos().x, 24.f) << "it follows the running character";
    EXPECT_NEAR(CamPos().x, X(), 1.5f);
    // The right key is still held at this point, so the camera has to stay on its fixed lines
    // against a target that was just running.
    cam->cameraStateData = {true, true, 26.f, 4.f};
    Frames(200);
    EXPECT_NEAR(CamPos().x, 26.f, 0.01f);
    EXPECT_NEAR(CamPos().y, 4.f, 0.01f);
    EXPECT_EQ(CamPos().z, -1.f);
}

TEST_F(Camera, TheFirstHaltChangeAfterAResetKeepsTheOffsetLaterOnesDropIt) {
    SetUpCamera();
    cam->cameraOffset = {1.f, 0.f, 0.f};
    cam->lerpingBackFromHalterX = cam->lerpingBackFromHalterY = true;
    cam->ResetCamera();
    EXPECT_FALSE(cam->lerpingBackFromHalterX || cam->lerpingBackFromHalterY) << "no glide back from the last halters";
    // Set again so that the checks below don't depend on what the reset does to the offset.
    cam->cameraOffset = {1.f, 0.f, 0.f};
    cam->SetHaltX(true);
    EXPECT_EQ(cam->cameraOffset.x, 1.f);
    // This is the second change but the first on Y, so the exemption after a reset is one for both
    // axes together, not one for each.
    cam->SetHaltY(true);
    EXPECT_EQ(cam->cameraOffset.x, 0.f);
}

TEST_F(Camera, ZoomersDivideTheStartingSizeAndAZeroZoomIsRefused) {
    SetUpCamera();
    const float start = cam->GetCameraOrthoSize();
    engine::GameObject* z = AddTrigger("CameraZoomer", 30.f, 6.f, 1.f, 1.f, "Zoomer2");
    z->AddComponent<CameraZoomer>()->zoom = 2;
    Touch(z->GetComponent<CameraZoomer>());
    // Half way through the zoom the size must lie between the two ends, which rules out a jump.
    // After 62 frames in all, a little over a second, it must have arrived.
    Frames(30);
    EXPECT_LT(cam->GetCameraOrthoSize(), start);
    EXPECT_GT(cam->GetCameraOrthoSize(), start / 2.f);
    Frames(32);
    EXPECT_FLOAT_EQ(cam->GetCameraOrthoSize(), start / 2.f);
    // Dividing by 0 would make the size infinite and -3 would make it negative. Both must leave
    // the current size alone and log one message naming the zoomer.
    for (int bad : {0, -3}) {
        engine::GameObject* b = AddTrigger("CameraZoomer", 30.f, 8.f, 1.f, 1.f, "BadZoomer" + std::to_string(bad));
        b->AddComponent<CameraZoomer>()->zoom = bad;
        Touch(b->GetComponent<CameraZoomer>());
        // Longer than the 62 frames a valid zoom was given, so a wrongly started one would show.
        Frames(70);
        EXPECT_FLOAT_EQ(cam->GetCameraOrthoSize(), start / 2.f);
        EXPECT_TRUE(std::isfinite(cam->GetCameraOrthoSize()));
        EXPECT_EQ(capture.Count("CameraZoomer BadZoomer" + std::to_string(bad)), 1) << capture.Dump();
    }
    // A zoom of 1 brings back the starting size, because the division is by that size and not by
    // the current one, which would stay at half.
    engine::GameObject* one = AddTrigger("CameraZoomer", 30.f, 10.f, 1.f, 1.f, "Zoomer1");
    one->AddComponent<CameraZoomer>()->zoom = 1;
    Touch(one->GetComponent<CameraZoomer>());
    Frames(62);
    EXPECT_FLOAT_EQ(cam->GetCameraOrthoSize(), start);
}

TEST_F(Camera, WhileTheGameIsPausedThePannerHoldsInsteadOfTurningIntoNaN) {
    SetUpCamera();
    engine::GameObject* p = AddTrigger("CameraPanner", 30.f, 6.f, 1.f, 1.f, "Panner");
    p->AddComponent<CameraPanner>()->amount = {2.f, 1.f};
    Frames(30);
    const Vec3 before = CamPos();
    // Time stops before the touch, so the panner's very first smoothing steps fall on frames with
    // no elapsed time.
    engine::Time::SetTimeScale(0.f);
    Touch(p->GetComponent<CameraPanner>());
    Frames(20);
    EXPECT_TRUE(std::isfinite(cam->pannerLerpedOffset.x) && std::isfinite(cam->pannerLerpedOffset.y));
    EXPECT_TRUE(std::isfinite(CamPos().x) && std::isfinite(CamPos().y));
    EXPECT_FLOAT_EQ(CamPos().x, before.x);
    EXPECT_FLOAT_EQ(CamPos().y, before.y);
    EXPECT_EQ(cam->pannerLerpedOffset.x, 0.f) << "no smoothing step while no time passes";
    // The time scale is global. It has to return to 1 for the pan to go on here and so as not to
    // leave later tests paused.
    engine::Time::SetTimeScale(1.f);
    Frames(60);
    EXPECT_NEAR(cam->pannerLerpedOffset.x, 2.f, 0.01f);
    EXPECT_NEAR(cam->pannerLerpedOffset.y, 1.f, 0.01f);
    // Leaving the area goes through the player's exit handler, and the offset then eases back to
    // zero.
    pc->OnTriggerExitEvent(*p->GetComponent<engine::Collider2D>());
    Frames(60);
    EXPECT_NEAR(cam->pannerLerpedOffset.x, 0.f, 0.01f);
}

TEST_F(Camera, TheDeathShakeMovesTheCameraAndComesBackToRest) {
    SetUpCamera();
    const Vec3 p = CamPos();
    // Halting both axes where the camera already stands removes the follow from the measurement,
    // so what moves afterwards is the shake.
    cam->cameraStateData = {true, true, p.x, p.y};
    Frames(5);
    const Vec3 rest = CamPos();
    GameEvents::OnPlayerDies.Raise();
    // Keeps the largest distance over 12 frames, since a shake can pass close to its rest position
    // on a single one.
    float most = 0.f;
    for (int i = 0; i < 12; ++i) {
        Frames(1);
        most = std::fmax(most, std::fabs(CamPos().x - rest.x) + std::fabs(CamPos().y - rest.y));
    }
    EXPECT_GT(most, 0.05f);
    Frames(30);
    EXPECT_NEAR(CamPos().x, rest.x, 0.02f);
    EXPECT_NEAR(CamPos().y, rest.y, 0.02f);
}

TEST_F(Camera, TheBonusEndShakeShakesTheOffsetForFourSeconds) {
    SetUpCamera();
    cam->MabelsDreamEndCameraShake();
    EXPECT_TRUE(cam->_mabelsDreamEndShaking);
    bool moved = false;
    for (int i = 0; i < 60; ++i) {
        Frames(1);
        // A single frame may have a zero offset, so it is enough that one of the 60 moved. The
        // limit on the next line holds for every frame, with a little room for float rounding.
        moved = moved || cam->shakeOffset.x != 0.f || cam->shakeOffset.y != 0.f;
        EXPECT_LE(std::fabs(cam->shakeOffset.x), 0.025f + 1e-6f);
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(cam->shakeOffset.z, 0.f);
    // Together with the 60 frames above this makes 250, about 4.2 seconds at 60 frames a second,
    // just past the end of the shake.
    Frames(190);
    EXPECT_FALSE(cam->_mabelsDreamEndShaking);
    EXPECT_EQ(cam->shakeOffset.x, 0.f);
}

TEST_F(Camera, FallingFastRaisesTheVerticalFactorTowardsFourTimes) {
    // Builds the rig itself because the character has to start high up, at 14 instead of 1, to
    // have a long fall.
    Build(FlatMap(16, 60), 20.f, 14.f);
    cam->smoothDampTimeY = cam->_originalYLerp = 0.3f;
    Frames(40);  // at -8 units/s since frame 20
    EXPECT_GT(cam->smoothDampTimeY, 0.3f);
    // 1.2 is four times the 0.3 set above. The factor approaches it and must not have reached it
    // yet.
    EXPECT_LT(cam->smoothDampTimeY, 1.2f);
    RunUntil([&] { return cc->isGrounded(); });
    Frames(2);
    EXPECT_FLOAT_EQ(cam->smoothDampTimeY, 0.3f);
}

namespace {
// Stands in for the window so that a test can choose its size. The setters do nothing.
struct FakeDisplay : engine::DisplayBackend {
    int w = 1280, h = 720;
    int Width() const override { return w; }
    int Height() const override { return h; }
    int RefreshRate() const override { return 60; }
    bool FullScreen() const override { return false; }
    void SetFullScreen(bool) override {}
    int VSyncCount() const override { return 0; }
    void SetVSyncCount(int) override {}
};
}  // namespace

TEST_F(Camera, OrthographicBoundsUseTheGameViewAndSurviveAMinimisedWindow) {
    SetUpCamera();
    FakeDisplay d;
    engine::Display::SetBackend(&d);
    engine::Camera& c = *cam->Camera();
    c.SetOrthographicSize(5.f);
    d.w = 1000;
    d.h = 1000;  // a square window: the view is still 16:9, letterboxed
    engine::Bounds b = CameraExtensions::OrthographicBounds(c);
    // Half the height is 5, so the view is 10 high and 10 * 16 / 9, about 17.8, wide, although the
    // window is square.
    EXPECT_FLOAT_EQ(b.size().x, 2.f * 5.f * 16.f / 9.f);
    EXPECT_FLOAT_EQ(b.size().y, 10.f);
    EXPECT_EQ(b.size().z, 0.f);
    EXPECT_FLOAT_EQ(b.center.x, CamPos().x);
    d.h = 0;  // minimised
    // The camera moves while the height is zero, so the last good bounds can be told from newly
    // computed ones: the centre must stay behind now and be 3 further on once the window is back.
    cameraObject->transform().Translate({3.f, 0.f, 0.f});
    engine::Bounds kept = CameraExtensions::OrthographicBounds(c);
    EXPECT_EQ(kept.center.x, b.center.x);
    EXPECT_TRUE(std::isfinite(kept.size().x));
    d.h = 720;
    EXPECT_FLOAT_EQ(CameraExtensions::OrthographicBounds(c).center.x, b.center.x + 3.f);
    // The fake lives on this test's stack, so the display must let go of it before the test
    // returns.
    engine::Display::SetBackend(nullptr);
}

TEST_F(Camera, AFollowedCharacterThatIsDestroyedIsLetGoAndTheNextOneFollowed) {
    SetUpCamera(1.f);
    ASSERT_EQ(cam->target.Get(), player);
    const Vec3 before = CamPos();
    // The scene holding the character goes (a level unloaded under the camera).
    engine::Destroy(player);
    // The rig's own pointers would otherwise still point at the destroyed character.
    player = nullptr;
    pc = nullptr;
    Frames(3);
    EXPECT_EQ(cam->target.Get(), nullptr) << "the camera holds no dangling follow target";
    // With no target the camera must stay exactly where it was, so the comparison has no
    // tolerance.
    EXPECT_EQ(CamPos().x, before.x);
    EXPECT_EQ(CamPos().y, before.y);
    // A new character comes up: followed again.
    engine::GameObject* next = engine::GameObject::Create("Player2");
    next->transform().SetPosition({30.f, 4.f, 0.f});
    // The new character is not handed to the camera; the controller has to find it by itself
    // within the next two frames.
    next->AddComponent<PlayerController>();
    Frames(2);
    EXPECT_EQ(cam->target.Get(), next);
}

TEST_F(Camera, TheTouchButtonsReadTheMainCamerasAspectOnceTheControllerIsUp) {
    // The source is static and may still be set from an earlier test in the same process, so it is
    // emptied first.
    InputButtonResizer::SetMainCameraAspectSource({});
    EXPECT_FALSE(InputButtonResizer::MainCameraAspect()) << "no source before the camera controller";
    SetUpCamera();
    ASSERT_NE(engine::Camera::main(), nullptr);
    // The aspect is optional and is dereferenced on the next line, so an empty one has to end the
    // test here.
    ASSERT_TRUE(InputButtonResizer::MainCameraAspect());
    EXPECT_FLOAT_EQ(*InputButtonResizer::MainCameraAspect(), engine::Camera::main()->aspect());
    // The source stays set after this; it must answer with nothing once the main camera is gone.
    engine::Destroy(cameraObject);
    Frames(1);
    EXPECT_FALSE(InputButtonResizer::MainCameraAspect()) << "no main camera, no aspect";
}
