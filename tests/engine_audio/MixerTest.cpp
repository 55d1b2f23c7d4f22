/*
 * Plays clips through an AudioSystem on the silent backend and compares what comes out with values
 * worked out by hand. Time moves only when a test asks for it: RenderFrames advances by an exact
 * number of frames, and Update advances by seconds. The clips are ramps whose sample at a given
 * frame is computed by RampLeft and RampRight, so an expected frame needs no stored data. A
 * typical test retains a clip, acquires a voice, plays, renders, and then reads the captured
 * samples, the voice's state or the play history.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "AudioTestClips.hpp"
#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/Mixer.hpp"
#include "engine/audio/SilentBackend.hpp"

using namespace engine;
using audiotest::Ramp;
using audiotest::RampLeft;
using audiotest::RampRight;

namespace {

class MixerTest : public ::testing::Test {
protected:
    // Capture goes on before the first render, so captured frame 0 is the first frame of the
    // test's own timeline and the indexes below can be read as times.
    void SetUp() override { silent().SetCapture(true); }
    SilentBackend& silent() { return *audio.silentBackend(); }
    // Samples are interleaved: frame f has its left sample at f * 2 and its right one at f * 2 +
    // 1.
    const std::vector<std::int16_t>& out() { return silent().Captured(); }
    // Update(0) adds no time; it lets the game side catch up with the render, so IsPlaying and
    // history() can be read right after this call.
    void Render(std::uint64_t frames) {
        silent().RenderFrames(frames);
        audio.Update(0);
    }
    // EXPECT is used because ASSERT needs a function returning void; a negative index is recorded
    // as a failure and still handed to the caller.
    int Voice() {
        int v = audio.mixer().AcquireVoice();
        EXPECT_GE(v, 0);
        return v;
    }
    AudioSystem audio{AudioOutput::Silent, 32};
};

// The mixer's output against a direct sum over the voices, for seeded sets
// of clips, volumes, loops and start times.
TEST_F(MixerTest, OutputIsTheSumOfTheVoicesFrameByFrame) {
    // The standard fixes mt19937's output for a given seed, and the values are cut down with %
    // instead of a library distribution, so a failing seed gives the same set of voices on other
    // platforms too.
    for (int seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        AudioSystem local{AudioOutput::Silent, 8};
        local.silentBackend()->SetCapture(true);
        std::mt19937 rng(seed);
        struct Play {
            AudioClipPtr clip;
            int base;
            float volume;
            bool loop;
            std::uint64_t start;
        };
        std::vector<Play> plays;
        const int voices = 1 + seed % 6;
        for (int i = 0; i < voices; ++i) {
            const int base = 100 + int(rng() % 900);
            // Clips last 1 to 3000 frames and start at 0 to 3999, so a clip that does not loop is
            // over by frame 6999, and the 9000 rendered frames also show the silence after it.
            auto clip = Ramp("c" + std::to_string(i), 1 + rng() % 3000, base);
            const float volume = float(rng() % 101) / 100.f;
            const bool loop = rng() % 2;
            plays.push_back({clip, base, volume, loop, rng() % 4000});
        }
        // Rendering only moves forward, and p.start - t is unsigned: a start earlier than t would
        // wrap round to a huge frame count. Equal starts give a render of 0 frames.
        std::sort(plays.begin(), plays.end(), [](const Play& a, const Play& b) { return a.start < b.start; });
        std::uint64_t t = 0;
        for (const auto& p : plays) {
            local.silentBackend()->RenderFrames(p.start - t);
            t = p.start;
            // pp.clip is a bare pointer, so the clip has to stay alive for as long as the mixer
            // may read it; each clip is retained before its play.
            local.Retain(p.clip);
            Mixer::PlayParams pp;
            pp.clip = p.clip.get();
            pp.volume = p.volume;
            pp.loop = p.loop;
            local.mixer().Play(local.mixer().AcquireVoice(), pp);
        }
        const std::uint64_t total = 9000;
        local.silentBackend()->RenderFrames(total - t);
        const auto& got = local.silentBackend()->Captured();
        ASSERT_EQ(got.size(), total * 2);
        for (std::uint64_t f = 0; f < total; ++f) {
            // The reference sum is not clamped, so it can match only while the voices together
            // stay within 16 bits.
            float l = 0, r = 0;
            for (const auto& p : plays) {
                if (f < p.start) continue;
                std::uint64_t k = f - p.start;
                // For a clip of 1000 frames started at 500, output frame 1700 gives k = 1200:
                // without a loop it adds nothing, with one it reads clip frame 200.
                if (k >= p.clip->frames()) {
                    if (!p.loop) continue;
                    k %= p.clip->frames();
                }
                l += float(RampLeft(k, p.base)) * p.volume;
                r += float(RampRight(k, p.base)) * p.volume;
            }
            // The output is whole numbers while l and r are fractional sums, so equality cannot be
            // asked for; 1.5 leaves room for the rounding.
            ASSERT_NEAR(got[f * 2], l, 1.5) << "frame " << f;
            ASSERT_NEAR(got[f * 2 + 1], r, 1.5) << "frame " << f;
        }
    }
}

// The seam from an intro to its loop, at offsets inside a render block, at
// its edge, and with renders of odd sizes: the loop's first frame follows
// the intro's last frame directly, every time.
TEST_F(MixerTest, IntroHandsOverToItsLoopOnTheNextFrame) {
    struct Case {
        std::uint64_t introFrames, renderStep;
    };
    // The seam falls 488 frames into the second render, at the edge of the first, at the edge of
    // the fourth, one frame into a render of 7, 81 frames into the fourteenth render of 333, and
    // one frame before the end of a render.
    const Case cases[] = {{1000, 512}, {512, 512}, {1024, 256}, {1, 7}, {4410, 333}, {2047, 1024}};
    for (const auto& c : cases) {
        SCOPED_TRACE("intro " + std::to_string(c.introFrames) + " frames, renders of " + std::to_string(c.renderStep));
        AudioSystem local{AudioOutput::Silent, 4};
        auto* silent = local.silentBackend();
        silent->SetCapture(true);
        auto intro = Ramp("themeintro", c.introFrames, 1000);
        auto loop = Ramp("themeloop", 700, 5000);
        local.Retain(intro);
        local.Retain(loop);
        const int v = local.mixer().AcquireVoice();
        Mixer::PlayParams p;
        p.clip = intro.get();
        // The loop is handed over together with the intro, so the switch needs no further call and
        // cannot depend on when Update runs. p.loop stays unset: the expected samples show that
        // next repeats by itself.
        p.next = loop.get();
        local.mixer().Play(v, p);
        // Three whole passes and 5 frames make the loop wrap at 700, 1400 and 2100 frames after
        // the seam. The renders may run past total, for example 7 * 512 = 3584 for 3105 frames;
        // the surplus is not compared.
        const std::uint64_t total = c.introFrames + 3 * 700 + 5;
        for (std::uint64_t done = 0; done < total; done += c.renderStep) silent->RenderFrames(c.renderStep);
        local.Update(0);
        const auto& got = silent->Captured();
        for (std::uint64_t f = 0; f < total; ++f) {
            const bool inIntro = f < c.introFrames;
            const std::uint64_t k = inIntro ? f : (f - c.introFrames) % 700;
            const int base = inIntro ? 1000 : 5000;
            // A single voice at the default volume has to come through unchanged, so the
            // comparison is exact here.
            ASSERT_EQ(got[f * 2], RampLeft(k, base)) << "frame " << f;
            ASSERT_EQ(got[f * 2 + 1], RampRight(k, base)) << "frame " << f;
        }
        EXPECT_TRUE(local.mixer().HasSwitchedToNext(v));
        EXPECT_TRUE(local.mixer().IsPlaying(v));
        const auto introPlays = local.PlaysOf("themeintro");
        const auto loopPlays = local.PlaysOf("themeloop");
        ASSERT_EQ(introPlays.size(), 1u);
        ASSERT_EQ(loopPlays.size(), 1u);
        // One Play leaves two records, one for each clip. The intro's stop and the loop's start
        // are the same instant, and a negative stop marks a play that is still going.
        EXPECT_DOUBLE_EQ(introPlays[0].stop, FramesToSeconds(c.introFrames));
        EXPECT_TRUE(introPlays[0].ended);
        EXPECT_DOUBLE_EQ(loopPlays[0].start, introPlays[0].stop);
        EXPECT_LT(loopPlays[0].stop, 0) << "the loop still plays";
    }
}

TEST_F(MixerTest, AClipThatRunsOutEndsAndIsRecordedWithItsTimes) {
    auto clip = Ramp("door", 2205, 300);  // 50 ms
    audio.Retain(clip);
    Render(441);  // starts 10 ms in
    const int v = Voice();
    Mixer::PlayParams p;
    p.clip = clip.get();
    p.volume = 0.5f;
    audio.mixer().Play(v, p);
    EXPECT_TRUE(audio.mixer().IsPlaying(v)) << "playing from the call on, before the audio side saw it";
    // The clip covers frames 441 to 2645. This render ends at 2441, inside it, and the next one at
    // 3441, past it.
    Render(2000);
    EXPECT_TRUE(audio.mixer().IsPlaying(v));
    Render(1000);
    EXPECT_FALSE(audio.mixer().IsPlaying(v));
    ASSERT_EQ(audio.history().size(), 1u);
    const PlayRecord& r = audio.history()[0];
    EXPECT_EQ(r.clip, "door");
    EXPECT_FLOAT_EQ(r.volume, 0.5f);
    EXPECT_DOUBLE_EQ(r.start, 0.01);
    // 2646 / 44100 is 0.06 s: the record holds the frame where the clip ended, not the end of the
    // render in which that was noticed.
    EXPECT_DOUBLE_EQ(r.stop, 0.06);
    EXPECT_TRUE(r.ended);
    // Nothing after its end in the output.
    for (std::size_t i = (441 + 2205) * 2; i < out().size(); ++i) ASSERT_EQ(out()[i], 0) << "sample " << i;
}

TEST_F(MixerTest, FadeReachesItsVolumeInItsTimeAndMayStopTheVoice) {
    struct Case {
        float from, to;
        double seconds;
        bool stop;
    };
    const Case cases[] = {
        {1.f, 0.f, 0.5, true}, {0.5f, 0.f, 2.0, true}, {0.f, 1.f, 1.0, false}, {1.f, 0.25f, 0.1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " in " + std::to_string(c.seconds));
        AudioSystem local{AudioOutput::Silent, 4};
        auto clip = Ramp("hum", 1000, 10000);
        local.Retain(clip);
        const int v = local.mixer().AcquireVoice();
        Mixer::PlayParams p;
        p.clip = clip.get();
        // The clip lasts 1000 frames, about 23 ms, so without the loop it would run out during the
        // fade and IsPlaying would turn false for the wrong reason.
        p.loop = true;
        p.volume = c.from;
        local.mixer().Play(v, p);
        local.mixer().Fade(v, c.to, c.seconds, c.stop);
        // Update alone moves time on here. In the second case, 0.5 to 0 in 2 s, one second has
        // passed and the volume should be 0.25.
        local.Update(c.seconds / 2);
        const float half = local.mixer().MixedVolume(v);
        EXPECT_NEAR(half, (c.from + c.to) / 2, 0.02) << "linear glide, half way";
        EXPECT_TRUE(local.mixer().IsPlaying(v));
        // The extra millisecond, about 44 frames, puts the end of the fade behind us even if the
        // two halves were rounded to whole frames.
        local.Update(c.seconds / 2 + 0.001);
        EXPECT_NEAR(local.mixer().MixedVolume(v), c.to, 1e-4);
        EXPECT_EQ(local.mixer().IsPlaying(v), !c.stop);
        const auto plays = local.PlaysOf("hum");
        ASSERT_EQ(plays.size(), 1u);
        if (c.stop) {
            EXPECT_NEAR(plays[0].stop, c.seconds, 1.0 / kAudioSampleRate);
        }
    }
}

TEST_F(MixerTest, APausedVoiceHoldsItsPlaceAndContinuesFromIt) {
    auto clip = Ramp("jet", 5000, 2000);
    audio.Retain(clip);
    const int v = Voice();
    Mixer::PlayParams p;
    p.clip = clip.get();
    audio.mixer().Play(v, p);
    Render(1000);
    audio.mixer().Pause(v);
    // Both states are read before anything is rendered: they follow the call at once, just as they
    // do after Play.
    EXPECT_FALSE(audio.mixer().IsPlaying(v));
    EXPECT_TRUE(audio.mixer().IsPaused(v));
    Render(700);
    audio.mixer().Resume(v);
    EXPECT_TRUE(audio.mixer().IsPlaying(v));
    Render(300);
    for (std::uint64_t f = 1000; f < 1700; ++f) ASSERT_EQ(out()[f * 2], 0) << "paused, frame " << f;
    // 700 frames went by while paused, so output frame 1700 has to be clip frame 1000, the first
    // one not yet heard.
    for (std::uint64_t f = 1700; f < 2000; ++f)
        ASSERT_EQ(out()[f * 2], RampLeft(f - 700, 2000)) << "continues where it stopped, frame " << f;
}

TEST_F(MixerTest, PauseAllHoldsEveryVoiceButThoseThatIgnoreIt) {
    auto music = Ramp("music", 4000, 1000);
    auto menu = Ramp("menumove", 4000, 20000);
    // The menu clip is not retained by hand, since PlayOneShot receives the AudioClipPtr itself
    // and not a bare pointer.
    audio.Retain(music);
    Mixer::PlayParams p;
    p.clip = music.get();
    const int v = Voice();
    audio.mixer().Play(v, p);
    // Nothing has been rendered yet, so the music is held at its frame 0. That is why output frame
    // 500 is later expected to be music frame 0 plus menu frame 500.
    audio.PauseAll();
    audio.PlayOneShot(menu, 1.f, /*ignoresPauseAll=*/true);
    Render(500);
    for (std::uint64_t f = 0; f < 500; ++f) ASSERT_EQ(out()[f * 2], RampLeft(f, 20000)) << "only the menu clip";
    EXPECT_TRUE(audio.mixer().IsPlaying(v)) << "PauseAll does not change a voice's own state";
    audio.ResumeAll();
    Render(10);
    EXPECT_EQ(out()[500 * 2], RampLeft(0, 1000) + RampLeft(500, 20000)) << "the music goes on from its start";
}

