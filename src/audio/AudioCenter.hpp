#pragma once
// The low-latency one-shot path. At start-up the sound manager loads every
// effect file of the sound folder into it and keeps the id it answers for
// each, by file name without extension; a one-shot is then played by id at a
// volume. Looping effects and music do not use this path.
//
// Two players sit behind it (OneShotPlayer):
//  - desktop: DesktopOneShotPlayer, the engine's one-shot voices over
//    SDL2_mixer (a play reaches the output with the next device buffer);
//  - Android: AndroidSoundPlugin, the native sound plugin that ships with
//    the application, reached through the platform layer's bridge.
//
// AudioCenter is a component of the start-up content that must be created
// before the sound manager's first frame. A second one destroys itself.

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.hpp"
#include "engine/object/Component.hpp"

class OneShotPlayer {
public:
    virtual ~OneShotPlayer() = default;
    /// The sound files of the sound folder (names with extension), in the
    /// order they are to be loaded.
    virtual std::vector<std::string> ListSoundFiles() = 0;
    /// Loads one file of the sound folder; answers its id (> 0), or 0 when
    /// it was not accepted.
    virtual int loadSound(const std::string& fileName) = 0;
    virtual void playSound(int soundId, float volume) = 0;
};

/// Desktop: the effect clips under "Sounds/SFX/" of every sound root (the
/// content folder first, then the clips the build made), played on the
/// engine audio system's one-shot voices.
class DesktopOneShotPlayer : public OneShotPlayer {
public:
    std::vector<std::string> ListSoundFiles() override;
    int loadSound(const std::string& fileName) override;
    void playSound(int soundId, float volume) override;

private:
    std::vector<engine::AudioClipPtr> _clips;  // id - 1
};

/// What the Android platform layer gives the plugin wrapper: the plugin's
/// sound object and the reader of the package's streaming assets. Built on
/// the engine's bridge to the Android runtime in the Android build; tests
/// give their own.
class AndroidPluginBridge {
public:
    virtual ~AndroidPluginBridge() = default;
    /// Constructs the plugin's sound object with (maxStreams, the current
    /// activity); false when the plugin is not there.
    virtual bool Construct(int maxStreams) = 0;
    /// The plugin's "loadSound" with a path; its answer.
    virtual int LoadSound(const std::string& path) = 0;
    /// The plugin's "playSound".
    virtual void PlaySound(int soundId, float volume) = 0;
    /// Every file of the streaming assets, as paths from their root
    /// ("Sounds/jump.wav"), in listing order.
    virtual std::vector<std::string> ListStreamingAssets() = 0;
};

/// Android: the native sound plugin. It lists the audio files directly in
/// the streaming assets' "Sounds/" folder and loads each as
/// "Resources/Sounds/" + its file name.
class AndroidSoundPlugin : public OneShotPlayer {
public:
    static constexpr int kMaxStreams = 5;
    explicit AndroidSoundPlugin(std::unique_ptr<AndroidPluginBridge> bridge);
    bool ok() const { return _ok; }
    std::vector<std::string> ListSoundFiles() override;
    int loadSound(const std::string& fileName) override;
    void playSound(int soundId, float volume) override;

private:
    std::unique_ptr<AndroidPluginBridge> _bridge;
    bool _ok = false;
};

class AudioCenter : public engine::Component {
public:
    /// The accepted instance, or none (once it is destroyed).
    static AudioCenter* instance() { return _instance().Get(); }

    void Awake() override;
    void OnDestroy() override;
    static void Register();

    /// The platform's player: Android's plugin in the Android build, the
    /// desktop player elsewhere.
    static std::unique_ptr<OneShotPlayer> MakePlatformPlayer();
    /// Replaces the player (tests, or a platform layer that knows better).
    void SetPlayer(std::unique_ptr<OneShotPlayer> player) { _player = std::move(player); }
    OneShotPlayer* player() const { return _player.get(); }

    std::vector<std::string> ListSoundFiles();
    int loadSound(const std::string& soundName);
    void playSound(int soundId, float volume);

private:
    static engine::Handle<AudioCenter>& _instance();
    std::unique_ptr<OneShotPlayer> _player;
};
