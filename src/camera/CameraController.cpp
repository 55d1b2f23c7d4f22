/*
 * Moves the camera after the player each frame and applies halts, view shifts, zooms and shakes to
 * it. The area handlers do not move the camera themselves: they write shared state
 * (cameraStateData, the panner offset, modifier), and LateUpdate turns it into a position. A halt
 * replaces the goal on its axis and restarts a coroutine that raises modifier, so the camera
 * glides to the line. Zoom runs as a tween on the orthographic size, apart from the position.
 * Awake must come first, as it records the size and the vertical speed that later steps refer to.
 */
#include "camera/CameraController.hpp"

#include "player/input/InputButtonResizer.hpp"

#include "player/PlayerController.hpp"

#include <cmath>
#include <vector>

#include "camera/CameraAreas.hpp"
#include "core/frame/GameEvents.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Display.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/time/Time.hpp"
#include "engine/tween/Tweens.hpp"

using engine::Vec3;

namespace {

/// Smooths `current` towards `target` with the critically damped spring; a
/// smooth time or a frame time of 0 or less (the game paused) holds the
/// value and the velocity: nothing is divided by zero.
Vec3 SmoothDampHold(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt) {
    // Written as "not greater than 0" so that a NaN also holds the value.
    if (!(smoothTime > 0.f) || !(dt > 0.f)) return current;
    Vec3 out;
    out.x = engine::math::SmoothDamp(current.x, target.x, velocity.x, smoothTime, INFINITY, dt);
    out.y = engine::math::SmoothDamp(current.y, target.y, velocity.y, smoothTime, INFINITY, dt);
    out.z = engine::math::SmoothDamp(current.z, target.z, velocity.z, smoothTime, INFINITY, dt);
    return out;
}

}  // namespace

void CameraController::Register() {
    engine::ComponentRegistry::Get()
        .Register<CameraController>("CameraController")
        .Field("smoothDampTimeX", &CameraController::smoothDampTimeX)
        .Field("smoothDampTimeY", &CameraController::smoothDampTimeY)
        .Field("pannerLerpVal", &CameraController::pannerLerpVal)
        .Field("cameraOffset", &CameraController::cameraOffset)
        .Field("followCam", &CameraController::followCam)
        .Field("mabelsDreamShakeDuration", &CameraController::mabelsDreamShakeDuration)
        .Field("mabelsDreamShakeStrength", &CameraController::mabelsDreamShakeStrength)
        .Field("mabelsDreamShakeVibrato", &CameraController::mabelsDreamShakeVibrato)
        .Field("mabelsDreamShakeRandomness", &CameraController::mabelsDreamShakeRandomness);
    // The area types are registered along with the controller, so callers need only this one
    // Register.
    CameraHalterData::Register();
    CameraPanner::Register();
    CameraZoomer::Register();
}

// ---- Life cycle ------------------------------------------------------------------

engine::GameObject* CameraController::FindPlayerObject() const {
    // The live player comes first, the GameManager's reference second. Null is a normal result,
    // and LateUpdate then searches again.
    PlayerController* p = PlayerController::Live();
    if (!p)
        if (GameManager* gm = GameManager::Existing()) p = gm->PlayerController.Get();
    return p ? p->gameObject() : nullptr;
}

void CameraController::Awake() {
    // The touch buttons size themselves for the main camera's aspect. The
    // camera draws its 16:9 view letterboxed into the whole window, and the
    // buttons sit on the window, so the shape that counts is the window's.
    InputButtonResizer::SetMainCameraAspectSource([]() -> std::optional<float> {
        // No answer without a main camera or with a window height of 0, by which the next line
        // would divide.
        if (!engine::Camera::main() || engine::Display::height() <= 0) return std::nullopt;
        return static_cast<float>(engine::Display::width()) / static_cast<float>(engine::Display::height());
    });
    target = FindPlayerObject();
    _camera = GetComponent<engine::Camera>();
    if (!_camera) _camera = engine::Camera::main();
    // Zooms are measured from this size, so it is read before any can run; 5 stands in when there
    // is no camera.
    _originalOrthoSize = _camera ? _camera->orthographicSize() : 5.f;
    JumpToTarget();
    firstHalter = true;
    _mabelsDreamEndShaking = false;
    // The fast-fall catch-up changes smoothDampTimeY during play; this copy is what it returns to.
    _originalYLerp = smoothDampTimeY;
}

