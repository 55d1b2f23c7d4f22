/*
 * Plays one-shot sounds by number through a platform player that AudioCenter owns and forwards to.
 * Callers list the sound files, load each by name to get an id, then play by that id; 0 stands for
 * a failed load. The desktop player derives ids from a clip's place in its vector, while the
 * Android player passes on the plugin's own answers. Awake accepts the first component as the
 * shared instance and makes a player if none was set.
 */
#include "audio/AudioCenter.hpp"

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/ClipStore.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/scene/Resources.hpp"

namespace {

// The comparison is case-sensitive: "jump.wav" passes, "jump.WAV" does not.
bool IsAudioFile(const std::string& name) {
    const std::string ext = std::filesystem::path(name).extension().string();
    return ext == ".wav" || ext == ".ogg" || ext == ".mp3" || ext == ".flac";
}

}  // namespace

// ---- Desktop ---------------------------------------------------------------------

std::vector<std::string> DesktopOneShotPlayer::ListSoundFiles() {
    // The content folder must stay first, because the first root to offer a name wins.
    std::vector<std::string> roots{engine::Resources::Root()};
    for (const auto& r : engine::ClipStore::ExtraRoots()) roots.push_back(r);
    std::vector<std::string> files;
    std::set<std::string> seen;
    for (const auto& root : roots) {
        std::error_code ec;
        std::vector<std::string> here;
        // With the error code, a root that lacks this folder gives an empty walk instead of an
        // exception.
        for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(root) / "Sounds/SFX", ec))
            if (e.is_regular_file() && e.path().extension() == ".wav") here.push_back(e.path().filename().string());
        // Directory order is unspecified; sorting makes the load order, and with it the ids,
        // repeatable.
        std::sort(here.begin(), here.end());
        // A file of an earlier root (the content folder) stands for the same
        // name in a later one (the build's clips).
        for (auto& f : here)
            if (seen.insert(f).second) files.push_back(std::move(f));
    }
    return files;
}

int DesktopOneShotPlayer::loadSound(const std::string& fileName) {
    auto clip = engine::ClipStore::Load("Sounds/SFX/" + fileName);
    if (!clip) return 0;
    // Retained now, at load: a sound's first play in a level then allocates nothing.
    if (engine::AudioSystem* audio = engine::AudioSystem::Current()) audio->Retain(clip);
    _clips.push_back(std::move(clip));
    // The size after the push is the id: the first clip sits at index 0 and gets id 1, which
    // leaves 0 free for failure. Nothing removes a clip, so an id holds for the player's lifetime.
    return int(_clips.size());
}

void DesktopOneShotPlayer::playSound(int soundId, float volume) {
    // Checked before the unsigned index is formed: with three clips, ids 1 to 3 pass and map to 0
    // to 2, while 0 and 4 are ignored.
    if (soundId < 1 || soundId > int(_clips.size())) return;
    if (engine::AudioSystem* audio = engine::AudioSystem::Current())
        audio->PlayOneShot(_clips[std::size_t(soundId - 1)], volume);
}

// ---- Android -----------------------------------------------------------------------

AndroidSoundPlugin::AndroidSoundPlugin(std::unique_ptr<AndroidPluginBridge> bridge) : _bridge(std::move(bridge)) {
    // A null bridge counts as a missing plugin. Every later use of the bridge is gated by _ok, so
    // none of them needs its own null test.
    _ok = _bridge && _bridge->Construct(kMaxStreams);
    if (!_ok)
        engine::Log::Warning("AudioCenter - [WARNING] - the native sound plugin is not there; one-shots are silent");
}

std::vector<std::string> AndroidSoundPlugin::ListSoundFiles() {
    std::vector<std::string> files;
    if (!_ok) return files;
    for (const auto& path : _bridge->ListStreamingAssets()) {
        // Only the sound folder's own audio files: not its subfolders, not
        // other folders, not the metadata that sits beside them.
        if (path.rfind("Sounds/", 0) != 0) continue;
        // The prefix is seven characters long: "Sounds/jump.wav" leaves "jump.wav", while
        // "Sounds/ui/click.wav" leaves "ui/click.wav", which the slash test drops.
        const std::string name = path.substr(7);
        if (name.empty() || name.find('/') != std::string::npos || !IsAudioFile(name)) continue;
        files.push_back(name);
    }
    return files;
}

int AndroidSoundPlugin::loadSound(const std::string& fileName) {
    return _ok ? _bridge->LoadSound("Resources/Sounds/" + fileName) : 0;
}

void AndroidSoundPlugin::playSound(int soundId, float volume) {
    if (_ok) _bridge->PlaySound(soundId, volume);
}

// ---- AudioCenter ---------------------------------------------------------------------

std::unique_ptr<OneShotPlayer> AudioCenter::MakePlatformPlayer() {
    // The Android build's platform layer installs the plugin (SetPlayer with
    // an AndroidSoundPlugin over its bridge); everywhere else it is this.
    return std::make_unique<DesktopOneShotPlayer>();
}

void AudioCenter::Register() { engine::ComponentRegistry::Get().Register<AudioCenter>("AudioCenter"); }

engine::Handle<AudioCenter>& AudioCenter::_instance() {
    // Built on first use, so it does not depend on the order in which static objects are
    // initialised.
    static engine::Handle<AudioCenter> h;
    return h;
}

void AudioCenter::Awake() {
    // Once the accepted instance is gone this answers null, and a later component can take its
    // place. A refused one leaves before it makes a player.
    if (AudioCenter* accepted = instance(); accepted && accepted != this) {
        engine::Destroy(this);
        return;
    }
    _instance() = this;
    // A player given through SetPlayer before Awake is kept.
    if (!_player) _player = MakePlatformPlayer();
}

void AudioCenter::OnDestroy() {
    // A refused duplicate also comes through here and must not clear the accepted instance.
    if (instance() == this) _instance() = nullptr;
}

// Without a player the list is empty, loads answer 0 and plays do nothing.
std::vector<std::string> AudioCenter::ListSoundFiles() {
    return _player ? _player->ListSoundFiles() : std::vector<std::string>{};
}

int AudioCenter::loadSound(const std::string& soundName) { return _player ? _player->loadSound(soundName) : 0; }

void AudioCenter::playSound(int soundId, float volume) {
    if (_player) _player->playSound(soundId, volume);
}
