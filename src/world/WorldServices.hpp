#pragma once
// What the world-state registry asks of the camera controller and the sound
// manager beyond the game frame's own service interfaces. The camera
// controller registered with the game frame is used when there is one; the
// sound manager registers itself here while it lives. Otherwise a recording
// stand-in answers, so tests can observe each call (WorldStandIns::Calls()).

#include <optional>
#include <string>
#include <vector>

#include "engine/math/Vector.hpp"
#include "world/saveload/SaveData.hpp"

/// CameraController as the registry uses it.
struct IWorldCamera {
    virtual ~IWorldCamera() = default;
    virtual void CenterCamera(engine::Vec3 position) = 0;
    virtual void ResetCamera() = 0;
    virtual void SetHaltX(bool halt) = 0;
    /// Sets the x of the controller's cameraOffset.
    virtual void SetCameraOffsetX(float x) = 0;
    virtual CameraStateData GetCameraStateData() const = 0;
    virtual void SetCameraStateData(const CameraStateData& state) = 0;
};

/// SoundManager as the registry uses it.
struct IWorldSound {
    virtual ~IWorldSound() = default;
    /// The name of the music-theme clip playing now, or none.
    virtual std::optional<std::string> CurrentMusicThemeName() const = 0;
    /// Plays `intro` once and then `loop` (resource paths).
    virtual void PlayMusicTheme(const std::string& intro, const std::string& loop) = 0;
    /// Plays one clip as a looping theme.
    virtual void PlayMusicTheme(const std::string& loopingClip) = 0;
    /// A clip once on the effects channel (zombie and fireball wake-up sounds).
    virtual void PlayOneShot(const std::string& clip) = 0;
};

struct WorldServices {
    static IWorldCamera& Camera();
    static IWorldSound& Sound();
    static void SetCamera(IWorldCamera* c);
    static void SetSound(IWorldSound* s);
    /// Puts the stand-ins back (tests).
    static void ResetToStandIns();
};

struct WorldStandIns {
    static std::vector<std::string>& Calls();
    static void Clear() { Calls().clear(); }
    static int Count(const std::string& call);
};

struct RecordingWorldCamera : IWorldCamera {
    CameraStateData state;
    void CenterCamera(engine::Vec3 position) override;
    void ResetCamera() override;
    void SetHaltX(bool halt) override;
    void SetCameraOffsetX(float x) override;
    CameraStateData GetCameraStateData() const override { return state; }
    void SetCameraStateData(const CameraStateData& s) override;
};

struct RecordingWorldSound : IWorldSound {
    std::optional<std::string> currentTheme;
    std::optional<std::string> CurrentMusicThemeName() const override { return currentTheme; }
    void PlayMusicTheme(const std::string& intro, const std::string& loop) override;
    void PlayMusicTheme(const std::string& loopingClip) override;
    void PlayOneShot(const std::string& clip) override;
};
