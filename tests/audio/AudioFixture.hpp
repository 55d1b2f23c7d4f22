#pragma once
// A small world for the game's sound: a runtime on 0.02 s frames, the silent
// audio backend (which records what played), a settings store, clips
// written to a temporary sound root, the effect-sound pool and the sound
// manager on the application object, and AudioCenter with a recording
// one-shot player.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioCenter.hpp"
#include "audio/PoolSystem.hpp"
#include "audio/SoundManager.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/store/SettingsStore.hpp"

/// The one-shot player as the sound manager uses it: what was loaded and
/// played, with ids it hands out from 1 (0 for names in `refuse`).
class RecordingOneShots : public OneShotPlayer {
public:
    std::vector<std::string> files;
    std::vector<std::string> refuse;
    std::vector<std::string> loaded;
    struct Play {
        int id;
        float volume;
    };
    std::vector<Play> plays;

    std::vector<std::string> ListSoundFiles() override { return files; }
    int loadSound(const std::string& fileName) override;
    void playSound(int soundId, float volume) override { plays.push_back({soundId, volume}); }
};

class AudioFixture : public ::testing::Test {
protected:
    AudioFixture();
    ~AudioFixture() override;

    /// Runs frames for `seconds` of game time.
    void Run(double seconds);
    std::vector<engine::PlayRecord> Plays(const std::string& clip) const { return audio.PlaysOf(clip); }
    engine::AudioSource& Channel() { return *sm->musicThemeSource.Get(); }
    /// Writes a clip of `seconds` under the temporary sound root.
    void WriteClip(const std::string& path, double seconds, int level = 8000);

    engine::Runtime rt{engine::RuntimeConfig{0.02}};
    engine::AudioSystem audio{engine::AudioOutput::Silent, 32};
    std::filesystem::path dir;
    std::unique_ptr<engine::SettingsStore> store;
    engine::GameObject* app = nullptr;
    SoundManager* sm = nullptr;
    PoolSystem* pool = nullptr;
    AudioCenter* center = nullptr;
    RecordingOneShots* oneShots = nullptr;
};
