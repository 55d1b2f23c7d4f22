#pragma once
// The game frame calls managers that live in higher folders (sound, user
// interface, platform, world state, player, camera). It reaches them through
// these small interfaces; each real component registers itself when it comes
// up and unregisters when it goes. Until one exists, a recording stand-in
// answers, so a test can observe the call (see StandIns.hpp).
//
// The names are the managers' own (`SoundManager.PauseAll`,
// `UIManager.ShowPause`, ...).

#include <functional>
#include <string>
#include <vector>

#include "engine/math/Vector.hpp"

struct SaveData;
struct LevelEntities;
namespace engine {
class GameObject;
}

struct ISoundManager {
    virtual ~ISoundManager() = default;
    virtual void StopMusicTheme() = 0;
    virtual void PauseAll() = 0;
    virtual void UnpauseAll() = 0;
    virtual void SetMusicVolume(float volume, bool temp) = 0;
    virtual void SetSFXVolume(float volume) = 0;
    /// Plays a clip once on the effects channel.
    virtual void PlayOneShot(const std::string& clip) = 0;
    /// Stops every staged routine the sound manager runs.
    virtual void StopAllRoutines() = 0;
};

struct IUIManager {
    virtual ~IUIManager() = default;
    virtual void ShowPause() = 0;
    virtual bool isShowingSlides() const = 0;
    virtual bool IsShowingPUPHint() const = 0;
    virtual void ShowIntroZerada() = 0;
    virtual void ShowMabelIntroZerada() = 0;
};

struct IMainMenuUi {
    virtual ~IMainMenuUi() = default;
    virtual void FlashWhiteAndFadeToBlack(std::function<void()> onComplete) = 0;
};

struct ILocalizationManager {
    virtual ~ILocalizationManager() = default;
    virtual void ResetLanguage() = 0;
};

/// The platform's save handler (reached as PlatformManager.instance.PlatformSaveLoad).
struct IPlatformSaveLoadHandler {
    virtual ~IPlatformSaveLoadHandler() = default;
    /// Saves `data`; `data` none deletes the stored game. `onDone` may be empty.
    virtual void Save(const SaveData* data, std::function<void()> onDone) = 0;
    /// Delivers the stored game (or none) to `onLoaded`: before Load returns
    /// unless the handler is busy.
    virtual void Load(std::function<void(const SaveData*)> onLoaded) = 0;
    virtual bool IsBusy() const = 0;
};

/// The player controller as the game frame sees it.
struct IPlayerControl {
    virtual ~IPlayerControl() = default;
    virtual engine::GameObject* PlayerObject() = 0;
    virtual void LockInput() = 0;
    virtual void UnlockInput() = 0;
    virtual void SetPupLevel(int pupLevel, bool showHint) = 0;
    /// The level loader's reset: input unlocked, normalized horizontal speed
    /// 0, dash buffer NONE.
    virtual void ResetForLevelLoad() = 0;
    virtual void UpdatePlayerInputSetup() = 0;
    /// The PowerUpLevels bits held (for the state dump).
    virtual int PupLevelBits() const { return 0; }
    /// Sets the power-up level exactly (a restored save), not only adding bits.
    virtual void SetPupLevelProperty(int32_t value) { SetPupLevel(value, false); }
};

struct ICameraControl {
    virtual ~ICameraControl() = default;
    virtual void CenterCamera(engine::Vec3 position) = 0;
};

/// The world-state registry as the level loader sees it.
struct IInteractions {
    virtual ~IInteractions() = default;
    virtual void SetLevelEntities(const LevelEntities& entities) = 0;
    virtual void ResetPseudoSave() = 0;
    virtual void ProcessLoadedSaveData(const SaveData* data) = 0;
    virtual void PseudoLoad() = 0;
    virtual void SetPlayerStartingPosition(int destinationSpawner) = 0;
    virtual void SaveGame() = 0;
};

/// The effect-sound pool registry (PoolDictionary).
struct IPoolRegistry {
    virtual ~IPoolRegistry() = default;
    /// True when a pool for the template exists; it is then reset.
    virtual bool ResetPoolFor(const std::string& poolTemplate) = 0;
};

struct IAchievementController {
    virtual ~IAchievementController() = default;
    virtual void Register() = 0;
    virtual void Unregister() = 0;
};

/// Where each interface's current implementation is found.
struct GameServices {
    static ISoundManager& Sound();
    static IUIManager& UI();
    static ILocalizationManager& Localization();
    static IPlatformSaveLoadHandler& SaveLoad();
    static IPoolRegistry& Pools();
    static IInteractions& Interactions();
    static IMainMenuUi* MainMenuUi();  ///< none outside the main menu
    static IPlayerControl* Player();   ///< none while no player exists
    static ICameraControl* Camera();

    static void SetSound(ISoundManager* s);
    static void SetUI(IUIManager* u);
    static void SetLocalization(ILocalizationManager* l);
    static void SetSaveLoad(IPlatformSaveLoadHandler* h);
    static void SetPools(IPoolRegistry* p);
    static void SetInteractions(IInteractions* i);
    static void SetMainMenuUi(IMainMenuUi* m);
    static void SetPlayer(IPlayerControl* p);
    static void SetCamera(ICameraControl* c);

    /// Adds the platform manager to the application object when none exists
    /// (installed by the game's composition root).
    static std::function<void(engine::GameObject& app)> addPlatformManager;
    /// Makes the achievement tracker the game state registers (may be empty).
    static std::function<IAchievementController*()> createAchievementController;
    /// Entity culling switch (EntityCuller.cull).
    static std::function<void(bool)> setEntityCulling;
    /// Destroys the objects of every ZombieBehaviour under a root (the game
    /// state's DestroyChildZombies).
    static std::function<void(engine::GameObject& root)> destroyChildZombies;

    /// Puts every stand-in back (tests).
    static void ResetToStandIns();
};
