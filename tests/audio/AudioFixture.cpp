/*
 * Builds and takes down the world that the sound tests run in. Clips are written to a temporary
 * folder of their own, then the pool, the one-shot player and the sound manager are created in
 * that order and one frame is run. Prefs, ClipStore and PoolDictionary are reached through static
 * calls, so both ends of the fixture reset them to keep tests apart.
 */
#include "AudioFixture.hpp"

#include <unistd.h>

#include <cmath>

#include "audio/PoolDictionary.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/audio/ClipStore.hpp"
#include "engine/audio/WavFile.hpp"
#include "engine/object/GameObject.hpp"

namespace {
// Together with the process id it gives each fixture its own folder, also when several are made in
// one process.
int gCounter = 0;
}

// A refused name is recorded too, so an id is the 1-based place in the load order and refusals
// leave gaps.
int RecordingOneShots::loadSound(const std::string& fileName) {
    loaded.push_back(fileName);
    for (const auto& r : refuse)
        if (r == fileName) return 0;
    return int(loaded.size());
}

AudioFixture::AudioFixture() {
    dir = std::filesystem::temp_directory_path() /
          ("gv_audio_" + std::to_string(::getpid()) + "_" + std::to_string(gCounter++));
    std::filesystem::create_directories(dir);
    store = std::make_unique<engine::SettingsStore>(engine::SettingsStore::FileIn(dir));
    Prefs::SetStore(store.get());
    audio.AttachToRuntime(rt);
    engine::ClipStore::SetExtraRoots({(dir / "sounds").string()});
    engine::ClipStore::Clear();
    WriteClip("Sounds/Level/aintro", 0.5, 3000);
    WriteClip("Sounds/Level/aloop", 1.0, 4000);
    WriteClip("Sounds/Level/bintro", 0.3, 5000);
    WriteClip("Sounds/Level/bloop", 1.0, 6000);
    WriteClip("Sounds/Level/boss", 1.0, 7000);
    WriteClip("Sounds/SFX/hum", 0.5, 2000);
    WriteClip("Sounds/SFX/ping", 0.2, 9000);

    PoolDictionary::Reset();
    engine::GameObject* poolObj = engine::GameObject::Create("SoundPool");
    pool = poolObj->AddComponent<PoolSystem>();  // Awake makes its objects: size 8

    app = engine::GameObject::Create("Application");
    center = app->AddComponent<AudioCenter>();
    auto player = std::make_unique<RecordingOneShots>();
    oneShots = player.get();
    oneShots->files = {"ping.wav", "jump.wav"};
    // The player has to be in place before the frame below, in which the manager loads the sound
    // files and gets their ids.
    center->SetPlayer(std::move(player));
    app->AddComponent<engine::AudioSource>();
    sm = app->AddComponent<SoundManager>();
    rt.RunFrame();  // the manager's first frame
}

AudioFixture::~AudioFixture() {
    // Prefs was given a raw pointer, so it is cleared before the store is freed. The runtime and
    // the audio system are members and are destroyed only after this body has run.
    Prefs::SetStore(nullptr);
    store.reset();
    engine::ClipStore::SetExtraRoots({});
    engine::ClipStore::Clear();
    PoolDictionary::Reset();
    std::filesystem::remove_all(dir);
}

// Rounding to the nearest frame keeps a quotient that falls just under a whole number from losing
// one: 0.1 s is 5 frames, 1.04 s is 52.
void AudioFixture::Run(double seconds) { rt.RunFrames(int(std::lround(seconds / 0.02))); }

// Writes interleaved stereo at 44100 frames per second: 0.5 s becomes 22050 frames, or 44100
// samples. The samples climb from level to level + 49 over and over, so level must not exceed
// 32718 to fit 16 bits.
void AudioFixture::WriteClip(const std::string& path, double seconds, int level) {
    const auto frames = std::size_t(std::lround(seconds * 44100));
    std::vector<std::int16_t> s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) s[i * 2] = s[i * 2 + 1] = std::int16_t(level + int(i % 50));
    const auto file = dir / "sounds" / (path + ".wav");
    std::filesystem::create_directories(file.parent_path());
    auto written = engine::WriteWav(file.string(), s);
    // A failed assert returns from this helper only; the caller goes on.
    ASSERT_TRUE(written) << written.error().ToString();
}
