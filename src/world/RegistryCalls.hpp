#pragma once
// The registry's calls into the managers it serves: sound, camera, player.
// Each answers quietly when its manager does not exist (a test of the
// registry alone, a scene without a camera).

#include <optional>
#include <string>

#include "audio/SoundManager.hpp"
#include "camera/CameraController.hpp"
#include "core/frame/GameManager.hpp"
#include "player/PlayerController.hpp"
#include "world/saveload/SaveData.hpp"

namespace registry_calls {

inline void PlayOneShot(const std::string& clip) {
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayAndDestroy(clip);
}
inline void PlayMusicTheme(const std::string& intro, const std::string& loop) {
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayMusicTheme(intro, loop);
}
inline void PlayMusicTheme(const std::string& loop) {
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayMusicTheme(loop);
}
/// True when the clip exists (answered by the sound manager; true without one).
inline bool ClipExists(const std::string& path) {
    SoundManager* sm = SoundManager::Existing();
    return !sm || sm->ClipExists(path);
}
/// The name of the theme playing now, or none.
inline std::optional<std::string> CurrentMusicTheme() {
    SoundManager* sm = SoundManager::Existing();
    return sm ? sm->CurrentMusicThemeClip() : std::nullopt;
}

/// The camera controller the game state found, else any live one.
inline CameraController* Camera() {
    if (GameManager* gm = GameManager::Existing())
        if (CameraController* cc = gm->CameraController.Get()) return cc;
    return engine::FindObjectOfType<CameraController>();
}
inline CameraStateData CameraState(const CameraController* cam) { return cam ? cam->cameraStateData : CameraStateData{}; }

}  // namespace registry_calls
