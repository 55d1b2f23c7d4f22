#pragma once
// The software mixer: a fixed set of voices mixed into 44.1 kHz stereo.
//
// Two sides, two threads:
//  - the main thread claims voices and sends commands (play, stop, pause,
//    volume, fades, pause of everything). Commands go through a lock-free
//    ring and take effect at the start of the next rendered block, so a play
//    reaches the output at most one device buffer after it was asked for;
//  - the audio thread (the device callback, or the main thread itself for
//    the silent backend) calls Render, which applies the queued commands and
//    mixes. Render never allocates, never locks and never frees a clip.
//
// A voice may carry a clip to follow its current one ("next"): when the
// current clip ends, the next one starts on the very next frame, inside the
// same block. That is how a music theme's intro hands over to its loop
// without a gap: the seam is scheduled here, on the audio side, not by a
// frame timer.
//
// Volume changes glide over kVolumeGlideFrames (a few milliseconds) so they
// do not click; fades glide over the time given. What the audio side did
// (a voice started, switched to its next clip, ended or was stopped) is
// reported back through a second ring as MixerEvents stamped with the frame
// at which it happened, which the silent backend records.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/SpscRing.hpp"

namespace engine {

struct MixerEvent {
    enum class Kind : std::uint8_t { Started, Switched, Ended, Stopped };
    Kind kind;
    int voice;
    std::uint32_t serial;
    const AudioClip* clip;  ///< the clip that started, switched in, ended or was stopped
    float volume;           ///< the voice's volume at that moment
    std::uint64_t frame;    ///< output frame at which it happened
};

class Mixer {
public:
    static constexpr int kVolumeGlideFrames = 128;  ///< 2.9 ms
    static constexpr int kMaxBlockFrames = 1024;    ///< larger renders are split
    static constexpr std::size_t kCommandCapacity = 4096;
    static constexpr std::size_t kEventCapacity = 4096;

    explicit Mixer(int voiceCount = 96);
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    int voiceCount() const { return int(main_.size()); }

    // ---- Main thread -------------------------------------------------------
    /// Claims a free voice; -1 when all are claimed.
    int AcquireVoice();
    /// Stops the voice and gives it back.
    void ReleaseVoice(int voice);

    struct PlayParams {
        const AudioClip* clip = nullptr;
        bool loop = false;
        float volume = 1.f;
        const AudioClip* next = nullptr;  ///< played when `clip` ends
        bool nextLoops = true;
        bool ignoresPauseAll = false;  ///< keeps playing while PauseAll holds
    };
    /// Plays from the start (restarts a playing voice). Answers the play's
    /// serial, which the voice's state queries compare against.
    std::uint32_t Play(int voice, const PlayParams& p);
    void Stop(int voice);
    void Pause(int voice);
    void Resume(int voice);
    void SetVolume(int voice, float volume);
    void SetLoop(int voice, bool loop);
    /// Drops the play's next clip if the voice has not switched to it yet:
    /// the current clip plays to its end and the voice ends there.
    void CancelNext(int voice);
    /// Glides the volume to `target` over `seconds`; with `stopAtEnd` the
    /// voice stops when the glide ends.
    void Fade(int voice, float target, double seconds, bool stopAtEnd);
    /// Pauses every voice that does not ignore PauseAll (the application
    /// going to the background), until ResumeAll.
    void PauseAll();
    void ResumeAll();
    void SetMasterVolume(float volume);

    /// True from Play until Stop, or until the audio side reports that the
    /// clip ended (a non-looping clip ran out, or a fade stopped it). A paused
    /// voice is not playing; PauseAll does not change the answer.
    bool IsPlaying(int voice) const;
    bool IsPaused(int voice) const;
    /// True once the audio side has moved on to the play's next clip.
    bool HasSwitchedToNext(int voice) const;
    /// The voice's volume as last mixed (glides included).
    float MixedVolume(int voice) const;
    /// Frames the audio side has played of the current clip (as of the last
    /// block).
    std::uint64_t Position(int voice) const;

    /// Events reported by the audio side, oldest first (main thread).
    bool PopEvent(MixerEvent& out) { return events_.Pop(out); }
    /// Events the audio side had to drop because nobody read them.
    std::uint64_t DroppedEvents() const { return droppedEvents_.load(std::memory_order_relaxed); }

    /// Called when the command ring is full; the backend makes room (the
    /// silent one renders no frames, which applies the queue; a device one
    /// waits a little for its callback) and answers false to drop the
    /// command instead.
    void SetOnCommandsFull(bool (*fn)(void* user, Mixer& m), void* user) {
        onFull_ = fn;
        onFullUser_ = user;
    }

    // ---- Audio thread -------------------------------------------------------
    /// Applies the queued commands and mixes `frames` frames of interleaved
    /// stereo into `out`. `frames` may be 0 (only the commands are applied).
    void Render(std::int16_t* out, int frames);
    /// Frames rendered since creation.
    std::uint64_t FramesRendered() const { return framesRendered_.load(std::memory_order_acquire); }

private:
    enum class Op : std::uint8_t {
        Play,
        Stop,
        Pause,
        Resume,
        Volume,
        Loop,
        CancelNext,
        Fade,
        PauseAll,
        ResumeAll,
        Master
    };
    struct Command {
        Op op;
        bool flag;
        bool flag2;
        bool flag3;
        int voice;
        std::uint32_t serial;
        const AudioClip* clip;
        const AudioClip* next;
        float value;
        std::uint32_t frames;
    };
    struct MainVoice {
        bool claimed = false;
        bool playing = false;
        bool paused = false;
        std::uint32_t serial = 0;
    };
    struct Shared {
        std::atomic<std::uint32_t> endedSerial{0};
        std::atomic<std::uint32_t> switchedSerial{0};
        std::atomic<float> volume{0.f};
        std::atomic<std::uint64_t> position{0};
    };
    struct Voice {
        const AudioClip* clip = nullptr;
        const AudioClip* next = nullptr;
        const std::int16_t* data = nullptr;
        std::uint64_t frames = 0;
        std::uint64_t pos = 0;
        std::uint32_t serial = 0;
        float gain = 0.f;    // current
        float target = 0.f;  // where the glide goes
        float step = 0.f;    // per frame
        std::uint32_t glideLeft = 0;
        bool stopAtGlideEnd = false;
        bool active = false;
        bool paused = false;
        bool loop = false;
        bool nextLoops = true;
        bool ignoresPauseAll = false;
    };

    void Send(const Command& c);
    void Apply(const Command& c);
    void Glide(Voice& v, float target, std::uint32_t frames, bool stopAtEnd);
    void Emit(MixerEvent::Kind kind, int voice, const Voice& v, const AudioClip* clip, std::uint64_t frame);
    void End(int index, Voice& v, MixerEvent::Kind kind, std::uint64_t frame);
    void MixVoice(int index, Voice& v, float* acc, int frames, std::uint64_t blockStart);
    void SetClip(Voice& v, const AudioClip* clip);

    std::vector<MainVoice> main_;
    std::unique_ptr<Shared[]> shared_;
    std::vector<Voice> voices_;
    std::vector<float> acc_;
    SpscRing<Command, kCommandCapacity> commands_;
    SpscRing<MixerEvent, kEventCapacity> events_;
    std::atomic<std::uint64_t> framesRendered_{0};
    std::atomic<std::uint64_t> droppedEvents_{0};
    float master_ = 1.f;
    bool pausedAll_ = false;
    bool (*onFull_)(void*, Mixer&) = nullptr;
    void* onFullUser_ = nullptr;
};

}  // namespace engine
