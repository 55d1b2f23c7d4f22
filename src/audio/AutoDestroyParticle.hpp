#pragma once
// Removes a particle effect's object once the effect has run: at its first
// frame it waits the duration of the object's particle system (seconds of
// game time) and destroys the object.

#include "engine/object/Component.hpp"
#include "engine/routine/Routine.hpp"

class AutoDestroyParticle : public engine::Component {
public:
    void Start() override;
    static void Register();

private:
    static engine::Routine WaitAndDestroy(AutoDestroyParticle* self, float seconds);
};
