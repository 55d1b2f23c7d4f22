#pragma once
// The audio system: one mixer, the backend that plays it, the clips handed
// to it, the one-shot voices and, on the silent backend, the record of what
// played.
//
// Start-up never fails: `AudioOutput::Auto` tries the sound device (SDL2_mixer)
// and, when there is none, logs one line and plays silently. Headless runs
// ask for `Silent` directly.
//
// Frame: Update runs once per frame (AttachToRuntime puts it after the
// frame's teardown): the silent backend renders the real time that passed,
// and the mixer's events are read (and recorded, on the silent backend).
//
// One-shots: PlayOneShot takes one of a few voices kept for them and plays
// the clip once at the given volume. It reaches the output with the next
// device buffer (at most BufferFrames() frames later).
//
// Everything here is for the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/audio/AudioBackend.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/audio/Mixer.hpp"

namespace engine {

class Runtime;
class SilentBackend;

enum class AudioOutput { Auto, Device, Silent };

/// One clip that played on a voice: from `start` to `stop` (seconds of
/// audio output; `stop` < 0 while it plays). A clip switched to after an
/// intro is a record of its own, starting where the intro's stops.
struct PlayRecord {
    std::string clip;
    float volume = 1.f;
    double start = 0.0;
    double stop = -1.0;
    int voice = -1;
    bool ended = false;  ///< ran out by itself (not stopped, not switched away from)
};

class AudioSystem {
public:
    static constexpr int kOneShotVoices = 16;

    /// `Device` that cannot open still falls back to silence (with the log
    /// line); only the reason differs.
    explicit AudioSystem(AudioOutput output = AudioOutput::Silent, int voiceCount = 96);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    /// The audio system created last and still alive, or null.
    static AudioSystem* Current();
    /// Unique for the process: tells a system from a later one at the same address.
    std::uint64_t id() const { return id_; }

    Mixer& mixer() { return *mixer_; }
    AudioBackend& backend() { return *backend_; }
    bool silent() const { return backend_->IsSilent(); }
    /// The silent backend, or null on a device.
    SilentBackend* silentBackend();

    /// Once per frame.
    void Update(double realSeconds);
    /// Registers Update on the runtime's after-teardown phase (real frame
    /// time). Answers the hook id.
    int AttachToRuntime(Runtime& runtime);

    /// Claims a mixer voice for a source; -1 (warned once per system) when
    /// every voice is taken.
    int AcquireVoice();

    /// Keeps `clip` alive for the run and reads its samples if they are not
    /// in memory yet. Every clip is retained before it reaches the mixer.
    void Retain(const AudioClipPtr& clip);

    /// Plays `clip` once at `volume` on a one-shot voice (the longest
    /// playing one is taken over when all are busy). `ignoresPauseAll` keeps
    /// it audible while PauseAll holds. False for a null clip.
    bool PlayOneShot(const AudioClipPtr& clip, float volume, bool ignoresPauseAll = false);
    /// Stops every one-shot that is playing.
    void StopOneShots();

    /// Pause and resume of everything (but the voices that ignore it).
    void PauseAll();
    void ResumeAll();
    bool pausedAll() const { return pausedAll_; }

    /// Seconds of output rendered so far.
    double Now() const;

    /// What played, on the silent backend (or when recording was turned on).
    const std::vector<PlayRecord>& history() const { return history_; }
    void ClearHistory();
    void SetRecording(bool on) { recording_ = on; }
    /// Records of `clip` in the history, in order.
    std::vector<PlayRecord> PlaysOf(const std::string& clip) const;

private:
    void Drain();

    std::unique_ptr<Mixer> mixer_;
    std::unique_ptr<AudioBackend> backend_;
    std::vector<AudioClipPtr> retained_;
    std::unordered_set<const AudioClip*> retainedSet_;
    std::vector<int> oneShotVoices_;
    std::vector<double> oneShotStarted_;
    std::vector<PlayRecord> history_;
    std::vector<int> open_;  // per voice: index of its open record, or -1
    bool recording_ = false;
    bool pausedAll_ = false;
    bool warnedVoices_ = false;
    AudioSystem* previous_ = nullptr;
    std::uint64_t id_ = 0;
};

}  // namespace engine
