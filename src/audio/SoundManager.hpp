#pragma once
// The one place through which the game makes sound: the music channel (one
// theme at a time, a looping clip or an intro followed by its loop), one-shot
// and looping effects, the music and effect volumes, pause and resume of all
// audio. A singleton component on the application object that lives for the
// whole run.
//
// Clips are named by their resource path ("Sounds/Level/level2intro",
// "Sounds/SFX/jump"); a clip is known by its path's base name ("level2intro"),
// which is what CurrentMusicThemeClip answers and the save record keeps.
//
// Music: the channel is the audio source on the manager's object. An intro
// hands over to its loop on the audio side, on the frame the intro ends (the
// mixer schedules the seam; no frame timer is involved), so anything that
// stops or replaces the theme also cancels the pending switch. A fade-out
// lowers the volume by 0.25 a second of game time and then starts the next
// theme, if any.
//
// Effects: one-shots go through AudioCenter's low-latency path (the clip's
// name looked up in androidClipsDictionary); looping effects play on sources
// of the effect-sound pool (PoolDictionary SOUND_MANAGER), which the caller
// keeps and gives back with StopSound.
//
// Readings of the rules this follows (one line each):
//  - the intro follows the channel's stop, pause and volume (it plays on it);
//  - PauseAll does not pause one-shots: the menu's sounds stay audible;
//  - PauseAll, UnpauseAll and StopAllSFX act on the pool as it is now,
//    grown sources included;
//  - looping effects started by area triggers stop on a level change and on
//    the main menu's load, whether or not their trigger still exists;
//  - after any level load, the level's own theme plays when no theme plays
//    or is pending;
//  - CurrentMusicThemeClip is none once the channel is stopped or faded to
//    silence, and the next theme's first clip from the moment a fade to it
//    starts.
//
// Suspend: while the application is in the background (OnApplicationPause
// true) or its window has lost the focus, every sound is held at the mixer,
// one-shots and the pause menu's own sounds too; coming back resumes each
// where it was, and what the game itself had paused stays paused.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame/Singleton.hpp"
#include "engine/audio/AudioClip.hpp"
#include "engine/object/Connection.hpp"
#include "engine/routine/Routine.hpp"

class EffectSoundSource;
namespace engine {
class AudioSource;
}

class SoundManager : public Singleton<SoundManager> {
public:
    /// The music volume the channel plays at (0..1).
    float themeMusicVolume = 1.f;
    /// The effect volume; every effect plays at sfxVolume × its own scale.
    float sfxVolume = 1.f;
    /// The music channel: the audio source on the manager's own object.
    engine::Handle<engine::AudioSource> musicThemeSource;
    /// The audio sources of the effect-sound pool at the first frame.
    std::vector<engine::Handle<engine::AudioSource>> audioSources;
    /// The one-shot path's id of each effect clip, by clip name.
    std::map<std::string, int> androidClipsDictionary;

    // ---- Effects ------------------------------------------------------------------
    /// A one-shot effect at the effect volume × `volumeScale`. A clip the
    /// one-shot path does not know plays nothing (warned once per name).
    virtual void PlayAndDestroy(const std::string& clip, float volumeScale = 1.f);
    /// Starts a looping effect on a pooled source and answers it (none when
    /// the clip is none or missing, or no source could be had); the caller
    /// keeps it to stop it.
    virtual EffectSoundSource* PlayAndLoop(const std::string& clip, float volumeScale);
    /// Stops a looping effect and returns its source to the pool; none is ignored.
    virtual void StopSound(EffectSoundSource* soundSource);
    /// Loads a looping effect's clip and hands it to the audio system now
    /// (a component's start-up), so its first play in a level allocates
    /// nothing. An empty or missing name does nothing.
    static void Preload(const std::string& clip);
    virtual void SetSFXVolume(float sFXVolume);
    /// A source of the effect-sound pool, or none when there is no pool.
    EffectSoundSource* GetSoundSource();

