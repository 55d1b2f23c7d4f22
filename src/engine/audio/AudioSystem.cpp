/*
 * Owns a mixer and the backend that renders it, and turns play requests into mixer commands. A
 * clip goes through Retain first, because the mixer holds only raw pointers, and then plays on a
 * voice claimed in the constructor. Update runs the backend and then empties the mixer's event
 * ring, which builds the play history while recording is on. Living systems form a chain through
 * previous_, with gCurrent at its head.
 */
#include "engine/audio/AudioSystem.hpp"

#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/SdlMixerBackend.hpp"
#include "engine/audio/SilentBackend.hpp"
#include "engine/log/Log.hpp"
#include "engine/runtime/Runtime.hpp"

namespace engine {
namespace {
AudioSystem* gCurrent = nullptr;
std::uint64_t gNextId = 1;
}  // namespace

// The one-shot voices come on top of the requested count: the default 96 gives a mixer of 112, so
// sources can still claim 96.
AudioSystem::AudioSystem(AudioOutput output, int voiceCount)
    : mixer_(std::make_unique<Mixer>(voiceCount + kOneShotVoices)) {
    std::string error;
    if (output != AudioOutput::Silent) {
        auto device = std::make_unique<SdlMixerBackend>();
        // On failure the device is dropped at the end of this block and backend_ stays null, which
        // selects the silent backend below.
        if (device->Start(*mixer_, error)) {
            backend_ = std::move(device);
        } else {
            Log::Info("Audio: no sound device (" + error + "); the game plays silently");
        }
    }
    if (!backend_) {
        backend_ = std::make_unique<SilentBackend>();
        backend_->Start(*mixer_, error);
        recording_ = true;
    }
    open_.assign(std::size_t(mixer_->voiceCount()), -1);
    for (int i = 0; i < kOneShotVoices; ++i) oneShotVoices_.push_back(mixer_->AcquireVoice());
    // -1 sorts before every real start time, so an unused voice counts as the oldest.
    oneShotStarted_.assign(oneShotVoices_.size(), -1.0);
    // Room for a game's clips: retaining one more (at load) does not move the list.
    retained_.reserve(256);
    retainedSet_.reserve(256);
    id_ = gNextId++;
    previous_ = gCurrent;
    gCurrent = this;
}

AudioSystem::~AudioSystem() {
    // Must come first: members are destroyed in reverse order, so retained_ would release its
    // clips before backend_ is gone.
    backend_->Shutdown();
    if (gCurrent == this) gCurrent = previous_;
}

AudioSystem* AudioSystem::Current() { return gCurrent; }

SilentBackend* AudioSystem::silentBackend() { return dynamic_cast<SilentBackend*>(backend_.get()); }

void AudioSystem::Update(double realSeconds) {
    // Pump goes before Drain so that events from a render made here are read in the same frame.
    backend_->Pump(realSeconds);
    Drain();
}

int AudioSystem::AttachToRuntime(Runtime& runtime) {
    return runtime.AddHook(Phase::AfterTeardown, 1000,
                           [this, &runtime] { Update(double(runtime.clock().unscaledDeltaTime)); });
}

int AudioSystem::AcquireVoice() {
    const int v = mixer_->AcquireVoice();
    if (v < 0 && !warnedVoices_) {
        warnedVoices_ = true;
        Log::Warning("Audio: every mixer voice is taken (" + std::to_string(mixer_->voiceCount()) +
                     "); sources beyond them are silent");
    }
    return v;
}

void AudioSystem::Retain(const AudioClipPtr& clip) {
    if (!clip) return;
    // The set only detects duplicates by address; the list holds the reference that keeps the clip
    // alive.
    if (retainedSet_.insert(clip.get()).second) retained_.push_back(clip);
    if (!clip->loaded()) clip->LoadAudioData();
}

bool AudioSystem::PlayOneShot(const AudioClipPtr& clip, float volume, bool ignoresPauseAll) {
    if (!clip) return false;
    Retain(clip);
    std::size_t pick = 0;
    double oldest = 1e300;
    // Takes the first idle voice, and a paused one counts as busy. With all busy, the smallest
    // start time loses its voice: starts of 3.0, 1.5 and 2.0 pick index 1.
    for (std::size_t i = 0; i < oneShotVoices_.size(); ++i) {
        if (!mixer_->IsPlaying(oneShotVoices_[i]) && !mixer_->IsPaused(oneShotVoices_[i])) {
            pick = i;
            oldest = -1;
            break;
        }
        if (oneShotStarted_[i] < oldest) {
            oldest = oneShotStarted_[i];
            pick = i;
        }
    }
    Mixer::PlayParams p;
    p.clip = clip.get();
    p.volume = volume;
    p.ignoresPauseAll = ignoresPauseAll;
    mixer_->Play(oneShotVoices_[pick], p);
    oneShotStarted_[pick] = Now();
    return true;
}

void AudioSystem::StopOneShots() {
    for (int v : oneShotVoices_) mixer_->Stop(v);
}

void AudioSystem::PauseAll() {
    pausedAll_ = true;
    mixer_->PauseAll();
}

void AudioSystem::ResumeAll() {
    pausedAll_ = false;
    mixer_->ResumeAll();
}

double AudioSystem::Now() const { return FramesToSeconds(mixer_->FramesRendered()); }

void AudioSystem::ClearHistory() {
    history_.clear();
    // These are indices into history_, so they must go with it. A clip playing across the clear
    // leaves no record, since its end finds nothing open.
    for (int& o : open_) o = -1;
}

std::vector<PlayRecord> AudioSystem::PlaysOf(const std::string& clip) const {
    std::vector<PlayRecord> out;
    for (const auto& r : history_)
        if (r.clip == clip) out.push_back(r);
    return out;
}

void AudioSystem::Drain() {
    MixerEvent e;
    while (mixer_->PopEvent(e)) {
        // Events are popped even when not recording, otherwise the ring would fill up.
        if (!recording_) continue;
        const double at = FramesToSeconds(e.frame);
        int& open = open_[std::size_t(e.voice)];
        auto close = [&](bool ended) {
            if (open < 0) return;
            history_[std::size_t(open)].stop = at;
            history_[std::size_t(open)].ended = ended;
            open = -1;
        };
        switch (e.kind) {
            case MixerEvent::Kind::Started:
            case MixerEvent::Kind::Switched:
                close(e.kind == MixerEvent::Kind::Switched);  // an intro that handed over ran out
                // The name is read through the raw pointer now, not when the event was made, so
                // the clip must still be alive.
                history_.push_back(PlayRecord{e.clip ? e.clip->name() : std::string(), e.volume, at, -1.0, e.voice});
                // An index stays valid when push_back moves the records; a pointer would not.
                open = int(history_.size()) - 1;
                break;
            case MixerEvent::Kind::Ended: close(true); break;
            case MixerEvent::Kind::Stopped: close(false); break;
        }
    }
}

}  // namespace engine
