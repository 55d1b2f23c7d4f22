/*
 * Plays one clip on a pooled audio source and gives the object back by deactivating it. A looping
 * play lasts until StopSound; a single play starts a routine that waits for the source to finish
 * and then calls StopSound itself. Each new play, stop or lease first cancels that routine, so at
 * most one return is pending.
 */
#include "audio/EffectSoundSource.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/audio/ClipStore.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/routine/RoutineScheduler.hpp"

namespace {
constexpr const char* kRoutineTag = "EffectSoundSource";
}

void EffectSoundSource::Awake() { Src(); }

// Finds or adds the audio source on first need, so the play methods do not rely on Awake having
// run.
engine::AudioSource* EffectSoundSource::Src() {
    if (!audioSrc) {
        audioSrc = GetComponent<engine::AudioSource>();
        if (!audioSrc) audioSrc = gameObject()->AddComponent<engine::AudioSource>();
    }
    return audioSrc;
}

void EffectSoundSource::BeginLease() {
    CancelReturn();
    ++_lease;
}

// A paused source counts as playing; otherwise pausing a single play would send it back to the
// pool.
bool EffectSoundSource::IsPlaying() const { return audioSrc && (audioSrc->isPlaying() || audioSrc->isPaused()); }

void EffectSoundSource::PlayAndLoop(const std::string& clip, float volumeScale) {
    // An empty path becomes a null clip, which sets the source up but starts nothing.
    PlayAndLoop(clip.empty() ? nullptr : engine::ClipStore::Load(clip), volumeScale);
}

void EffectSoundSource::PlayAndLoop(const engine::AudioClipPtr& clip, float volumeScale) {
    CancelReturn();
    engine::AudioSource* src = Src();
    src->SetClip(clip);
    src->SetLoop(true);
    src->SetVolume(volumeScale);
    if (clip) src->Play();
}

void EffectSoundSource::StopSound() {
    CancelReturn();
    engine::AudioSource* src = Src();
    src->Stop();
    src->SetLoop(false);
    src->SetClip(nullptr);
    src->SetVolume(1.f);
    // Back to the pool: a free pooled object is an inactive one.
    if (gameObject()->activeSelf()) gameObject()->SetActive(false);
}

void EffectSoundSource::PlayAndDestroy(const engine::AudioClipPtr& clip, float volumeScale) {
    CancelReturn();
    engine::AudioSource* src = Src();
    src->Stop();
    src->SetLoop(false);
    src->SetClip(clip);
    src->SetVolume(volumeScale);
    if (!clip) {
        // Without a clip there is nothing to wait for; the object is freed at once rather than
        // left active and unavailable.
        StopSound();
        return;
    }
    src->Play();
    // The routine runs on the shared scheduler and holds a raw pointer to this source, which is
    // why OnDestroy has to cancel it.
    _return = engine::RoutineScheduler::Get().Start(ReturnWhenDone(this, _lease), kRoutineTag);
}

engine::Routine EffectSoundSource::ReturnWhenDone(EffectSoundSource* self, unsigned lease) {
    co_await engine::WaitWhile([self] { return self->IsPlaying(); });
    // Still the same hand-out (StopSound and a new lease cancel this routine;
    // the check keeps that promise should a cancel ever be missed).
    if (self->_lease == lease) self->StopSound();
}

void EffectSoundSource::CancelReturn() {
    if (_return) _return.Stop();
    _return = {};
}

void EffectSoundSource::OnDestroy() { CancelReturn(); }
