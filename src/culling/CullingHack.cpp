/*
 * Runs a level's culling start-up as one tagged routine: zoom the camera far out, let visibility
 * settle, put the size back, let it settle again, then uncover and resume. Begin starts it and
 * Abandon cancels it. The forced flag and the saved size live on the service instance and tell
 * Abandon whether there is a size to give back. After each wait the routine looks its objects up
 * again, because a level change or teardown can remove them in between.
 */
#include "culling/CullingHack.hpp"

#include "camera/CameraController.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/LevelScript.hpp"
#include "culling/EntityCuller.hpp"
#include "culling/PollingCuller.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Scene.hpp"
#include "engine/render/Camera.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/tween/TweenManager.hpp"
#include "ui/UIManager.hpp"

namespace {

CameraController* Controller() {
    GameManager* gm = GameManager::Existing();
    return gm ? gm->CameraController.Get() : nullptr;
}

/// Finishes every tween of the camera's size at once: the size a zoomer
/// was heading for is the one to keep, and nothing rewrites the size while
/// the start-up holds it.
void FinishCameraSizeTweens(CameraController& cc) {
    // Two sources can drive the size: the controller's own zoom, and tweens that target the camera
    // object. Both are ended, or the one left would overwrite the next size set.
    cc.FinishZoom();
    if (engine::TweenManager* tm = engine::TweenManager::Current())
        if (engine::Camera* cam = cc.Camera()) tm->Kill(cam, true);
}

}  // namespace

void CullingHack::Register() {
    auto b = engine::ComponentRegistry::Get().Register<CullingHack>("CullingHack");
    AddCullableFields(b);
}

void CullingHack::Install() { LevelManager::levelReadyHandler = [] { Begin(); }; }

CullingHack* CullingHack::Service() {
    LevelManager* lm = LevelManager::Existing();
    if (!lm) return nullptr;
    if (CullingHack* h = lm->GetComponent<CullingHack>()) return h;
    CullingHack* h = lm->gameObject()->AddComponent<CullingHack>();
    // Awake sets this flag too, by comparing objects; setting it here makes it hold whether or not
    // Awake has run yet.
    h->_service = true;
    return h;
}

void CullingHack::Awake() {
    CullableMonobehaviour::Awake();
    // Only the application's instance runs start-ups; one the level content
    // placed is left over from the time each level carried its own.
    if (LevelManager* lm = LevelManager::Existing(); lm && lm->gameObject() == gameObject()) _service = true;
    if (!_service) {
        Log.Debug("\"{0}\": the level's start-up is run by the load; this one stays idle", gameObject()->Path());
        SetEnabled(false);
        return;
    }
    // Reached by the service instance only, so an idle one never reacts to a level change.
    _willChange = LevelManager::OnWillChangeLevel.Connect([this] { Abandon(); });
}

void CullingHack::OnDestroy() {
    // The routine tag is shared, so an idle instance must not abandon: unloading its level would
    // stop the service's start-up.
    if (_service) Abandon();
}

bool CullingHack::Running() {
    engine::RoutineScheduler* rs = engine::RoutineScheduler::Current();
    return rs && rs->CountByTag(kRoutineTag) > 0;
}

void CullingHack::Begin() {
    // Set before the service lookup, so it also holds on the path without a level loader.
    EntityCuller::cull = true;
    CullingHack* self = Service();
    if (!self) {
        Log.Warning("No level loader: the level starts without its culling start-up");
        LiftCurtainAndUnpause();
        return;
    }
    // Clears a start-up still under way; otherwise its forced flag would make the new one's
    // ForceCullingHack refuse.
    self->Abandon();
    engine::RoutineScheduler::Get().Start(StartUp(engine::Handle<CullingHack>(self)), kRoutineTag);
}

void CullingHack::Abandon() {
    // The routine is stopped before the size is given back, so it cannot zoom out again
    // afterwards. With nothing forced, the camera is left alone.
    if (engine::RoutineScheduler* rs = engine::RoutineScheduler::Current()) rs->StopByTag(kRoutineTag);
    if (!_forceCulling) return;
    _forceCulling = false;
    if (CameraController* cc = Controller()) {
        FinishCameraSizeTweens(*cc);
        cc->SetCameraOrthoSize(_originalOrthoSize);
    }
}

bool CullingHack::ForceCullingHack() {
    if (_forceCulling) {
        Log.Error("Some method doing wrong. Calling ForceCullingHack twice. See this stack and fixit. Will abort.");
        return false;
    }
    CameraController* cc = Controller();
    if (!cc) return false;
    FinishCameraSizeTweens(*cc);
    // Read after the tweens are finished: a zoom on its way from 5 to 8 is saved as 8, not as a
    // value in between. The negated test below also catches NaN.
    float size = cc->GetCameraOrthoSize();
    // A size at the zoom-out is what an abandoned start-up left behind, not
    // the level's: take the controller's own starting size instead.
    if (!(size > 0.f) || size >= TargetMaxOrtho) size = cc->_originalOrthoSize;
    _forceCulling = true;
    _originalOrthoSize = size;
    cc->SetCameraOrthoSize(TargetMaxOrtho);
    return true;
}

