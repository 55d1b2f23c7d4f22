#pragma once
// Recording stand-ins of the managers the game frame calls before their own
// components exist. Every call is appended, with its arguments, to one
// shared list that tests read (StandIns::Calls()).

#include <string>
#include <vector>

#include "core/frame/GameServices.hpp"
#include "engine/input/Vibration.hpp"

struct StandIns {
    static std::vector<std::string>& Calls();
    static void Clear() { Calls().clear(); }
    static bool Called(const std::string& call);
    static int Count(const std::string& call);
};

struct RecordingSoundManager : ISoundManager {
    void StopMusicTheme() override;
    void PauseAll() override;
    void UnpauseAll() override;
    void SetMusicVolume(float volume, bool temp) override;
    void SetSFXVolume(float volume) override;
    void PlayOneShot(const std::string& clip) override;
    void StopAllRoutines() override;
};

struct RecordingUIManager : IUIManager {
    bool showingSlides = false;
    bool showingPupHint = false;
    void ShowPause() override;
    bool isShowingSlides() const override { return showingSlides; }
    bool IsShowingPUPHint() const override { return showingPupHint; }
    void ShowIntroZerada() override;
    void ShowMabelIntroZerada() override;
};

struct RecordingLocalization : ILocalizationManager {
    void ResetLanguage() override;
};

struct RecordingPools : IPoolRegistry {
    std::vector<std::string> pools;
    bool ResetPoolFor(const std::string& poolTemplate) override;
};

struct RecordingInteractions : IInteractions {
    void SetLevelEntities(const LevelEntities&) override;
    void ResetPseudoSave() override;
    void ProcessLoadedSaveData(const SaveData* data) override;
    void PseudoLoad() override;
    void SetPlayerStartingPosition(int destinationSpawner) override;
    void SaveGame() override;
};

/// A save handler that keeps at most one record in memory.
struct MemorySaveLoadHandler : IPlatformSaveLoadHandler {
    void Save(const SaveData* data, std::function<void()> onDone) override;
    void Load(std::function<void(const SaveData*)> onLoaded) override;
    bool IsBusy() const override { return false; }
    std::shared_ptr<SaveData> stored;
};

/// Records vibration requests instead of rumbling a pad.
struct RecordingVibration : engine::VibrationBackend {
    void Vibrate(uint32_t ms) override;
    void Haptic(engine::HapticType type) override;
    void Stop() override;
};