    // ---- Music --------------------------------------------------------------------
    /// Loops one clip as the theme; an empty or missing name does nothing.
    virtual void PlayMusicTheme(const std::string& loop);
    /// Plays `intro` once, then loops `loop`; nothing if either is empty or missing.
    virtual void PlayMusicTheme(const std::string& intro, const std::string& loop);
    virtual void StopMusicTheme();
    /// Fades the theme out over up to 4 s, then starts `nextMusic` (an intro
    /// clip whose loop follows the naming rule), or silence when empty.
    virtual void FadeOutMusicTheme(const std::string& nextMusic);
    /// The channel's volume now; unless `temp`, also the theme volume.
    virtual void SetMusicVolume(float volume, bool temp);
    /// Tweens the channel to `endVal` × the theme volume over `duration`
    /// seconds after `delay` seconds.
    virtual void FadeInMusicVolume(float endVal, float duration, float delay);
    /// The name of the clip the music channel plays as the theme, or none.
    virtual std::optional<std::string> CurrentMusicThemeClip() const;
    /// True when (intro, loop) is the theme playing or about to play: a
    /// music trigger entered again does not restart it.
    bool IsCurrentTheme(const std::string& intro, const std::string& loop) const;

    /// True while a theme plays (not fading to silence) or a fade leads to one.
    bool IsThemePlayingOrPending() const;
    /// After a level load: the level's own theme when no theme plays or is
    /// pending (a portal that fades to silence, a load that played nothing).
    void PlayLevelThemeIfSilent();

    // ---- All audio ----------------------------------------------------------------
    virtual void PauseAll();
    virtual void UnpauseAll();
    /// Pauses the music and stops every pooled effect.
    void StopAllSFX();
    /// Stops the manager's staged routines (a fade in progress).
    virtual void StopAllRoutines();

    // ---- Area loops -----------------------------------------------------------------
    /// A looping effect started by an area trigger: stopped on the next level
    /// change or main-menu load.
    void AddAreaLoop(EffectSoundSource* source);
    void StopAreaLoops();

    /// Loads every file of the one-shot path's sound folder into it and
    /// fills androidClipsDictionary (done at the first frame).
    void LoadAndroidSoundFiles();

    /// The name a theme's intro names its loop by: the trailing "intro"
    /// replaced by "loop" ("Sounds/Level/cavesintro" -> ".../cavesloop");
    /// none when the name does not end in "intro".
    static std::optional<std::string> LoopNameOf(const std::string& intro);
    /// True when a clip exists at `path` (nothing is loaded or logged).
    virtual bool ClipExists(const std::string& path) const;

    static void Register();

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationFocus(bool focused) override;
    /// True while suspend or a lost focus holds every sound.
    bool Suspended() const { return _suspended || _unfocused; }

protected:
    void SingletonAwake() override;

private:
    engine::AudioSource* Channel();
    void ApplySuspend();
    bool _suspended = false;
    bool _unfocused = false;
    void StartTheme(const engine::AudioClipPtr& intro, const engine::AudioClipPtr& loop);
    void CancelFade();
    void KillVolumeTweens();
    static engine::Routine FadeOut(SoundManager* self, std::string nextIntro, std::string nextLoop);
    template <class F>
    void ForEachPooledSource(F&& f);

    struct Theme {
        std::string intro, loop;  // resource paths as asked for
        /// Copied into the strings' own room (kept, not made anew).
        void Set(std::string_view i, std::string_view l) {
            intro.assign(i);
            loop.assign(l);
        }
        void Reserve() {
            intro.reserve(64);
            loop.reserve(64);
        }
    };
    Theme _theme;                    // what the channel was last asked to play
    std::optional<Theme> _fadingTo;  // the theme a running fade-out leads to
    bool _fadingToSilence = false;
    engine::RoutineHandle _fade;
    struct AreaLoop {
        engine::Handle<EffectSoundSource> source;
        unsigned lease;
    };
    std::vector<AreaLoop> _areaLoops;
    std::vector<std::string> _warnedClips;
    engine::Connection _onWillChangeLevel;
    engine::Connection _onLevelLoaded;
};
