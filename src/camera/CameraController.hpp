#pragma once
// The main camera's follow of the player character. Levels steer it with
// halter, panner and zoomer areas (see CameraAreas.hpp) that the player's
// contacts hand over; it shakes on the player's death, on a tile break and
// at the end of the bonus mode; its halt state is kept with each respawn
// point and taken back on respawn.
//
// The follow runs in LateUpdate, after every per-frame update (the player's
// included). Its position update is a lerp whose parameter is factor ×
// modifier × frame time: frame-rate dependent on purpose (the authored
// factors were tuned against it).
//
// Shakes and the zoom are tweens (the shakes seeded by the tween manager's
// fixed sequence, so a replayed run shakes the same way); the lerp ramp is a
// routine bound to this component.

#include <string>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/tween/Tween.hpp"
#include "world/saveload/SaveData.hpp"

namespace engine {
class Camera;
class Transform;
}  // namespace engine
class CameraHalterData;
class PlayerController;

class CameraController : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<CameraController> Log{};

    // ---- Authored ------------------------------------------------------------
    float smoothDampTimeX = 0.2f;  ///< horizontal follow factor
    float smoothDampTimeY = 0.3f;  ///< vertical follow factor; raised while the player falls fast
    float pannerLerpVal = 0.3f;    ///< panner smoothing factor
    engine::Vec3 cameraOffset;     ///< subtracted from the player's position; set per level entry
    bool followCam = false;        ///< simple follow mode instead of the halt-aware one
    /// Bonus-mode end shake.
    float mabelsDreamShakeDuration = 4.f;
    float mabelsDreamShakeStrength = 0.025f;
    int mabelsDreamShakeVibrato = 20;
    float mabelsDreamShakeRandomness = 90.f;

    // ---- State ---------------------------------------------------------------
    /// What the camera follows (the player's object); reads as none once
    /// that object is gone (its scene unloaded), and the camera looks again.
    engine::Handle<engine::GameObject> target;
    float _originalYLerp = 0.3f;
    bool firstHalter = true;  ///< the next halt change keeps cameraOffset
    float modifier = 0.5f;    ///< scales both follow factors; ramped up from 0.07 after a halt
    CameraStateData cameraStateData;
    engine::Vec3 _smoothDampVelocity;
    engine::Vec3 _currPannerOffset;
    engine::Vec3 pannerLerpedOffset;
    engine::Vec3 pannerLerpVelocity;
    bool inCameraPanner = false;
    bool lerpingBackFromHalterX = false;
    bool lerpingBackFromHalterY = false;
    float _originalOrthoSize = 5.f;
    engine::Vec3 shakeOffset;
    bool _mabelsDreamEndShaking = false;

    /// The main camera.
    engine::Camera* Camera() const { return _camera; }

    // ---- Operations ------------------------------------------------------------
    void HandleCameraHalter(const CameraHalterData& data);
    void EnterCameraPanner(engine::Vec2 amount);
    void ExitCameraPanner();
    /// Tweens the orthographic size to the starting size / zoom over 1 s
    /// (out-quart). A zoom of 0 or less is refused with a warning naming the
    /// zoomer; the size never becomes infinite or negative.
    void HandleCameraZoomer(int zoom, float lerp, const std::string& zoomerName = {});
    /// A zoom still running jumps to its end (the level start-up holds the size).
    void FinishZoom() { _zoomTween.Kill(true); }
    void ResetCamera();
    bool HaltX() const { return cameraStateData.haltX; }
    bool HaltY() const { return cameraStateData.haltY; }
    void SetHaltX(bool v);
    void SetHaltY(bool v);
    void CenterCamera(engine::Vec3 position);
    void SetStateFromRespawn();
    void MabelsDreamEndCameraShake();
    void SetCameraOrthoSize(float size);
    float GetCameraOrthoSize() const;
    /// A position shake of the camera transform (strength in world units,
    /// vibrato in oscillations per second, randomness in degrees).
    void ShakeCamera(float duration, float strength, int vibrato, float randomness, bool fadeOut);
    /// The player's death shake (0.2 s, 0.5, 50, 90, fading out).
    void OnPlayerDies();

    // ---- Lifecycle ---------------------------------------------------------------
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

    static void Register();

private:
    void HandleHaltX(const CameraHalterData& data);
    void HandleHalxY(const CameraHalterData& data);
    void LockCameraX(const CameraHalterData& data);
    void LockCameraY(const CameraHalterData& data);
    void StartLerpRamp();
    void JumpToTarget();
    engine::GameObject* FindPlayerObject() const;
    engine::Routine LerpRamp();

    engine::Camera* _camera = nullptr;
    /// The followed object's player controller (its vertical velocity), looked up once per target.
    engine::Handle<PlayerController> _targetInfo;
    const engine::GameObject* _targetInfoOf = nullptr;
    engine::Connection _diesConnection;
    engine::RoutineHandle _rampRoutine;
    engine::Tween _zoomTween;
};