void CameraController::OnEnable() {
    // Jumps on each enable, so the camera does not glide in from where it stood while disabled.
    JumpToTarget();
    _diesConnection = GameEvents::OnPlayerDies.Connect([this] { OnPlayerDies(); });
}

void CameraController::OnDisable() {
    _diesConnection.Disconnect();
}

void CameraController::JumpToTarget() {
    engine::GameObject* t = target.Get();
    if (!t) return;
    Vec3 p = t->transform().position();
    // Only x and y follow the target; the camera keeps its own depth.
    transform().SetPosition({p.x, p.y, transform().position().z});
}

// ---- Follow --------------------------------------------------------------------------

void CameraController::LateUpdate() {
    const float dt = engine::Time::deltaTime();
    engine::GameObject* followed = target.Get();
    // With the target gone the camera stands still for this frame and follows the newly found
    // player from the next one.
    if (!followed || followed->IsBeingDestroyed()) {
        target = FindPlayerObject();
        return;
    }
    const Vec3 playerPos = followed->transform().position();
    // This mode uses the spring alone and returns early: halts, panners, catch-up and the offset
    // shake have no effect in it.
    if (followCam) {
        Vec3 goal = playerPos - cameraOffset;
        transform().SetPosition(SmoothDampHold(transform().position(), goal, _smoothDampVelocity, smoothDampTimeX, dt));
        return;
    }

    // Fast-fall catch-up.
    if (_targetInfoOf != followed) {
        // The component is looked up only when the followed object changes, not every frame.
        _targetInfoOf = followed;
        _targetInfo = followed->GetComponent<PlayerController>();
    }
    // Falling near the character's terminal speed: the camera catches up.
    const PlayerController* tgt = _targetInfo.Get();
    // With yVelocityMin at -20 the catch-up begins at -19. The vertical speed then eases towards
    // four times its original value, covering 6% of the gap in a frame of 0.02 s, and drops back
    // at once when the fall ends.
    if (tgt && tgt->_velocity.y <= tgt->yVelocityMin + 1.f)
        smoothDampTimeY = engine::math::Lerp(smoothDampTimeY, 4.f * _originalYLerp, 3.f * dt);
    else
        smoothDampTimeY = _originalYLerp;

    // Panner smoothing.
    const Vec3 pannerTarget = inCameraPanner ? _currPannerOffset : Vec3::Zero();
    // Within 0.001 on each axis the offset counts as arrived and the spring is no longer run.
    const bool close = std::fabs(pannerLerpedOffset.x - pannerTarget.x) <= 0.001f &&
                       std::fabs(pannerLerpedOffset.y - pannerTarget.y) <= 0.001f &&
                       std::fabs(pannerLerpedOffset.z - pannerTarget.z) <= 0.001f;
    if (!close)
        pannerLerpedOffset = SmoothDampHold(pannerLerpedOffset, pannerTarget, pannerLerpVelocity, pannerLerpVal * dt, dt);

    // Position.
    Vec3 goal = playerPos - cameraOffset + pannerLerpedOffset;
    // A halted axis ignores both the player and the panner offset, as its goal is replaced
    // outright. With no axis halted, modifier is set to 0.5 here, whatever a ramp has left in it.
    if (cameraStateData.haltY) {
        goal.y = cameraStateData.fixedYPos;
        if (cameraStateData.haltX) goal.x = cameraStateData.fixedXPos;
    } else if (cameraStateData.haltX) {
        goal.x = cameraStateData.fixedXPos;
    } else {
        modifier = 0.5f;
    }
    const Vec3 cam = transform().position();
    if (lerpingBackFromHalterX && std::fabs(cam.x - playerPos.x) <= 0.05f) lerpingBackFromHalterX = false;
    if (lerpingBackFromHalterY && std::fabs(cam.y - playerPos.y) <= 0.01f) lerpingBackFromHalterY = false;
    // Moves a fraction of the remaining distance. With smoothDampTimeX 10 and a frame of 0.02 s
    // that is 0.1 at modifier 0.5, but only 0.014 at the 0.07 a ramp starts from.
    const float x = engine::math::Lerp(cam.x, goal.x, smoothDampTimeX * modifier * dt);
    const float y = engine::math::Lerp(cam.y, goal.y, smoothDampTimeY * modifier * dt);
    Vec3 pos{x, y, -1.f};
    // Added after the smoothing, so the shake shows at full strength in this frame.
    if (_mabelsDreamEndShaking) pos = pos + shakeOffset;
    transform().SetPosition(pos);
}