// The one-shot path: a clip asked for between two buffers is in the very
// next buffer, from its first frame.
TEST_F(MixerTest, OneShotReachesTheNextBufferFromItsFirstFrame) {
    auto click = Ramp("menuconfirm", 3000, 700);
    Render(kAudioBufferFrames * 3);
    ASSERT_TRUE(audio.PlayOneShot(click, 0.5f));
    // The number of frames captured so far is also the index of the next frame to be rendered,
    // which is where the click has to begin.
    const std::size_t at = out().size() / 2;
    Render(kAudioBufferFrames);
    EXPECT_NEAR(out()[at * 2], RampLeft(0, 700) * 0.5f, 1.0);
    EXPECT_NEAR(out()[at * 2 + 1], RampRight(0, 700) * 0.5f, 1.0);
    EXPECT_FALSE(audio.PlayOneShot(nullptr, 1.f)) << "no clip, no play";
}

TEST_F(MixerTest, OneShotsBeyondTheirVoicesTakeOverTheOldest) {
    std::vector<AudioClipPtr> clips;
    for (int i = 0; i < AudioSystem::kOneShotVoices + 3; ++i) {
        // Each shot lasts 44100 frames while just 10 pass before the next, so a stopped shot was
        // cut off and did not run out. The staggered starts make it clear which one is oldest, and
        // the distinct names let PlaysOf pick out a single shot.
        clips.push_back(Ramp("shot" + std::to_string(i), 44100, 10));
        audio.PlayOneShot(clips.back(), 0.1f);
        Render(10);
    }
    int playing = 0;
    // A negative stop means still playing; the comparison adds 1 for each such record.
    for (const auto& r : audio.history()) playing += r.stop < 0;
    EXPECT_EQ(playing, AudioSystem::kOneShotVoices);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto plays = audio.PlaysOf("shot" + std::to_string(i));
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_GE(plays[0].stop, 0) << "one of the oldest was taken over";
    }
}

