// The mixer's cost on the audio thread: one device buffer (512 frames,
// 44.1 kHz stereo) with 32 looping sources, as the device callback renders
// it. The global operator new of this binary counts, so an allocation in
// Render shows.
//
// Counters:
//   core_share      the share of one core the mixer takes at this rate
//                   (render time / buffer duration; goal under 0.02)
//   allocs_per_buf  heap allocations per rendered buffer (goal 0)
//   oneshot_delay   frames from PlayOneShot to the clip's first frame in the
//                   output (goal at most one buffer, 512)

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "AllocCounter.hpp"
#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/Mixer.hpp"

namespace {

using namespace engine;

AudioClipPtr Tone(int i, std::uint64_t frames) {
    std::vector<std::int16_t> s(std::size_t(frames) * 2);
    for (std::uint64_t f = 0; f < frames; ++f) {
        s[f * 2] = std::int16_t((f * (7 + i)) % 2000 - 1000);
        s[f * 2 + 1] = std::int16_t((f * (11 + i)) % 2000 - 1000);
    }
    return AudioClip::FromSamples("tone" + std::to_string(i), std::move(s));
}

/// `voices` looping sources of clips of different lengths; `churn` also
/// changes one volume and restarts one source per buffer (commands arriving
/// as a game sends them), and `fading` keeps half the voices gliding.
void Mix(benchmark::State& state, int voices, bool churn, bool fading) {
    Mixer mixer(voices + 4);
    std::vector<AudioClipPtr> clips;
    std::vector<int> ids;
    for (int i = 0; i < voices; ++i) {
        clips.push_back(Tone(i, 20000 + std::uint64_t(i) * 1777));
        Mixer::PlayParams p;
        p.clip = clips.back().get();
        p.loop = true;
        p.volume = 0.03f;
        ids.push_back(mixer.AcquireVoice());
        mixer.Play(ids.back(), p);
    }
    std::vector<std::int16_t> out(std::size_t(kAudioBufferFrames) * 2);
    mixer.Render(out.data(), kAudioBufferFrames);
    const auto before = benchsupport::Allocations();
    double busy = 0;
    std::uint64_t buffers = 0;
    {
        benchsupport::TraceScope trace;
        for (auto _ : state) {
            if (churn) {
                const int v = ids[buffers % ids.size()];
                mixer.SetVolume(v, float(buffers % 5) * 0.01f);
                Mixer::PlayParams p;
                p.clip = clips[(buffers + 3) % clips.size()].get();
                p.loop = true;
                p.volume = 0.02f;
                mixer.Play(ids[(buffers + 7) % ids.size()], p);
            }
            if (fading && buffers % 200 == 0)
                for (std::size_t i = 0; i < ids.size(); i += 2)
                    mixer.Fade(ids[i], buffers % 400 ? 0.f : 0.03f, 2.0, false);
            const auto t0 = std::chrono::steady_clock::now();
            mixer.Render(out.data(), kAudioBufferFrames);
            busy += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            benchmark::DoNotOptimize(out.data());
            ++buffers;
            MixerEvent e;
            while (mixer.PopEvent(e)) {}
        }
    }
    const auto allocs = benchsupport::Allocations() - before;  // before the counters' map allocates
    const double bufferSeconds = double(kAudioBufferFrames) / kAudioSampleRate;
    state.counters["core_share"] = busy / (double(buffers) * bufferSeconds);
    state.counters["allocs_per_buf"] = double(allocs) / double(buffers ? buffers : 1);
}

void BM_Mix32Looping(benchmark::State& s) { Mix(s, 32, false, false); }
void BM_Mix32WithCommands(benchmark::State& s) { Mix(s, 32, true, false); }
void BM_Mix32Fading(benchmark::State& s) { Mix(s, 32, false, true); }
BENCHMARK(BM_Mix32Looping);
BENCHMARK(BM_Mix32WithCommands);
BENCHMARK(BM_Mix32Fading);

// From PlayOneShot on the main thread to the clip's first frame in the
// buffers rendered after the call, in frames: the play is taken at the start
// of the next render, so on a device it waits only for the next callback
// (at most one buffer, 512 frames) and then starts at the buffer's frame 0.
void BM_OneShotDelay(benchmark::State& state) {
    AudioSystem audio{AudioOutput::Silent, 32};
    std::vector<std::int16_t> s(4410 * 2, 12345);
    auto clip = AudioClip::FromSamples("click", std::move(s));
    std::vector<std::int16_t> out(std::size_t(kAudioBufferFrames) * 2);
    std::vector<std::int16_t> drain(std::size_t(kAudioBufferFrames) * 20);
    std::uint64_t worst = 0;
    for (auto _ : state) {
        audio.mixer().Render(drain.data(), kAudioBufferFrames * 10);  // the last shot has ended
        audio.PlayOneShot(clip, 1.f);
        std::uint64_t delay = 0;
        for (int b = 0; b < 4; ++b) {
            audio.mixer().Render(out.data(), kAudioBufferFrames);
            std::size_t f = 0;
            while (f < std::size_t(kAudioBufferFrames) && out[f * 2] == 0) ++f;
            delay += f;
            if (f < std::size_t(kAudioBufferFrames)) break;
        }
        worst = std::max(worst, delay);
        MixerEvent e;
        while (audio.mixer().PopEvent(e)) {}
    }
    state.counters["oneshot_delay"] = double(worst);
}
BENCHMARK(BM_OneShotDelay);

}  // namespace

BENCHMARK_MAIN();
