/*
 * Mixes voices into 16-bit stereo on the audio side, steered by commands from the main side. Each
 * side has its own voice state: main_ belongs to the main thread, voices_ to the audio thread, and
 * shared_ carries atomics from the second to the first. A call such as Play updates main_ and
 * queues a command; Render applies the queue, mixes block by block and publishes volumes and
 * positions. Serial numbers tie the two together, so a late report about an earlier play is not
 * taken for the current one.
 */
#include "engine/audio/Mixer.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/audio/AudioFormat.hpp"

namespace engine {

// There is at least one voice, whatever the argument. Shared holds atomics, which cannot be moved,
// hence a plain array. The accumulator gets its full size here so that Render need not allocate.
Mixer::Mixer(int voiceCount)
    : main_(std::size_t(std::max(voiceCount, 1))),
      shared_(new Shared[std::size_t(std::max(voiceCount, 1))]),
      voices_(std::size_t(std::max(voiceCount, 1))),
      acc_(std::size_t(kMaxBlockFrames) * kAudioChannels, 0.f) {}

Mixer::~Mixer() = default;

// ---- Main thread -------------------------------------------------------------

int Mixer::AcquireVoice() {
    for (std::size_t i = 0; i < main_.size(); ++i) {
        if (!main_[i].claimed) {
            main_[i].claimed = true;
            return int(i);
        }
    }
    return -1;
}

void Mixer::ReleaseVoice(int voice) {
    if (voice < 0 || voice >= voiceCount()) return;
    // Stopping first keeps the old clip from sounding on under the voice's next owner. The serial
    // is kept and goes on counting.
    Stop(voice);
    main_[std::size_t(voice)].claimed = false;
}

void Mixer::Send(const Command& c) {
    // Tries again for as long as the handler answers true, so a handler must make room or
    // eventually answer false.
    while (!commands_.Push(c)) {
        // Full: the audio side has not rendered for a long while. The
        // backend drains it (the silent one renders no frames at once; a
        // device backend waits for its next callback).
        assert(onFull_ && "a mixer without a backend filled its command ring");
        if (!onFull_ || !onFull_(onFullUser_, *this)) return;
    }
}

std::uint32_t Mixer::Play(int voice, const PlayParams& p) {
    if (voice < 0 || voice >= voiceCount()) return 0;
    MainVoice& m = main_[std::size_t(voice)];
    // Each play gets a new serial. If play 7 runs out just as play 8 is sent, endedSerial becomes
    // 7, which differs from 8, and IsPlaying stays true for the new play.
    m.serial += 1;
    if (m.serial == 0) m.serial = 1;  // 0 means "never played"
    m.playing = p.clip != nullptr;
    m.paused = false;
    // The flags are positional and mean something else per operation: for Play they are loop,
    // nextLoops and ignoresPauseAll, while Fade uses the first for stopAtEnd.
    Command c{Op::Play, p.loop, p.nextLoops, p.ignoresPauseAll, voice, m.serial, p.clip, p.next, p.volume, 0};
    Send(c);
    return m.serial;
}

void Mixer::Stop(int voice) {
    if (voice < 0 || voice >= voiceCount()) return;
    MainVoice& m = main_[std::size_t(voice)];
    m.playing = false;
    m.paused = false;
    Send(Command{Op::Stop, false, false, false, voice, m.serial, nullptr, nullptr, 0.f, 0});
}

void Mixer::Pause(int voice) {
    if (voice < 0 || voice >= voiceCount()) return;
    main_[std::size_t(voice)].paused = true;
    Send(Command{Op::Pause, false, false, false, voice, 0, nullptr, nullptr, 0.f, 0});
}

void Mixer::Resume(int voice) {
    if (voice < 0 || voice >= voiceCount()) return;
    main_[std::size_t(voice)].paused = false;
    Send(Command{Op::Resume, false, false, false, voice, 0, nullptr, nullptr, 0.f, 0});
}

void Mixer::SetVolume(int voice, float volume) {
    if (voice < 0 || voice >= voiceCount()) return;
    Send(Command{Op::Volume, false, false, false, voice, 0, nullptr, nullptr, std::max(volume, 0.f), 0});
}

void Mixer::SetLoop(int voice, bool loop) {
    if (voice < 0 || voice >= voiceCount()) return;
    Send(Command{Op::Loop, loop, false, false, voice, 0, nullptr, nullptr, 0.f, 0});
}

void Mixer::CancelNext(int voice) {
    if (voice < 0 || voice >= voiceCount()) return;
    Send(Command{Op::CancelNext, false, false, false, voice, 0, nullptr, nullptr, 0.f, 0});
}

void Mixer::Fade(int voice, float target, double seconds, bool stopAtEnd) {
    if (voice < 0 || voice >= voiceCount()) return;
    // The length is capped at what the command's 32-bit field can hold instead of wrapping to a
    // short fade. Two seconds at 44.1 kHz are 88200 frames.
    const auto frames = std::uint32_t(std::min<std::uint64_t>(SecondsToFrames(seconds), 0xFFFFFFFFu));
    Send(Command{Op::Fade, stopAtEnd, false, false, voice, 0, nullptr, nullptr, std::max(target, 0.f), frames});
}

// These commands concern no single voice and carry -1, so Apply must handle them before it indexes
// voices_.
void Mixer::PauseAll() { Send(Command{Op::PauseAll, false, false, false, -1, 0, nullptr, nullptr, 0.f, 0}); }
void Mixer::ResumeAll() { Send(Command{Op::ResumeAll, false, false, false, -1, 0, nullptr, nullptr, 0.f, 0}); }
void Mixer::SetMasterVolume(float volume) {
    Send(Command{Op::Master, false, false, false, -1, 0, nullptr, nullptr, std::max(volume, 0.f), 0});
}

bool Mixer::IsPlaying(int voice) const {
    if (voice < 0 || voice >= voiceCount()) return false;
    const MainVoice& m = main_[std::size_t(voice)];
    // The main side learns of a natural end only through this serial; m.playing stays true until
    // Stop or a Play with a null clip.
    return m.playing && !m.paused &&
           shared_[std::size_t(voice)].endedSerial.load(std::memory_order_acquire) != m.serial;
}

bool Mixer::IsPaused(int voice) const {
    if (voice < 0 || voice >= voiceCount()) return false;
    const MainVoice& m = main_[std::size_t(voice)];
    return m.playing && m.paused;
}

bool Mixer::HasSwitchedToNext(int voice) const {
    if (voice < 0 || voice >= voiceCount()) return false;
    const MainVoice& m = main_[std::size_t(voice)];
    // switchedSerial starts at 0, so without the first test a voice that never played would seem
    // to have switched.
    return m.serial != 0 && shared_[std::size_t(voice)].switchedSerial.load(std::memory_order_acquire) == m.serial;
}

float Mixer::MixedVolume(int voice) const {
    if (voice < 0 || voice >= voiceCount()) return 0.f;
    return shared_[std::size_t(voice)].volume.load(std::memory_order_relaxed);
}

std::uint64_t Mixer::Position(int voice) const {
    if (voice < 0 || voice >= voiceCount()) return 0;
    return shared_[std::size_t(voice)].position.load(std::memory_order_relaxed);
}

// ---- Audio thread ------------------------------------------------------------

void Mixer::Emit(MixerEvent::Kind kind, int voice, const Voice& v, const AudioClip* clip, std::uint64_t frame) {
    // The audio side must not wait for a reader, so a full ring loses the event and counts it.
    // IsPlaying does not depend on events and stays right.
    if (!events_.Push(MixerEvent{kind, voice, v.serial, clip, v.gain, frame}))
        droppedEvents_.fetch_add(1, std::memory_order_relaxed);
}

void Mixer::SetClip(Voice& v, const AudioClip* clip) {
    v.clip = clip;
    // The sample pointer is taken once, here. Samples loaded later are not picked up by this play,
    // which runs its full length in silence.
    v.data = clip ? clip->data() : nullptr;
    v.frames = clip ? clip->frames() : 0;
    v.pos = 0;
}

void Mixer::End(int index, Voice& v, MixerEvent::Kind kind, std::uint64_t frame) {
    // An idle voice reports nothing, so a second Stop adds no event.
    if (!v.active) return;
    // The event needs the clip, gain and serial, so it goes out before they are cleared.
    Emit(kind, index, v, v.clip, frame);
    v.active = false;
    v.paused = false;
    v.clip = v.next = nullptr;
    v.data = nullptr;
    v.glideLeft = 0;
    v.stopAtGlideEnd = false;
    shared_[std::size_t(index)].endedSerial.store(v.serial, std::memory_order_release);
}

void Mixer::Glide(Voice& v, float target, std::uint32_t frames, bool stopAtEnd) {
    // A new glide replaces the one under way, including its stop at the end: SetVolume during a
    // fade-out cancels the stop.
    v.target = target;
    v.stopAtGlideEnd = stopAtEnd;
    if (frames == 0) {
        v.gain = target;
        v.glideLeft = 0;
        v.step = 0.f;
        return;
    }
    v.glideLeft = frames;
    // Starts from the gain reached so far, so a glide cut short does not jump. From 1 to 0 over
    // 128 frames the step is -0.0078125.
    v.step = (target - v.gain) / float(frames);
}

void Mixer::Apply(const Command& c) {
    const std::uint64_t now = framesRendered_.load(std::memory_order_relaxed);
    if (c.op == Op::PauseAll) {
        pausedAll_ = true;
        return;
    }
    if (c.op == Op::ResumeAll) {
        pausedAll_ = false;
        return;
    }
    if (c.op == Op::Master) {
        master_ = c.value;
        return;
    }
    Voice& v = voices_[std::size_t(c.voice)];
    switch (c.op) {
        case Op::Play:
            // Ends the previous clip while v.serial is still the old one, so its Stopped event
            // carries the right serial.
            End(c.voice, v, MixerEvent::Kind::Stopped, now);
            v.serial = c.serial;
            if (!c.clip) {
                // Playing null leaves the voice idle and marks the new serial as ended at once.
                shared_[std::size_t(c.voice)].endedSerial.store(c.serial, std::memory_order_release);
                return;
            }
            SetClip(v, c.clip);
            v.next = c.next;
            v.loop = c.flag;
            v.nextLoops = c.flag2;
            v.ignoresPauseAll = c.flag3;
            v.gain = v.target = c.value;
            v.glideLeft = 0;
            v.stopAtGlideEnd = false;
            v.paused = false;
            v.active = true;
            Emit(MixerEvent::Kind::Started, c.voice, v, v.clip, now);
            break;
        case Op::Stop: End(c.voice, v, MixerEvent::Kind::Stopped, now); break;
        case Op::Pause: v.paused = true; break;
        case Op::Resume: v.paused = false; break;
        // Glides advance only while a voice is mixed, so an idle voice takes the value directly.
        case Op::Volume: Glide(v, c.value, v.active ? kVolumeGlideFrames : 0, false); break;
        case Op::Loop: v.loop = c.flag; break;
        case Op::CancelNext: v.next = nullptr; break;
        case Op::Fade: Glide(v, c.value, c.frames, c.flag); break;
        default: break;
    }
}

// Adds one voice to the accumulator in chunks that end at the clip's end, the glide's end or the
// block's end, whichever comes first. With 300 frames left in a 1024-frame block, it mixes 300,
// switches to the next clip and mixes that one's first 724 into the same block.
void Mixer::MixVoice(int index, Voice& v, float* acc, int frames, std::uint64_t blockStart) {
    int i = 0;
    while (i < frames && v.active) {
        // Checked before mixing, so a clip that ends exactly with the block is noticed in the next
        // one, stamped with that block's first frame.
        if (v.pos >= v.frames) {
            const std::uint64_t at = blockStart + std::uint64_t(i);
            // The next clip wins over looping: a looping clip that has one plays through once and
            // hands over.
            if (v.next) {
                const AudioClip* next = v.next;
                v.next = nullptr;
                v.loop = v.nextLoops;
                SetClip(v, next);
                shared_[std::size_t(index)].switchedSerial.store(v.serial, std::memory_order_release);
                Emit(MixerEvent::Kind::Switched, index, v, next, at);
                continue;
            }
            // Without the length test, an empty looping clip would keep this loop running forever.
            if (v.loop && v.frames > 0) {
                v.pos = 0;
                continue;
            }
            End(index, v, MixerEvent::Kind::Ended, at);
            break;
        }
        int chunk = int(std::min<std::uint64_t>(std::uint64_t(frames - i), v.frames - v.pos));
        if (v.glideLeft > 0) chunk = std::min<int>(chunk, int(std::min<std::uint32_t>(v.glideLeft, 0x7FFFFFFF)));
        float* out = acc + std::size_t(i) * 2;
        if (v.data) {
            const std::int16_t* src = v.data + v.pos * 2;
            if (v.glideLeft > 0) {
                float g = v.gain;
                for (int k = 0; k < chunk; ++k) {
                    // Stepping before the multiplication makes the glide's last frame land on the
                    // target.
                    g += v.step;
                    out[2 * k] += float(src[2 * k]) * g;
                    out[2 * k + 1] += float(src[2 * k + 1]) * g;
                }
            } else if (v.gain != 0.f) {
                const float g = v.gain;
                for (int k = 0; k < chunk; ++k) {
                    out[2 * k] += float(src[2 * k]) * g;
                    out[2 * k + 1] += float(src[2 * k + 1]) * g;
                }
            }
        }
        // Runs without samples too, so fades keep their timing on a silent clip.
        if (v.glideLeft > 0) {
            v.glideLeft -= std::uint32_t(chunk);
            v.gain += v.step * float(chunk);
            if (v.glideLeft == 0) {
                // Setting the target exactly removes the rounding error of the summed steps.
                v.gain = v.target;
                v.step = 0.f;
                if (v.stopAtGlideEnd) {
                    v.pos += std::uint64_t(chunk);
                    // A fade that stops the voice is reported as Stopped, not Ended, at the frame
                    // after the last one mixed.
                    End(index, v, MixerEvent::Kind::Stopped, blockStart + std::uint64_t(i + chunk));
                    break;
                }
            }
        }
        v.pos += std::uint64_t(chunk);
        i += chunk;
    }
}

void Mixer::Render(std::int16_t* out, int frames) {
    Command c;
    while (commands_.Pop(c)) Apply(c);
    int done = 0;
    while (done < frames) {
        // The accumulator holds kMaxBlockFrames, so 2500 frames are mixed as 1024, 1024 and 452.
        const int n = std::min(frames - done, kMaxBlockFrames);
        float* acc = acc_.data();
        std::fill(acc, acc + std::size_t(n) * 2, 0.f);
        const std::uint64_t start = framesRendered_.load(std::memory_order_relaxed);
        for (std::size_t i = 0; i < voices_.size(); ++i) {
            Voice& v = voices_[i];
            // A skipped voice keeps its position and its glide, so it resumes exactly where it was
            // held.
            if (!v.active || v.paused || (pausedAll_ && !v.ignoresPauseAll)) continue;
            MixVoice(int(i), v, acc, n, start);
        }
        const float m = master_;
        std::int16_t* dst = out + std::size_t(done) * 2;
        for (int k = 0; k < n * 2; ++k) {
            const float s = acc[k] * m;
            // The sum of several voices can exceed 16 bits. Two samples of 20000 add up to 40000
            // and are clamped to 32767, where a plain cast could wrap and crackle.
            dst[k] = std::int16_t(s >= 32767.f ? 32767 : s <= -32768.f ? -32768 : std::lrintf(s));
        }
        // Advances even when every voice is paused: this counts output time, not clip time.
        framesRendered_.store(start + std::uint64_t(n), std::memory_order_release);
        done += n;
    }
    // Published once per Render, also for 0 frames, so the main side sees values from the end of
    // the last call. An idle voice reports position 0.
    for (std::size_t i = 0; i < voices_.size(); ++i) {
        shared_[i].volume.store(voices_[i].gain, std::memory_order_relaxed);
        shared_[i].position.store(voices_[i].active ? voices_[i].pos : 0, std::memory_order_relaxed);
    }
}

}  // namespace engine
