#pragma once
// Recording doubles of the managers the game calls. Each derives from the
// real manager and appends every call, with its arguments, to one shared
// list (StandIns::Calls()) that tests read. A fixture puts the doubles it
// wants on one persistent object (InstallDoubles); the managers' lookups
// find them as they would find the real ones.

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/PoolSystem.hpp"
#include "audio/SoundManager.hpp"
#include "engine/input/Vibration.hpp"
#include "localization/LocalizationManager.hpp"
#include "platform/PlatformHandlers.hpp"
#include "platform/PlatformManager.hpp"
#include "ui/UIManager.hpp"
#include "world/InteractionsManager.hpp"
#include "world/saveload/SaveData.hpp"

struct StandIns {
    static std::vector<std::string>& Calls();
    static void Clear() { Calls().clear(); }
    static bool Called(const std::string& call);
    static int Count(const std::string& call);
    static void Record(std::string call) { Calls().push_back(std::move(call)); }
};

class RecordingSoundManager : public SoundManager {
public:
    void PlayAndDestroy(const std::string& clip, float volumeScale) override;
    EffectSoundSource* PlayAndLoop(const std::string& clip, float volumeScale) override;
    void StopSound(EffectSoundSource* soundSource) override;
    void SetSFXVolume(float v) override;
    void PlayMusicTheme(const std::string& loop) override;
    void PlayMusicTheme(const std::string& intro, const std::string& loop) override;
    void StopMusicTheme() override;
    void FadeOutMusicTheme(const std::string& nextMusic) override;
    void SetMusicVolume(float volume, bool temp) override;
    void FadeInMusicVolume(float endVal, float duration, float delay) override;
    std::optional<std::string> CurrentMusicThemeClip() const override { return currentTheme; }
    void PauseAll() override;
    void UnpauseAll() override;
    void StopAllRoutines() override;

    /// Every clip exists but the paths listed here.
    bool ClipExists(const std::string& path) const override {
        return std::find(missingClips.begin(), missingClips.end(), path) == missingClips.end();
    }

    std::optional<std::string> currentTheme;
    std::vector<std::string> missingClips;
    /// The looping effects handed out (each on its own object, destroyed
    /// when stopped); PlayAndLoop answers none when `loopsAvailable` is off.
    bool loopsAvailable = true;
};

class RecordingUIManager : public UIManager {
public:
    bool showingSlides = false;
    bool showingPupHint = false;
    std::function<void()> lastWarpCallback;

    void ShowPause() override;
    void ResumeGame() override;
    bool isShowingSlides() const override { return showingSlides; }
    bool IsShowingPUPHint() const override { return showingPupHint; }
    void ShowIntroZerada() override;
    void ShowMabelIntroZerada() override;
    void ShowPupHint(PUP_TYPE type) override;
    void DeactivateJetpackBar() override;
    void ShowSaveIndicator() override;
    void ShowDvdsCollected() override;
    void ShowDialog(int index) override;
    void HideDialog() override;
    void ShowGloomLogo() override;
    void ShowMabelsLogo() override;
    void ActivateWhiteCourtain() override;
    void ShowEndgameZerada() override;
    void ShowMabelEndZerada() override;
    void ShowWarpToEntrance(std::function<void()> onDone) override;
};

class RecordingLocalization : public LocalizationManager {
public:
    void ResetLanguage() override;
};

/// The pool registry's view of a pool: records its resets.
class RecordingPoolSystem : public PoolSystem {
public:
    void ResetPool() override;
};

/// The world-state registry as the level loader and the player call it;
/// keeps nothing, records every call.
class RecordingInteractions : public InteractionsManager {
public:
    using InteractionsManager::ActivateNearbyZombies;
    using InteractionsManager::OpenLockedDoor;
    using InteractionsManager::OpenSequentialDoor;
    using InteractionsManager::OpenTimedDoor;
    using InteractionsManager::SetAutofireballState;

    void OnEnable() override {}
    void OnDisable() override {}
    void SetLevelEntities(const LevelEntities& entities) override;
    void ResetPseudoSave() override;
    void ProcessLoadedSaveData(const SaveData* saveData) override;
    void PseudoLoad() override;
    void SetPlayerStartingPosition(int destinationSpawner) override;
    void SaveGame() override;
    void PseudoSaveAutoSave(int32_t uid) override;
    void PseudoSaveSolidTile(int32_t uid) override;
    void PseudoSaveJumpBubble(int32_t jumpId) override;
    void OpenLockedDoor(int doorId, engine::GameObject& doorSwitch) override;
    void OpenSequentialDoor(int doorId, engine::GameObject& doorSeqSwitch) override;
    void OpenTimedDoor(int doorId, engine::GameObject& doorSwitch) override;
    void ActivateNearbyZombies(engine::Vec3 playerPos, const std::string& awakeFireballClip) override;
    void SetAutofireballState(bool active, const std::string& awakeClip) override;
    void ActivateFireTiles(int32_t id) override;
    void WipeZombies() override;
    void ResetZombies() override;
    void ResetZombiesPosition() override;
    void SaveCommitedObjs(bool checkpoint) override;
};

/// The platform manager's leaderboard report, recorded.
class RecordingPlatformManager : public PlatformManager {
public:
    void SaveLeaderboardScore(float playTime) override;
};

/// A save handler that keeps at most one record in memory.
struct MemorySaveLoadHandler : IPlatformSaveLoadHandler {
    void Save(const SaveData* data, std::function<void()> onDone) override;
    void Load(std::function<void(const SaveData*)> onLoaded) override;
    bool IsBusy() const override { return busy; }
    void RunUpdate() override {}
    void FinishAllPending() override {}
    std::shared_ptr<SaveData> stored;
    bool busy = false;  ///< a test holds a save "being written"
};

/// Records vibration requests instead of rumbling a pad.
struct RecordingVibration : engine::VibrationBackend {
    void Vibrate(uint32_t ms) override;
    void Haptic(engine::HapticType type) override;
    void Stop() override;
};

enum DoubleKinds : unsigned {
    kSoundDouble = 1,
    kUiDouble = 2,
    kLocalizationDouble = 4,
    kInteractionsDouble = 8,
    kAllDoubles = 15,
};

/// One persistent object carrying the chosen doubles.
engine::GameObject* InstallDoubles(unsigned kinds);
/// The double of that kind on the installed object (none when not installed).
RecordingSoundManager* SoundDouble();
RecordingUIManager* UiDouble();

/// While alive, the platform manager's save handler is a MemorySaveLoadHandler;
/// `Handler()` is the one the live platform manager holds.
struct MemorySaves {
    MemorySaves();
    ~MemorySaves();
    static MemorySaveLoadHandler* Handler();
};
