/*
 * Drives AudioSource components on the silent backend and checks the outcome against the audio
 * system's own record of plays. Running runtime frames of 0.02 s moves the attached system along;
 * a test then reads the record through PlaysOf or asks the source for its state. Frame counts
 * therefore stand for known times, and starts, stops and fades can be checked against them. The
 * record builds up as sounds play, which is why the table-driven tests clear it before each case.
 */
#include <gtest/gtest.h>

#include "AudioTestClips.hpp"
#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/SilentBackend.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"

using namespace engine;
using audiotest::Ramp;

namespace {

// The runtime is declared before the audio system, so it is built first and destroyed last. The
// constructor body runs once both exist, and attaching them is what lets RunFrames advance the
// audio.
class AudioSourceTest : public ::testing::Test {
protected:
    AudioSourceTest() { audio.AttachToRuntime(rt); }
    AudioSource* Source(const std::string& name = "Music") {
        return GameObject::Create(name)->AddComponent<AudioSource>();
    }
    Runtime rt{RuntimeConfig{0.02}};  // 882 frames of audio per frame
    AudioSystem audio{AudioOutput::Silent, 8};
};

TEST_F(AudioSourceTest, PlaysItsClipAtItsVolumeUntilStopped) {
    auto* src = Source();
    src->SetClip(Ramp("hum", 44100, 100));
    src->SetLoop(true);
    src->SetVolume(0.4f);
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    rt.RunFrames(60);  // 1.2 s: loops past its end
    EXPECT_TRUE(src->isPlaying());
    src->Stop();
    EXPECT_FALSE(src->isPlaying());
    // One more frame takes the clock to 1.22 s, while the recorded stop must stay at 60 x 0.02 =
    // 1.2 s, when Stop was called.
    rt.RunFrame();
    const auto plays = audio.PlaysOf("hum");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_FLOAT_EQ(plays[0].volume, 0.4f);
    EXPECT_NEAR(plays[0].stop, 1.2, 1e-9);
    // A clip cut off by Stop is not marked as ended; that is kept for one that runs out by itself,
    // like the intro whose loop is cancelled below.
    EXPECT_FALSE(plays[0].ended);
}

TEST_F(AudioSourceTest, IntroThenLoopReportsTheClipItIsOn) {
    auto* src = Source();
    auto intro = Ramp("menuintro", 22050, 100);  // 0.5 s
    auto loop = Ramp("menuloop", 44100, 200);
    src->PlayIntroThenLoop(intro, loop);
    // clip() gives the loop at once, though the intro is what sounds; currentClip() is the one
    // that follows the change-over.
    EXPECT_EQ(src->clip(), loop);
    EXPECT_EQ(src->currentClip(), intro);
    rt.RunFrames(24);  // 0.48 s
    EXPECT_EQ(src->currentClip(), intro);
    rt.RunFrames(2);  // 0.52 s
    EXPECT_EQ(src->currentClip(), loop);
    EXPECT_TRUE(src->isPlaying());
    EXPECT_TRUE(src->loop());
    ASSERT_EQ(audio.PlaysOf("menuloop").size(), 1u);
    // The intro's 22050 frames at 882 per runtime frame make 25 runtime frames, so the loop starts
    // at 25 x 0.02 = 0.5 s.
    EXPECT_DOUBLE_EQ(audio.PlaysOf("menuloop")[0].start, 0.5);
}

// A source that stops (or starts another clip) while an intro plays never
// lets the old loop in afterwards.
TEST_F(AudioSourceTest, StoppingDuringAnIntroCancelsItsLoop) {
    struct Case {
        const char* what;
        void (*act)(AudioSource&, const AudioClipPtr& other);
    };
    const Case cases[] = {
        {"Stop", [](AudioSource& s, const AudioClipPtr&) { s.Stop(); }},
        {"Play of another clip",
         [](AudioSource& s, const AudioClipPtr& o) {
             s.SetClip(o);
             s.Play();
         }},
        {"another intro", [](AudioSource& s, const AudioClipPtr& o) { s.PlayIntroThenLoop(o, o); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The record is emptied because plays of "aloop" from an earlier case would count against
        // this one.
        audio.ClearHistory();
        auto* src = Source();
        src->PlayIntroThenLoop(Ramp("aintro", 8820, 100), Ramp("aloop", 4410, 100));
        rt.RunFrames(5);  // 0.1 s, half the intro
        c.act(*src, Ramp("other", 44100, 300));
        // These 0.6 s are far more than the 0.1 s left of the intro, so a loop still waiting would
        // have started and be in the record.
        rt.RunFrames(30);
        EXPECT_TRUE(audio.PlaysOf("aloop").empty());
    }
}

TEST_F(AudioSourceTest, ACancelledLoopLetsTheIntroEndAndNothingFollows) {
    auto* src = Source();
    src->PlayIntroThenLoop(Ramp("bintro", 8820, 100), Ramp("bloop", 4410, 100));
    rt.RunFrames(3);
    src->CancelPendingLoop();
    EXPECT_EQ(src->currentClip()->name(), "bintro");
    // The intro lasts 0.2 s and 0.06 s of it has played, so another 0.4 s lets it run out by
    // itself.
    rt.RunFrames(20);
    EXPECT_FALSE(src->isPlaying());
    EXPECT_TRUE(audio.PlaysOf("bloop").empty());
    ASSERT_EQ(audio.PlaysOf("bintro").size(), 1u);
    EXPECT_TRUE(audio.PlaysOf("bintro")[0].ended);
}

TEST_F(AudioSourceTest, ADeactivatedDisabledOrDestroyedSourceStops) {
    struct Case {
        const char* what;
        void (*act)(AudioSource&);
    };
    const Case cases[] = {
        {"object deactivated", [](AudioSource& s) { s.gameObject()->SetActive(false); }},
        {"component disabled", [](AudioSource& s) { s.SetEnabled(false); }},
        {"object destroyed", [](AudioSource& s) { Destroy(s.gameObject()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        audio.ClearHistory();
        auto* src = Source();
        src->SetClip(Ramp("jetpack", 4410, 100));
        // The clip lasts 0.1 s and the case runs for 0.12 s; looping leaves the action below as
        // the only thing that should stop it.
        src->SetLoop(true);
        src->Play();
        rt.RunFrames(3);
        c.act(*src);
        rt.RunFrames(3);
        // From here on only the record is read, since in the last case src points at a component
        // whose object was destroyed.
        const auto plays = audio.PlaysOf("jetpack");
        ASSERT_EQ(plays.size(), 1u);
        EXPECT_GE(plays[0].stop, 0) << "stopped";
        EXPECT_NEAR(plays[0].stop - plays[0].start, 0.06, 1e-6) << "stopped in the frame it went away";
    }
}

TEST_F(AudioSourceTest, PauseAndUnpauseKeepThePlace) {
    auto* src = Source();
    // Three seconds outlast the 0.6 s run here, so the clip's end cannot interfere with the
    // position.
    src->SetClip(Ramp("hum", 44100 * 3, 100));
    src->Play();
    rt.RunFrames(10);
    src->Pause();
    EXPECT_FALSE(src->isPlaying());
    EXPECT_TRUE(src->isPaused());
    const double at = src->time();
    rt.RunFrames(10);
    EXPECT_DOUBLE_EQ(src->time(), at);
    src->UnPause();
    rt.RunFrames(10);
    EXPECT_NEAR(src->time(), at + 0.2, 1e-6);
}

TEST_F(AudioSourceTest, FadeOnTheAudioSideStopsAtTheEnd) {
    auto* src = Source();
    src->SetClip(Ramp("theme", 44100, 100));
    src->SetLoop(true);
    src->SetVolume(0.5f);
    src->Play();
    // Halfway, after 25 frames or 0.5 s, the volume has gone from 0.5 to 0.25. After 51 frames,
    // 1.02 s, the fade is over, and as the clip loops, only stopAtEnd can have stopped it.
    src->FadeTo(0.f, 1.0, /*stopAtEnd=*/true);
    rt.RunFrames(25);
    EXPECT_NEAR(src->mixedVolume(), 0.25f, 0.01f);
    rt.RunFrames(26);
    EXPECT_FALSE(src->isPlaying());
}

// Uses no fixture because the audio system has to go away while the runtime and the source live
// on. The inner scope ends the first system's life.
TEST(AudioSourceAlone, WithoutAnAudioSystemASourceKeepsItsSettingsAndIsSilent) {
    Runtime rt{RuntimeConfig{0.02}};
    AudioSource* src = nullptr;
    {
        AudioSystem audio{AudioOutput::Silent, 4};
        src = GameObject::Create("Music")->AddComponent<AudioSource>();
        src->SetClip(Ramp("hum", 1000, 1));
        src->SetLoop(true);
        src->Play();
        EXPECT_TRUE(src->isPlaying());
    }
    EXPECT_FALSE(src->isPlaying()) << "its system is gone";
    src->SetVolume(0.3f);
    // With no system present, Play and Stop must be harmless and leave the volume as set.
    src->Play();
    src->Stop();
    EXPECT_FLOAT_EQ(src->volume(), 0.3f);
    // A new system: the source plays on it.
    AudioSystem again{AudioOutput::Silent, 4};
    src->Play();
    EXPECT_TRUE(src->isPlaying());
    // This system is not attached to the runtime, so it is advanced by hand.
    again.Update(0.01);
    EXPECT_EQ(again.PlaysOf("hum").size(), 1u);
}

TEST_F(AudioSourceTest, RunningOutOfVoicesIsWarnedAndSilent) {
    LogCapture log(true);
    std::vector<AudioSource*> sources;
    // Makes as many sources as the mixer counts voices, and the last one must already go without:
    // sources cannot take up every voice. No frame runs in between, so no clip ends and frees one.
    for (int i = 0; i < audio.mixer().voiceCount(); ++i) {
        sources.push_back(Source("S" + std::to_string(i)));
        sources.back()->SetClip(Ramp("hum", 1000, 1));
        sources.back()->Play();
    }
    EXPECT_FALSE(sources.back()->isPlaying());
    EXPECT_EQ(log.Count(LogLevel::Warning, "every mixer voice is taken"), 1);
}

}  // namespace

namespace {

// The game turns the record off: a long headless run on the silent backend
// keeps nothing of what played, however many sounds it plays.
TEST_F(AudioSourceTest, WithRecordingOffNothingOfWhatPlayedIsKept) {
    audio.SetRecording(false);
    auto* src = Source();
    src->SetClip(Ramp("blip", 44100, 5));
    for (int i = 0; i < 50; ++i) {
        src->Play();
        rt.RunFrames(2);
        src->Stop();
        rt.RunFrame();
    }
    EXPECT_TRUE(audio.history().empty());
    audio.SetRecording(true);
    src->Play();
    // The 50 earlier plays must not turn up now: the count is 1, not 51.
    rt.RunFrame();
    EXPECT_EQ(audio.PlaysOf("blip").size(), 1u) << "recording on again records again";
}

}  // namespace
