#pragma once
// The one place through which the game makes sound: the music channel (one
// theme at a time, a looping clip or an intro followed by its loop), one-shot
// and looping effects, the music and effect volumes, pause and resume of all
// audio. A singleton component on the application object that lives for the
// whole run.
//
// The audio layer behind it is not built yet: until it is, every operation
// here is silent and keeps nothing, so the game runs without sound. Clips are
// named by their resource path ("Sounds/Level/level2intro"); a looping effect
// is handed out as the pooled EffectSoundSource that plays it.

#include <optional>
#include <string>

#include "core/frame/Singleton.hpp"

class EffectSoundSource;

class SoundManager : public Singleton<SoundManager> {
public:
    // ---- Effects ------------------------------------------------------------------
    /// A one-shot effect at the effect volume × `volumeScale`.
    virtual void PlayAndDestroy(const std::string& clip, float volumeScale = 1.f);
    /// Starts a looping effect on a pooled source and answers it (none when
    /// no source could be had); the caller keeps it to stop it.
    virtual EffectSoundSource* PlayAndLoop(const std::string& clip, float volumeScale);
    /// Stops a looping effect and returns its source to the pool; none is ignored.
    virtual void StopSound(EffectSoundSource* soundSource);
    virtual void SetSFXVolume(float sFXVolume);

    // ---- Music --------------------------------------------------------------------
    /// Loops one clip as the theme; an empty name does nothing.
    virtual void PlayMusicTheme(const std::string& loop);
    /// Plays `intro` once, then loops `loop`; nothing if either is empty.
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

    // ---- All audio ----------------------------------------------------------------
    virtual void PauseAll();
    virtual void UnpauseAll();
    /// Stops the manager's staged routines (a pending intro-to-loop switch, a fade).
    virtual void StopAllRoutines();

    static void Register();

protected:
    void SingletonAwake() override;
};
