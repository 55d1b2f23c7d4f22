#pragma once
// A pooled effect source: plays one clip, once or looping, and goes back to
// its pool when stopped. Handed out by SoundManager::PlayAndLoop.

#include <string>

#include "engine/object/Component.hpp"

class EffectSoundSource : public engine::Component {
public:
    /// Stops the sound and returns the source to its pool.
    virtual void StopSound() {}
};
