#pragma once
// An audio source: a component that plays one clip at a time on its own
// mixer voice, the way a music channel or a looping effect needs.
//
//  - clip, loop and volume are the source's settings; Play starts the clip
//    from the beginning (restarting it when it plays), Stop stops it, Pause
//    and UnPause hold and continue it where it was.
//  - PlayIntroThenLoop plays `intro` once and then `loop` looping, with the
//    seam scheduled in the mixer, on the exact frame the intro ends. The
//    source's clip is `loop` from the call on; currentClip() answers the
//    intro until the audio side has switched, then the loop. Stop, Pause
//    and volume act on whichever of the two is playing.
//  - FadeTo glides the volume on the audio side (optionally stopping at the
//    end); a later SetVolume or Play overrides a fade.
//  - A deactivated (or disabled, or destroyed) source stops.
//
// Without an audio system (AudioSystem::Current() null) a source keeps its
// settings and plays nothing; isPlaying is then false.

#include "engine/audio/AudioClip.hpp"
#include "engine/object/Component.hpp"

namespace engine {

class AudioSystem;

class AudioSource : public Component {
public:
    const AudioClipPtr& clip() const { return clip_; }
    /// Changing the clip stops what plays (as assigning a clip does).
    void SetClip(AudioClipPtr clip);
    bool loop() const { return loop_; }
    void SetLoop(bool loop);
    float volume() const { return volume_; }
    /// Clamped to [0, 1]; glides over a few milliseconds on a playing source.
    void SetVolume(float volume);
    /// Keeps playing while the audio system's PauseAll holds.
    bool ignoreListenerPause() const { return ignoreListenerPause_; }
    void SetIgnoreListenerPause(bool ignore) { ignoreListenerPause_ = ignore; }

    void Play();
    void PlayIntroThenLoop(AudioClipPtr intro, AudioClipPtr loop);
    void Stop();
    /// While an intro plays: its loop will not follow; the source stops when
    /// the intro ends. Nothing otherwise.
    void CancelPendingLoop();
    void Pause();
    void UnPause();
    void FadeTo(float volume, double seconds, bool stopAtEnd = false);

    /// Playing and not paused (PauseAll does not change this).
    bool isPlaying() const;
    bool isPaused() const;
    /// What the voice is playing: the intro before its seam, else clip().
    AudioClipPtr currentClip() const;
    /// The volume as last mixed (glides and fades included).
    float mixedVolume() const;
    /// Seconds played of the current clip.
    double time() const;

    void OnDisable() override;
    void OnDestroy() override;

private:
    int Voice();
    AudioSystem* Live() const;  // the system the voice belongs to, while it lives
    void StartPlay(const AudioClipPtr& first, const AudioClipPtr& next, bool firstLoops);

    AudioClipPtr clip_;
    AudioClipPtr intro_;  // while an intro plays before clip_
    bool loop_ = false;
    float volume_ = 1.f;
    bool ignoreListenerPause_ = false;
    AudioSystem* system_ = nullptr;
    int voice_ = -1;
    unsigned long long systemId_ = 0;
};

}  // namespace engine