// ---- Halters ---------------------------------------------------------------------

void CameraController::SetHaltX(bool v) {
    cameraStateData.haltX = v;
    // The camera's present position is only a first value; LockCameraX overwrites it with the
    // area's line.
    cameraStateData.fixedXPos = transform().position().x;
    // The first halter call keeps the authored cameraOffset and later ones set it to zero. Both
    // axes share this flag, and a release counts as a call too.
    if (firstHalter)
        firstHalter = false;
    else
        cameraOffset = Vec3::Zero();
}

void CameraController::SetHaltY(bool v) {
    cameraStateData.haltY = v;
    cameraStateData.fixedYPos = transform().position().y;
    if (firstHalter)
        firstHalter = false;
    else
        cameraOffset = Vec3::Zero();
}

void CameraController::HandleCameraHalter(const CameraHalterData& data) {
    if (data.HalterType == CameraHalterData::HalterAxis::X)
        HandleHaltX(data);
    else
        HandleHalxY(data);
}

void CameraController::HandleHaltX(const CameraHalterData& d) {
    // An area with mustChangeState acts only when it changes something: it is ignored if x is
    // already halted. Without that flag each contact locks again, which moves the line and
    // restarts the ramp. Releasing needs an area with neither halt set and mustChangeState on.
    if (d.haltX) {
        if (d.mustChangeState && cameraStateData.haltX) return;
        LockCameraX(d);
    } else if (!d.haltX && !d.haltY && d.mustChangeState && cameraStateData.haltX) {
        SetHaltX(false);
        lerpingBackFromHalterX = true;
    }
}

void CameraController::HandleHalxY(const CameraHalterData& d) {
    // The same rules for y. An area of type Y that has only haltX set does nothing.
    if (d.haltY) {
        if (d.mustChangeState && cameraStateData.haltY) return;
        LockCameraY(d);
    } else if (!d.haltX && !d.haltY && d.mustChangeState && cameraStateData.haltY) {
        SetHaltY(false);
        lerpingBackFromHalterY = true;
    }
}

void CameraController::LockCameraX(const CameraHalterData& d) {
    // Must come before the line is chosen, because it writes the camera's own position into
    // fixedXPos.
    SetHaltX(true);
    StartLerpRamp();
    const engine::Bounds b = d.AreaBounds();
    // The middle is the object's position, not the box's centre. For an object at x 10 with a box
    // 4 wide and no offset, the lines are 10 for the middle, 12 for the right edge and 8 for the
    // left.
    if (d.putCameraOnMid)
        cameraStateData.fixedXPos = d.transform().position().x;
    else if (d.pinCameraToRight)
        cameraStateData.fixedXPos = b.max().x;
    else
        cameraStateData.fixedXPos = b.min().x;
}

void CameraController::LockCameraY(const CameraHalterData& d) {
    SetHaltY(true);
    StartLerpRamp();
    const engine::Bounds b = d.AreaBounds();
    // The y axis points up, so the bottom edge is the minimum and the top edge the maximum.
    if (d.putCameraOnMid)
        cameraStateData.fixedYPos = d.transform().position().y;
    else if (d.pinCameraToBottom)
        cameraStateData.fixedYPos = b.min().y;
    else
        cameraStateData.fixedYPos = b.max().y;
}

// A new ramp replaces one still running, so two halters in quick succession
// do not speed the glide up twice.
void CameraController::StartLerpRamp() {
    _rampRoutine.Stop();
    // Starts slowly even if the coroutine cannot run. On an inactive object the value stays here
    // until another ramp or a frame without halts.
    modifier = 0.07f;
    if (gameObject()->activeInHierarchy()) _rampRoutine = StartCoroutine(LerpRamp());
}

// Adds each frame's time to modifier, so the climb from 0.07 to 0.5 takes about 0.43 s of game
// time. The last step is not clamped: at 0.02 s a frame it ends near 0.51.
engine::Routine CameraController::LerpRamp() {
    while (modifier < 0.5f) {
        co_await engine::WaitForEndOfFrame{};
        modifier += engine::Time::deltaTime();
        // Waiting for the next frame before the next end of frame keeps it to one addition per
        // frame.
        if (modifier < 0.5f) co_await engine::WaitForNextFrame{};
    }
}

