#pragma once
// A pooled effect source: an audio source handed out by the effect-sound
// pool to play one clip, looping (PlayAndLoop) or once (PlayAndDestroy), and
// taken back when stopped (StopSound deactivates its object, which is how
// the pool knows it is free).
//
// Each hand-out is a lease with its own number. A once-played clip's return
// to the pool is one routine of this source's own; StopSound and the next
// hand-out cancel it, so a routine that outlives its play never stops a
// source someone else now holds, and destroying one source leaves the
// other sources' routines alone.

#include <string>

#include "engine/audio/AudioClip.hpp"
#include "engine/object/Component.hpp"
#include "engine/routine/Routine.hpp"

namespace engine {
class AudioSource;
}

class EffectSoundSource : public engine::Component {
public:
    /// The audio source on the same object, taken at creation (added when
    /// the object has none).
    engine::AudioSource* audioSrc = nullptr;

    void Awake() override;
    void OnDestroy() override;

    /// Plays `clip` looping at `volumeScale` (the caller multiplies the
    /// effect volume in). A missing clip plays nothing.
    virtual void PlayAndLoop(const std::string& clip, float volumeScale);
    void PlayAndLoop(const engine::AudioClipPtr& clip, float volumeScale);
    /// Stops, forgets the clip, puts the volume back to 1 and returns the
    /// object to the pool. A source already free is left as it is.
    virtual void StopSound();
    /// Plays `clip` once at `volumeScale`, then returns to the pool (when it
    /// stops playing, which is the clip's length unless it is paused).
    void PlayAndDestroy(const engine::AudioClipPtr& clip, float volumeScale);

    /// Counts the hand-outs of this source; the pool starts a new lease each
    /// time it gives the object out.
    unsigned lease() const { return _lease; }
    void BeginLease();
    bool IsPlaying() const;

private:
    engine::AudioSource* Src();
    void CancelReturn();
    static engine::Routine ReturnWhenDone(EffectSoundSource* self, unsigned lease);

    engine::RoutineHandle _return;
    unsigned _lease = 0;
};