// Does not touch the camera: the routine has already written the saved size by the time it calls
// this.
bool CullingHack::RestoreCullingHack() {
    if (!_forceCulling) {
        Log.Error(
            "Some method doing wrong. Calling RestoreCullingHack before calling ForceCullingHack. See this stack and "
            "fixit. Will abort.");
        return false;
    }
    _forceCulling = false;
    LiftCurtainAndUnpause();
    return true;
}

void CullingHack::LiftCurtainAndUnpause() {
    if (UIManager* ui = UIManager::Existing()) ui->HideBlackCourtain(0.f);
    if (GameManager* gm = GameManager::Existing()) gm->UnpauseGame(true);
}

void CullingHack::StartLevelCullers() {
    LevelManager* lm = LevelManager::Existing();
    if (!lm || lm->currLevelScene.empty()) return;
    engine::Scene* scene = engine::SceneManager::Get().GetSceneByName(lm->currLevelScene);
    if (!scene) return;
    std::vector<LevelScript*> scripts;
    std::vector<PollingCuller*> cullers;
    for (engine::GameObject* root : scene->rootObjects()) {
        root->GetComponentsInChildren(scripts, true);
        root->GetComponentsInChildren(cullers, true);
    }
    bool start = false;
    // One script asking for it is enough to start all the pollers collected from the scene.
    for (LevelScript* s : scripts) start = start || s->StartCulling;
    if (!start) return;
    for (PollingCuller* c : cullers) c->StartCulling();
}

engine::Routine CullingHack::StartUp(engine::Handle<CullingHack> self) {
    // Captures self by reference, which stays valid across waits because the parameter lives in
    // the routine's frame. It is a handle, so a destroyed instance shows as null.
    auto ends = [&self] { return !self.Get() || !GameManager::Existing() || !Controller(); };
    // The level loader has finished; the game state and the camera may still
    // be coming (a level opened directly).
    for (int f = 0; f < kMaxWaitFrames; ++f) {
        LevelManager* lm = LevelManager::Existing();
        // No level loader counts as not loading. After 120 frames the loop gives up and the check
        // below decides.
        if (!ends() && !(lm && lm->isLoadingLevel)) break;
        co_await engine::WaitForNextFrame{};
    }
    // The order matters: ends() proves the instance exists before it is used to force the zoom.
    if (ends() || !self.Get()->ForceCullingHack()) {
        Log.Warning("The level starts without its culling start-up (no game state or camera, or one already forced)");
        LiftCurtainAndUnpause();
        co_return;
    }
    // Two frame waits: a visibility phase lies between, wherever in the
    // frame the start-up began.
    co_await engine::WaitForFrames{2};
    // Skipped when the size still reads 1000. If something lowered it, say to 8, it is written
    // again each frame until it holds or 120 frames have passed.
    for (int f = 0; f < kMaxWaitFrames && !ends() && Controller()->GetCameraOrthoSize() < TargetMaxOrtho; ++f) {
        FinishCameraSizeTweens(*Controller());
        Controller()->SetCameraOrthoSize(TargetMaxOrtho);
        co_await engine::WaitForNextFrame{};
    }
    for (int f = 0; f < kMaxSlideFrames && !ends(); ++f) {
        UIManager* ui = UIManager::Existing();
        if (!(ui && ui->isShowingSlides())) break;
        co_await engine::WaitForNextFrame{};
    }
    if (ends()) {
        // The controller may be gone, so no size is restored here; the flag is cleared by hand so
        // that the next level can force again.
        if (CullingHack* h = self.Get()) h->_forceCulling = false;
        LiftCurtainAndUnpause();
        co_return;
    }
    // A tween begun during the waits would otherwise carry on and overwrite the restored size.
    FinishCameraSizeTweens(*Controller());
    Controller()->SetCameraOrthoSize(self.Get()->_originalOrthoSize);
    co_await engine::WaitForFrames{2};
    // Checked a second time because slides may have begun during the two frames just waited.
    for (int f = 0; f < kMaxSlideFrames && !ends(); ++f) {
        UIManager* ui = UIManager::Existing();
        if (!(ui && ui->isShowingSlides())) break;
        co_await engine::WaitForNextFrame{};
    }
    // Pollers start only after a successful restore, when the camera has its normal size and the
    // game is resumed.
    if (CullingHack* h = self.Get(); h && h->RestoreCullingHack()) {
        StartLevelCullers();
        co_return;
    }
    // Reached when the instance is gone or the force was already cleared; the screen must still be
    // uncovered, or the game would stay paused.
    LiftCurtainAndUnpause();
}