TEST_F(MixerTest, VolumeChangesGlideInsteadOfJumping) {
    auto clip = Ramp("hum", 3000, 10000);
    audio.Retain(clip);
    const int v = Voice();
    Mixer::PlayParams p;
    p.clip = clip.get();
    p.loop = true;
    audio.mixer().Play(v, p);
    Render(100);
    audio.mixer().SetVolume(v, 0.f);
    // The 10 frames beyond the glide provide the later sample that must already be silent.
    Render(Mixer::kVolumeGlideFrames + 10);
    int maxJump = 0;
    for (std::size_t f = 100; f < 100 + Mixer::kVolumeGlideFrames; ++f)
        maxJump = std::max(maxJump, std::abs(out()[f * 2] - out()[(f + 1) * 2]));
    // The glide may take about 10000 / kVolumeGlideFrames from a sample per frame; the bound
    // doubles that and adds 100 for the ramp's own steps. A cut straight to silence would be a
    // jump of about 10000.
    EXPECT_LT(maxJump, 10000 / Mixer::kVolumeGlideFrames * 2 + 100) << "no step to silence";
    EXPECT_EQ(out()[(100 + Mixer::kVolumeGlideFrames + 5) * 2], 0);
}

TEST_F(MixerTest, APlayWithoutAClipPlaysNothingAndEndsTheOldPlay) {
    auto clip = Ramp("hum", 3000, 10000);
    audio.Retain(clip);
    const int v = Voice();
    Mixer::PlayParams p;
    p.clip = clip.get();
    audio.mixer().Play(v, p);
    Render(10);
    // Default PlayParams carry no clip. The call still counts as a play on this voice and so
    // replaces the running one; frame 15 below lies in the render after it.
    audio.mixer().Play(v, Mixer::PlayParams{});
    EXPECT_FALSE(audio.mixer().IsPlaying(v));
    Render(10);
    EXPECT_EQ(out()[15 * 2], 0);
    EXPECT_FALSE(audio.mixer().IsPlaying(v));
}

// Commands queued faster than the audio side takes them (a headless run
// that never renders) are not lost: the silent backend applies them.
TEST_F(MixerTest, AFullCommandQueueIsDrainedNotDropped) {
    auto clip = Ramp("hum", 3000, 10000);
    audio.Retain(clip);
    const int v = Voice();
    // Three times the capacity is queued with no render in between. The volumes run from 0 to 6/7
    // and never reach 1, so a full-scale first frame shows that the play arrived and that its own
    // volume applied from the start, without a glide from an older one.
    for (std::size_t i = 0; i < Mixer::kCommandCapacity * 3; ++i) audio.mixer().SetVolume(v, float(i % 7) / 7.f);
    Mixer::PlayParams p;
    p.clip = clip.get();
    p.volume = 1.f;
    audio.mixer().Play(v, p);
    Render(1);
    EXPECT_EQ(out()[0], RampLeft(0, 10000)) << "the last command, the play, took effect";
}

}  // namespace
