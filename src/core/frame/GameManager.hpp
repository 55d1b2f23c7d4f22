#pragma once
// The state of the running game: references to the player, camera and
// in-game UI, play time, deaths, DVD/note/torch counters, pause state, the
// quick-respawn record and the switches that guard pausing and saving.
// Lives in the common scene; each frame it only advances the play time and
// polls the pause action.

#include <cstdint>
#include <memory>
#include <string>

#include "core/frame/Singleton.hpp"
#include "engine/object/Event.hpp"
#include "world/saveload/SaveData.hpp"

namespace engine {
class InputDevice;
}
class AchievementController;
class EffectSoundSource;
class CameraController;
class PlayerController;

class GameManager : public Singleton<GameManager> {
public:
    enum class GameMode : int32_t { Normal = 0, MabelsDream = 1 };

    static inline const Hob::LogSystem::HobLog<GameManager> Log{};

    QuickRespawnerData currQuickRespawnerData;
    /// Found on "Player1" and on the main camera; none until they exist.
    engine::Handle<::PlayerController> PlayerController;
    engine::Handle<::CameraController> CameraController;
    float playTime = 0.f;
    int32_t deathCounter = 0;
    int32_t ZombieInTractorCount = 0;
    static inline bool PlayerDying = false;
    static inline engine::Event<> OnTorchLit;
    static constexpr int32_t MaxTorches = 40;
    static inline engine::Event<> OnNoteShown;
    static constexpr uint16_t MaxNotesShown = 16;
    static constexpr uint16_t MaxDVDs = 20;
    bool paused = false;
    bool logoShown = false;
    std::string pauseClip = "Sounds/SFX/pause";
    std::string doorOpenClip = "Sounds/SFX/dooropening";
    std::string pupPickupClip = "Sounds/SFX/puppickup";
    bool CanPause = false;
    bool InSaveBlocker = false;
    /// The single looping tractor-ray sound shared by all zombies, or none
    /// (a pooled source: a handle, as the pool may take it back).
    engine::Handle<EffectSoundSource> ZombieTractorRaySource;

    int32_t TorchesLitCount() const { return _torchesLitCount; }
    void SetTorchesLitCount(int32_t v);
    uint16_t NotesShown() const { return _notesShown; }
    void SetNotesShown(uint16_t v);
    uint16_t DvdsCollected() const { return _dvdsCollected; }
    void SetDvdsCollected(uint16_t v) { _dvdsCollected = v; }

    void PauseGame(bool openPauseMenu, bool pauseAudio, float timeScale);
    void PauseGameMenu();
    void UnpauseGame(bool unpauseAudio);
    void SetPlayerPosition(engine::Vec3 position);
    void CenterCamera(engine::Vec3 position);
    void SetPlayerPupLevel(int pupLevel);
    void PlayDoorOpenAudio();
    /// Sets the tractor-ray count to the zombies that are in a ray now (none
    /// unless `keepLiveZombies`) and stops the shared hum when that is none.
    /// Run on a level change (keeping none) and on each respawn, so a count
    /// or hum left by zombies that went away without leaving their ray never
    /// plays on.
    void ResetZombieTractorRay(bool keepLiveZombies);
    void CheckAllDvdsCollected();
    void DestroyChildZombies();
    void OnPlayerDied();
    void OnDeviceAttached(const engine::InputDevice& d);
    void OnDeviceChanged(const engine::InputDevice& d);
    void OnDeviceDetached(const engine::InputDevice& d);

    /// The per-step work: play time and the pause action.
    void InternalUpdate();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnApplicationQuit() override;
    void OnApplicationPause(bool paused) override;

    GameManager();
    ~GameManager() override;

    static void Register();

private:
    uint16_t _notesShown = 0;
    int32_t _torchesLitCount = 0;
    uint16_t _dvdsCollected = 0;
    std::unique_ptr<AchievementController> _achievementController;
    engine::Connection _diedConnection, _collectedConnection;
    engine::Connection _willChangeLevelConnection, _respawnConnection;
    engine::Connection _attachConnection, _detachConnection, _changeConnection;  ///< on the input system
};
