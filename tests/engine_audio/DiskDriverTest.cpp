// Plays an intro-and-loop theme through SDL2_mixer on SDL's disk driver and
// reads back the samples SDL wrote: the seam between the two clips must be
// where the intro ends, with the loop's first frame right after the intro's
// last and no silence in between.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AudioTestClips.hpp"
#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/Mixer.hpp"

using namespace engine;
using audiotest::Ramp;
using audiotest::RampLeft;
using audiotest::RampRight;
namespace fs = std::filesystem;

namespace {

TEST(DiskDriver, IntroAndLoopMeetWithoutAGapInTheDeviceOutput) {
    const fs::path out = fs::temp_directory_path() / ("gv-disk-audio-" + std::to_string(::getpid()) + ".raw");
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", out.c_str(), 1);
    ::setenv("SDL_DISKAUDIODELAY", "1", 1);  // do not pace the writes in real time

    const std::uint64_t introFrames = 11025 + 137;  // not a multiple of the buffer
    const std::uint64_t loopFrames = 4410;
    {
        AudioSystem audio{AudioOutput::Device, 4};
        ASSERT_FALSE(audio.silent()) << "the disk driver opens like a device";
        auto intro = Ramp("themeintro", introFrames, 3000);
        auto loop = Ramp("themeloop", loopFrames, 9000);
        audio.Retain(intro);
        audio.Retain(loop);
        Mixer::PlayParams p;
        p.clip = intro.get();
        p.next = loop.get();
        p.volume = 1.f;
        const int v = audio.mixer().AcquireVoice();
        audio.mixer().Play(v, p);
        const std::uint64_t want = introFrames + 3 * loopFrames + 4 * kAudioBufferFrames;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (audio.mixer().FramesRendered() < want + 8 * kAudioBufferFrames &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            audio.Update(0);
        }
        ASSERT_GE(audio.mixer().FramesRendered(), want) << "the device played too little in 20 s";
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_DISKAUDIODELAY");

    std::ifstream in(out, std::ios::binary);
    std::vector<std::int16_t> s((std::istreambuf_iterator<char>(in)), {});
    // istreambuf gives bytes; rebuild the 16-bit little-endian samples.
    in.close();
    std::ifstream raw(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(raw)), {});
    fs::remove(out);
    s.resize(bytes.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = std::int16_t(std::uint8_t(bytes[2 * i]) | std::uint8_t(bytes[2 * i + 1]) << 8);
    const std::size_t frames = s.size() / 2;
    ASSERT_GT(frames, introFrames + 2 * loopFrames);

    // The theme starts where the first sound is.
    std::size_t start = 0;
    while (start < frames && s[start * 2] == 0) ++start;
    ASSERT_LT(start + introFrames + 2 * loopFrames, frames);

    // No run of silence longer than 1 ms around the seam.
    const std::size_t seam = start + introFrames;
    std::size_t run = 0, longest = 0;
    for (std::size_t f = seam - 2205; f < seam + 2205; ++f) {
        run = (s[f * 2] == 0 && s[f * 2 + 1] == 0) ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    EXPECT_LE(longest, std::size_t(kAudioSampleRate / 1000)) << "frames of silence at the seam";

    // Frame for frame: the intro, then the loop from its first frame.
    for (std::uint64_t k = 0; k < introFrames; ++k) {
        ASSERT_EQ(s[(start + k) * 2], RampLeft(k, 3000)) << "intro frame " << k;
        ASSERT_EQ(s[(start + k) * 2 + 1], RampRight(k, 3000)) << "intro frame " << k;
    }
    for (std::uint64_t k = 0; k < 2 * loopFrames; ++k) {
        ASSERT_EQ(s[(seam + k) * 2], RampLeft(k % loopFrames, 9000)) << "loop frame " << k;
        ASSERT_EQ(s[(seam + k) * 2 + 1], RampRight(k % loopFrames, 9000)) << "loop frame " << k;
    }
}

}  // namespace
