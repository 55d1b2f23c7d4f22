/*
 * Checks the sound manager's music channel and how it treats pooled effects. Themes start, fade
 * and give way to one another on a single channel. The tests move game time on with Run and
 * compare the channel and the play records with times worked out from the clip lengths. Recurring
 * concerns are work left pending, such as an intro's switch to its loop or a volume tween, and the
 * name that CurrentMusicThemeClip reports meanwhile. In the records a negative stop time means the
 * clip is still playing.
 */
#include <gtest/gtest.h>

#include "AudioFixture.hpp"
#include "audio/EffectSoundSource.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/LevelScript.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"
#include "engine/log/Log.hpp"

namespace {

using SoundManagerTest = AudioFixture;

TEST_F(SoundManagerTest, AnIntroIsFollowedByItsLoopAndTheCurrentClipSaysWhich) {
    sm->PlayMusicTheme("Sounds/Level/aintro", "Sounds/Level/aloop");
    EXPECT_EQ(sm->CurrentMusicThemeClip(), "aintro");
    EXPECT_FLOAT_EQ(sm->themeMusicVolume, GameSettings::MusicVolume());
    // The intro lasts 0.5 s: at 0.4 s it is still the current clip, at 0.6 s the loop has taken
    // over.
    Run(0.4);
    EXPECT_EQ(sm->CurrentMusicThemeClip(), "aintro");
    Run(0.2);
    EXPECT_EQ(sm->CurrentMusicThemeClip(), "aloop");
    Run(2.0);
    const auto intro = Plays("aintro"), loop = Plays("aloop");
    ASSERT_EQ(intro.size(), 1u);
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_NEAR(intro[0].stop - intro[0].start, 0.5, 1e-6);
    // Compared exactly, not to within a frame: the loop must start at the very time the intro
    // ends, even if that lies between two frames.
    EXPECT_DOUBLE_EQ(loop[0].start, intro[0].stop) << "no gap, no overlap";
    EXPECT_LT(loop[0].stop, 0) << "still looping";
    EXPECT_FLOAT_EQ(loop[0].volume, GameSettings::MusicVolume());
}

TEST_F(SoundManagerTest, ALoopingThemeStartsAtOnceWithoutAnIntro) {
    sm->PlayMusicTheme("Sounds/Level/boss");
    // Longer than the 1 s clip, so a single record with no stop time shows that it loops.
    Run(1.5);
    ASSERT_EQ(Plays("boss").size(), 1u);
    EXPECT_LT(Plays("boss")[0].stop, 0);
    EXPECT_EQ(sm->CurrentMusicThemeClip(), "boss");
}

// A theme faded out from volume 0.5 is silent after 2 s of game time, and
// the channel gets the settings' music volume back.
TEST_F(SoundManagerTest, AFadeOutFromHalfVolumeIsSilentAfterTwoSeconds) {
    sm->PlayMusicTheme("Sounds/Level/boss");
    sm->SetMusicVolume(0.5f, false);
    Run(0.1);
    sm->FadeOutMusicTheme("");
    Run(1.0);
    // The fade lowers the volume by 0.25 a second, so 0.5 is down to 0.25 after 1 s. One frame is
    // a step of 0.005, and the tolerance allows just over two.
    EXPECT_NEAR(Channel().volume(), 0.25f, 0.011f);
    EXPECT_EQ(sm->CurrentMusicThemeClip(), "boss") << "still playing while it fades";
    // Reaches 2.04 s, two frames past the end of the fade.
    Run(1.04);
    EXPECT_FALSE(Channel().isPlaying());
    EXPECT_EQ(sm->CurrentMusicThemeClip(), std::nullopt) << "faded to silence";
    EXPECT_FLOAT_EQ(Channel().volume(), GameSettings::MusicVolume());
    const auto boss = Plays("boss");
    ASSERT_EQ(boss.size(), 1u);
    EXPECT_NEAR(boss[0].stop, 0.1 + 2.0, 0.021);
}

TEST_F(SoundManagerTest, AFadeToTheNextThemeStartsItAndNamesItFromTheStart) {
    sm->PlayMusicTheme("Sounds/Level/boss");
    Run(0.1);
    sm->FadeOutMusicTheme("Sounds/Level/bintro");
    EXPECT_EQ(sm->CurrentMusicThemeClip(), "bintro") << "a save during the fade keeps the next theme";
    // At 0.25 a second a fade from the settings' volume takes four times that volume in seconds;
    // the extra 0.1 s lets the next theme begin.
    Run(GameSettings::MusicVolume() * 4 + 0.1);
    ASSERT_EQ(Plays("bintro").size(), 1u);
    // The intro lasts 0.3 s, so it has ended by now. Its loop was not passed in and has to be
    // found from the name bintro.
    Run(0.4);
    ASSERT_EQ(Plays("bloop").size(), 1u) << "its loop by the naming rule";
    EXPECT_DOUBLE_EQ(Plays("bloop")[0].start, Plays("bintro")[0].stop);
}

// Anything that replaces or stops the theme during an intro cancels the
// switch to that intro's loop: an old loop never plays over a new theme.
TEST_F(SoundManagerTest, ReplacingOrStoppingTheThemeDuringItsIntroCancelsItsLoop) {
    struct Case {
        const char* what;
        void (*act)(SoundManager&);
        const char* heard;  // the clip that must play afterwards, if any
    };
    const Case cases[] = {
        {"a new intro and loop", [](SoundManager& s) { s.PlayMusicTheme("Sounds/Level/bintro", "Sounds/Level/bloop"); },
         "bloop"},
        {"a looping theme", [](SoundManager& s) { s.PlayMusicTheme("Sounds/Level/boss"); }, "boss"},
        {"a stop", [](SoundManager& s) { s.StopMusicTheme(); }, nullptr},
        {"a fade to silence", [](SoundManager& s) { s.FadeOutMusicTheme(""); }, nullptr},
        {"a fade to another theme", [](SoundManager& s) { s.FadeOutMusicTheme("Sounds/Level/bintro"); }, "bloop"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a stopped channel and an empty history, so plays of the case
        // before are not counted.
        sm->StopMusicTheme();
        audio.ClearHistory();
        sm->PlayMusicTheme("Sounds/Level/aintro", "Sounds/Level/aloop");
        // Acts at 0.2 s, inside the 0.5 s intro, while the switch to aloop is still pending. The 3
        // s run afterwards goes well past the moment at which that switch would have come.
        Run(0.2);
        c.act(*sm);
        Run(3.0);
        EXPECT_TRUE(Plays("aloop").empty());
        if (c.heard) {
            EXPECT_EQ(Plays(c.heard).size(), 1u);
        }
    }
}

TEST_F(SoundManagerTest, ThePickupSilencesTheMusicForTwoSecondsAndBringsItBackByFour) {
    sm->PlayMusicTheme("Sounds/Level/boss");
    sm->SetMusicVolume(0.8f, false);
    Run(0.1);
    sm->SetMusicVolume(0.f, true);
    // The music stays silent for 2 s and then rises for 2 s: still 0 at 1.9 s, between the two
    // levels at 2.9 s and done at 4.1 s. Though 1 is passed, the rise ends at 0.8, the volume set
    // before the music was silenced.
    sm->FadeInMusicVolume(1.f, 2.f, 2.f);
    Run(1.9);
    EXPECT_FLOAT_EQ(Channel().volume(), 0.f);
    Run(1.0);
    EXPECT_GT(Channel().volume(), 0.f);
    EXPECT_LT(Channel().volume(), 0.8f);
    Run(1.2);
    EXPECT_FLOAT_EQ(Channel().volume(), 0.8f);
    EXPECT_FLOAT_EQ(sm->themeMusicVolume, 0.8f);
}

// A portal during a pickup's fade-in: the fade-out wins, the tween does not
// lift the volume again, and the theme ends silent.
TEST_F(SoundManagerTest, AFadeOutKillsARunningFadeIn) {
    sm->PlayMusicTheme("Sounds/Level/boss");
    sm->SetMusicVolume(0.5f, false);
    sm->SetMusicVolume(0.f, true);
    sm->FadeInMusicVolume(1.f, 2.f, 0.f);
    // Stops halfway through the 2 s rise, so the tween is still running when the fade-out begins.
    Run(1.0);
    sm->FadeOutMusicTheme("");
    // The volume is at most 0.5 here, which takes no more than 2 s to fade, so 3 s is enough for
    // the channel to stop.
    Run(3.0);
    EXPECT_FALSE(Channel().isPlaying());
    EXPECT_EQ(sm->CurrentMusicThemeClip(), std::nullopt);
    EXPECT_FLOAT_EQ(sm->themeMusicVolume, 0.5f) << "the killed tween never completed";
}

TEST_F(SoundManagerTest, StopAllSfxPausesTheMusicAndUnpauseAllBringsItBack) {
    sm->PlayMusicTheme("Sounds/Level/boss");
    EffectSoundSource* fx = sm->PlayAndLoop("Sounds/SFX/hum", 1.f);
    ASSERT_NE(fx, nullptr);
    Run(0.2);
    sm->StopAllSFX();
    EXPECT_TRUE(Channel().isPaused()) << "paused, not stopped";
    EXPECT_FALSE(fx->gameObject()->activeSelf()) << "the effect went back to the pool";
    Run(0.2);
    sm->UnpauseAll();
    EXPECT_TRUE(Channel().isPlaying());
    // A restart would have added a second record; resuming keeps the first.
    EXPECT_EQ(Plays("boss").size(), 1u) << "resumed, not restarted";
}

// PauseAll reaches every pooled source, the ones the pool grew too.
TEST_F(SoundManagerTest, PauseAllHoldsTheMusicAndEveryPooledLoopAndUnpauseResumesThem) {
    sm->PlayMusicTheme("Sounds/Level/boss");
    std::vector<EffectSoundSource*> loops;
    // Two more than the pool holds, which forces it to grow. The number is fixed before the loop
    // because the list lengthens while it runs.
    const std::size_t n = pool->GetList().size() + 2;
    for (std::size_t i = 0; i < n; ++i) loops.push_back(sm->PlayAndLoop("Sounds/SFX/hum", 1.f));
    ASSERT_GT(pool->GetList().size(), 8u) << "the pool grew";
    Run(0.1);
    sm->PauseAll();
    EXPECT_TRUE(Channel().isPaused());
    for (auto* fx : loops) EXPECT_TRUE(fx->audioSrc->isPaused());
    sm->UnpauseAll();
    EXPECT_TRUE(Channel().isPlaying());
    for (auto* fx : loops) EXPECT_TRUE(fx->audioSrc->isPlaying());
}

TEST_F(SoundManagerTest, CallsWithNoneOrMissingClipsDoNothingAndHoldNothing) {
    engine::LogCapture log(true);
    sm->PlayMusicTheme("");
    sm->PlayMusicTheme("Sounds/Level/nosuch");
    sm->PlayMusicTheme("Sounds/Level/aintro", "");
    // The intro exists and only the loop is missing, yet nothing may start: a theme is played with
    // both of its clips or not at all.
    sm->PlayMusicTheme("Sounds/Level/aintro", "Sounds/Level/nosuchloop");
    EXPECT_FALSE(Channel().isPlaying());
    EXPECT_EQ(sm->PlayAndLoop("", 1.f), nullptr);
    EXPECT_EQ(sm->PlayAndLoop("Sounds/SFX/nosuch", 1.f), nullptr);
    // Checked before any frame runs, so a source that was taken and given back later would be
    // caught.
    for (const auto& h : pool->GetList()) EXPECT_FALSE(h.Get()->activeSelf()) << "no source taken";
    // Null is accepted and ignored, so a caller may pass on the result of a PlayAndLoop that found
    // no clip.
    sm->StopSound(nullptr);
    sm->PlayAndDestroy("");
    Run(0.1);
    EXPECT_TRUE(audio.history().empty());
}

// After a level load the level's own theme plays, unless a theme plays or
// a fade leads to one.
TEST_F(SoundManagerTest, ALoadedLevelPlaysItsThemeWhenNoThemePlaysOrIsPending) {
    // The script sits in the scene Level3 and carries the theme; the manager gets from
    // currLevelName to that scene, so the two names must match.
    engine::Scene* level = rt.world().CreateScene("Level3");
    auto* script = engine::GameObject::Create("LevelScript", level)->AddComponent<LevelScript>();
    script->levelTheme = {"Sounds/Level/aintro", "Sounds/Level/aloop"};
    auto* lm = engine::GameObject::Create("LevelManager")->AddComponent<LevelManager>();
    struct Case {
        const char* what;
        void (*before)(SoundManager&);
        bool levelTheme;
    };
    // The last row is the subtle one: during a fade to silence CurrentMusicThemeClip still names
    // the old theme, and yet the level's theme must start, because nothing is to follow the fade.
    const Case cases[] = {
        {"nothing plays", [](SoundManager& s) { s.StopMusicTheme(); }, true},
        {"a theme plays", [](SoundManager& s) { s.PlayMusicTheme("Sounds/Level/boss"); }, false},
        {"a fade leads to a theme",
         [](SoundManager& s) {
             s.PlayMusicTheme("Sounds/Level/boss");
             s.FadeOutMusicTheme("Sounds/Level/bintro");
         },
         false},
        {"a fade to silence",
         [](SoundManager& s) {
             s.PlayMusicTheme("Sounds/Level/boss");
             s.FadeOutMusicTheme("");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sm->StopMusicTheme();
        audio.ClearHistory();
        c.before(*sm);
        Run(0.1);
        lm->currLevelName = "Level3";  // as the loader sets it before it raises the event
        LevelManager::OnLevelLoaded.Raise();
        Run(0.1);
        // The intro alone is counted, as 0.1 s is too short to reach the loop.
        EXPECT_EQ(Plays("aintro").size(), c.levelTheme ? 1u : 0u);
    }
}

TEST(SoundManagerAlone, WithoutAPoolLoopsAreNone) {
    engine::Runtime rt{engine::RuntimeConfig{0.02}};
    engine::AudioSystem audio{engine::AudioOutput::Silent, 4};
    // Removes any pool an earlier test left registered; this test does not use the fixture, which
    // would otherwise create one.
    PoolDictionary::Reset();
    auto* sm = engine::GameObject::Create("Application")->AddComponent<SoundManager>();
    EXPECT_EQ(sm->GetSoundSource(), nullptr);
    EXPECT_EQ(sm->PlayAndLoop("Sounds/SFX/anything", 1.f), nullptr);
}

// LoopNameOf works on the text alone and replaces an ending "intro" with "loop". In
// introcavesintro the first "intro" stays and only the last is changed. A name that merely
// contains the word, such as introduction, gives no loop, and neither does an empty one.
TEST_F(SoundManagerTest, TheLoopOfAThemeIsNamedByItsTrailingIntroOnly) {
    struct Case {
        const char* intro;
        std::optional<std::string> loop;
    };
    const Case cases[] = {
        {"Sounds/Level/cavesintro", "Sounds/Level/cavesloop"},
        {"Sounds/Level/introcavesintro", "Sounds/Level/introcavesloop"},
        {"intro", "loop"},
        {"Sounds/Level/boss", std::nullopt},
        {"Sounds/Level/introduction", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.intro);
        EXPECT_EQ(SoundManager::LoopNameOf(c.intro), c.loop);
    }
}

}  // namespace
