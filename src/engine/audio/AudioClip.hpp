#pragma once
// Sound clips: PCM in the mixer's format (AudioFormat.hpp), named by the
// base name of the resource path they were loaded from ("Sounds/Level/
// menuintro" is "menuintro"), so that a clip's name is what content and the
// save record use to find it again.
//
// A clip's samples are immutable once loaded and live as long as any
// shared_ptr to it; the audio system keeps every clip it has handed to the
// mixer alive for the run, so the audio thread never frees one.
//
// Thread-safety: load and query on the main thread; the audio thread only
// reads samples of a clip the main thread loaded before it queued the play.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioClip {
public:
    /// A clip of samples already in the mixer's format (interleaved stereo,
    /// 44.1 kHz): synthesised sounds and tests.
    static std::shared_ptr<AudioClip> FromSamples(std::string name, std::vector<std::int16_t> stereo);
    /// A clip backed by a WAVE file whose header was read (`frames` at
    /// 44.1 kHz); its samples are read now when `preload`, else on
    /// LoadAudioData or at its first play.
    static std::shared_ptr<AudioClip> FromFile(std::string name, std::string path, std::uint64_t frames, bool preload);

    const std::string& name() const { return name_; }
    /// Length in seconds.
    double length() const;
    /// Length in frames (one frame is a left and a right sample).
    std::uint64_t frames() const { return frames_; }
    /// Whether the samples are read when the clip is loaded (true) or later.
    bool preloadAudioData() const { return preload_; }
    bool loaded() const { return loaded_; }
    /// Reads the samples now if they are not in memory yet (main thread).
    /// False when the file cannot be read any more; the clip then plays as
    /// silence of its length and the failure is logged once.
    bool LoadAudioData();

    /// Interleaved stereo samples, 2 × frames(); null until loaded.
    const std::int16_t* data() const { return loaded_ ? samples_.data() : nullptr; }
    const std::string& path() const { return path_; }

private:
    AudioClip() = default;

    std::string name_;
    std::string path_;
    std::vector<std::int16_t> samples_;
    std::uint64_t frames_ = 0;
    bool preload_ = true;
    bool loaded_ = false;
    bool loadFailed_ = false;
};

using AudioClipPtr = std::shared_ptr<AudioClip>;

/// The base name of a resource path: the part after the last '/', without
/// its extension ("Sounds/SFX/door.wav" -> "door").
std::string ClipBaseName(const std::string& path);

}  // namespace engine
