/*
 * Builds sound clips from samples in memory or from a WAVE file, and derives clip names from
 * paths. FromSamples yields a clip that is loaded at once, while FromFile takes the length from
 * its caller and leaves the reading to LoadAudioData, now or later.
 */
#include "engine/audio/AudioClip.hpp"

#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/WavFile.hpp"
#include "engine/log/Log.hpp"

namespace engine {

std::shared_ptr<AudioClip> AudioClip::FromSamples(std::string name, std::vector<std::int16_t> stereo) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    // An odd count gets one zero sample to complete the last frame: 5 samples become 6, which is 3
    // frames.
    if (stereo.size() % 2) stereo.push_back(0);
    c->frames_ = stereo.size() / 2;
    c->samples_ = std::move(stereo);
    c->loaded_ = true;
    return c;
}

std::shared_ptr<AudioClip> AudioClip::FromFile(std::string name, std::string path, std::uint64_t frames, bool preload) {
    std::shared_ptr<AudioClip> c(new AudioClip());
    c->name_ = std::move(name);
    c->path_ = std::move(path);
    c->frames_ = frames;
    c->preload_ = preload;
    if (preload) c->LoadAudioData();
    return c;
}

double AudioClip::length() const { return FramesToSeconds(frames_); }

bool AudioClip::LoadAudioData() {
    // A failed read also counts as loaded, so a repeat call returns false without reading or
    // logging again.
    if (loaded_) return !loadFailed_;
    std::vector<std::int16_t> samples;
    if (auto read = ReadWav(path_)) {
        samples = std::move(read).value();
    } else {
        Log::Warning("Audio: clip \"" + name_ + "\" cannot be read (" + read.error().ToString() +
                     "); it plays as silence");
        loadFailed_ = true;
    }
    // The length the header promised holds, whatever the read gave: the
    // scheduling of what follows this clip already relies on it.
    samples.resize(std::size_t(frames_) * 2, 0);
    samples_ = std::move(samples);
    loaded_ = true;
    return !loadFailed_;
}

std::string ClipBaseName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    // A dot in first place is part of the name: ".wav" stays whole, while "a.b.wav" becomes "a.b".
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

}  // namespace engine