// ---- Panners, zoom, state --------------------------------------------------------------

void CameraController::EnterCameraPanner(engine::Vec2 amount) {
    // Sets only the target; LateUpdate moves pannerLerpedOffset towards it.
    _currPannerOffset = Vec3{amount.x, amount.y, 0.f};
    inCameraPanner = true;
}

void CameraController::ExitCameraPanner() {
    // The offset in use is not cleared, so the view glides back instead of jumping.
    _currPannerOffset = Vec3::Zero();
    inCameraPanner = false;
}

void CameraController::HandleCameraZoomer(int zoom, float /*lerp*/, const std::string& zoomerName) {
    if (zoom <= 0) {
        Log.Warning("CameraZoomer {0} has zoom {1}; a zoom must be 1 or more, ignored",
                    zoomerName.empty() ? std::string("(unnamed)") : zoomerName, zoom);
        return;
    }
    // A new zoom replaces one still running (two would fight over the size).
    _zoomTween.Kill();
    // The target is taken from the starting size, so zooms do not multiply: from 5, zoom 2 gives
    // 2.5 however often it is entered, and zoom 1 returns to 5. The tween begins at the present
    // size, which lets it take over from an unfinished one smoothly.
    _zoomTween = engine::tween::FloatTo([this] { return GetCameraOrthoSize(); },
                                        [this](float v) { SetCameraOrthoSize(v); }, _originalOrthoSize / zoom, 1.f,
                                        this)
                     .SetEase(engine::Ease::OutQuart);
}

void CameraController::ResetCamera() {
    SetHaltX(false);
    SetHaltY(false);
    _smoothDampVelocity = _currPannerOffset = pannerLerpedOffset = pannerLerpVelocity = Vec3::Zero();
    // Set after the two halt calls, since each of them clears it.
    firstHalter = true;
    // Nor is it gliding back from the last level's halters.
    lerpingBackFromHalterX = lerpingBackFromHalterY = false;
}

void CameraController::CenterCamera(Vec3 position) { transform().SetPosition(position); }

void CameraController::SetStateFromRespawn() {
    // Replaces the halts and their lines together, so a camera that was halted at the respawn
    // point is halted there again. Without a GameManager the present state stays.
    if (GameManager* gm = GameManager::Existing()) cameraStateData = gm->currQuickRespawnerData.cameraState;
}

void CameraController::SetCameraOrthoSize(float size) {
    if (_camera) _camera->SetOrthographicSize(size);
}

// Without a camera the starting size is answered, which gives a zoom tween a usable start value.
float CameraController::GetCameraOrthoSize() const { return _camera ? _camera->orthographicSize() : _originalOrthoSize; }

// ---- Shakes ------------------------------------------------------------------------------

void CameraController::OnPlayerDies() { ShakeCamera(0.2f, 0.5f, 50, 90.f, true); }

void CameraController::ShakeCamera(float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    engine::ShakeSettings s;
    s.duration = duration;
    // No strength on z, so the shake does not change the camera's depth.
    s.strength = {strength, strength, 0.f};
    s.vibrato = static_cast<float>(vibrato);
    s.randomness = randomness;
    s.fadeOut = fadeOut;
    engine::tween::ShakePosition(transform(), s);
}

// Shakes the offset the follow adds (x and y only, no fading), not the
// transform, so the follow cannot smooth it away.
void CameraController::MabelsDreamEndCameraShake() {
    // LateUpdate adds shakeOffset only while this flag is set.
    _mabelsDreamEndShaking = true;
    engine::ShakeSettings s;
    s.duration = mabelsDreamShakeDuration;
    s.strength = {mabelsDreamShakeStrength, mabelsDreamShakeStrength, 0.f};
    s.vibrato = static_cast<float>(mabelsDreamShakeVibrato);
    s.randomness = mabelsDreamShakeRandomness;
    s.fadeOut = false;
    engine::tween::Shake([this] { return shakeOffset; }, [this](Vec3 v) { shakeOffset = v; }, s, this)
        .OnComplete([this] {
            // The shake does not fade, so its last offset may not be zero; it is cleared along
            // with the flag, and the next shake starts from rest.
            shakeOffset = Vec3::Zero();
            _mabelsDreamEndShaking = false;
        });
}
