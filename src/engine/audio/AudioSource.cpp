/*
 * Plays clips on a mixer voice that is acquired at the first play and kept until the source is
 * destroyed. Volume and loop are stored here as well as sent to the mixer, so StartPlay can apply
 * settings made before there was a voice. Other calls reach the mixer through Live, which answers
 * null once the audio system is gone or replaced.
 */
#include "engine/audio/AudioSource.hpp"

#include <algorithm>

#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/AudioSystem.hpp"

namespace engine {

AudioSystem* AudioSource::Live() const {
    AudioSystem* sys = AudioSystem::Current();
    // The id is compared too, because a voice number means nothing to another system.
    return sys && voice_ >= 0 && sys->id() == systemId_ ? sys : nullptr;
}

int AudioSource::Voice() {
    AudioSystem* sys = AudioSystem::Current();
    if (!sys) return -1;
    if (sys->id() != systemId_) voice_ = -1;  // the system it played on is gone
    systemId_ = sys->id();
    system_ = sys;
    if (voice_ < 0) {
        voice_ = sys->AcquireVoice();
    }
    return voice_;
}

void AudioSource::SetClip(AudioClipPtr clip) {
    // With intro_ set, even the same clip counts as a change, since what plays may be the intro.
    if (clip == clip_ && !intro_) return;
    Stop();
    clip_ = std::move(clip);
}

void AudioSource::SetLoop(bool loop) {
    loop_ = loop;
    // While intro_ is set the value is only stored, so the intro itself isn't made to loop.
    if (AudioSystem* sys = Live(); sys && !intro_) sys->mixer().SetLoop(voice_, loop);
}

void AudioSource::SetVolume(float volume) {
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (AudioSystem* sys = Live()) sys->mixer().SetVolume(voice_, volume_);
}

void AudioSource::StartPlay(const AudioClipPtr& first, const AudioClipPtr& next, bool firstLoops) {
    const int v = Voice();
    if (v < 0 || !first) return;
    // The mixer receives raw pointers, so the system must hold both clips before Play hands them
    // over.
    system_->Retain(first);
    system_->Retain(next);
    Mixer::PlayParams p;
    p.clip = first.get();
    p.loop = firstLoops;
    p.volume = volume_;
    p.next = next.get();
    p.nextLoops = loop_;
    p.ignoresPauseAll = ignoreListenerPause_;
    system_->mixer().Play(v, p);
}

void AudioSource::Play() {
    intro_.reset();
    StartPlay(clip_, nullptr, loop_);
}

void AudioSource::PlayIntroThenLoop(AudioClipPtr intro, AudioClipPtr loop) {
    if (!loop) {
        clip_ = std::move(intro);
        Play();
        return;
    }
    clip_ = std::move(loop);
    // This must precede StartPlay, which takes the second clip's loop setting from loop_.
    loop_ = true;
    if (!intro) {
        Play();
        return;
    }
    intro_ = std::move(intro);
    StartPlay(intro_, clip_, false);
}

void AudioSource::Stop() {
    intro_.reset();
    if (AudioSystem* sys = Live()) sys->mixer().Stop(voice_);
}

void AudioSource::CancelPendingLoop() {
    if (!intro_) return;
    AudioSystem* sys = Live();
    if (sys && sys->mixer().HasSwitchedToNext(voice_)) return;
    if (sys) sys->mixer().CancelNext(voice_);
    // What plays is the intro, and nothing after it.
    clip_ = intro_;
    intro_.reset();
    loop_ = false;
}

void AudioSource::Pause() {
    if (AudioSystem* sys = Live()) sys->mixer().Pause(voice_);
}

void AudioSource::UnPause() {
    if (AudioSystem* sys = Live()) sys->mixer().Resume(voice_);
}

void AudioSource::FadeTo(float volume, double seconds, bool stopAtEnd) {
    // The target is stored at once: after a fade to 0, volume() reads 0 during the glide, and a
    // new Play starts silent until the volume is set again.
    volume_ = std::clamp(volume, 0.f, 1.f);
    if (AudioSystem* sys = Live()) sys->mixer().Fade(voice_, volume_, seconds, stopAtEnd);
}

bool AudioSource::isPlaying() const {
    AudioSystem* sys = Live();
    return sys && sys->mixer().IsPlaying(voice_);
}

bool AudioSource::isPaused() const {
    AudioSystem* sys = Live();
    return sys && sys->mixer().IsPaused(voice_);
}

AudioClipPtr AudioSource::currentClip() const {
    AudioSystem* sys = Live();
    // intro_ stays set after the seam, so the mixer is asked whether the loop has taken over.
    if (intro_ && !(sys && sys->mixer().HasSwitchedToNext(voice_))) return intro_;
    return clip_;
}

float AudioSource::mixedVolume() const {
    AudioSystem* sys = Live();
    return sys ? sys->mixer().MixedVolume(voice_) : 0.f;
}

double AudioSource::time() const {
    AudioSystem* sys = Live();
    return sys ? FramesToSeconds(sys->mixer().Position(voice_)) : 0.0;
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::OnDestroy() {
    if (AudioSystem* sys = Live()) sys->mixer().ReleaseVoice(voice_);
    // With no voice, Live() answers null, so later calls can't reach the one given back.
    voice_ = -1;
}

}  // namespace engine
