/*
 * Waits out the particle system's duration, read once in Start, in a routine that then destroys
 * the object.
 */
#include "audio/AutoDestroyParticle.hpp"

#include "core/log/HobLog.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/scene/Reflect.hpp"

namespace {
const Hob::LogSystem::HobLog<AutoDestroyParticle> Log{};
}

void AutoDestroyParticle::Register() {
    engine::ComponentRegistry::Get().Register<AutoDestroyParticle>("AutoDestroyParticle");
}

void AutoDestroyParticle::Start() {
    auto* ps = GetComponent<engine::ParticleSystem>();
    if (!ps) Log.Warning("\"{0}\" has no particle system; it is removed at once", gameObject()->Path());
    // Without a particle system the wait is 0 seconds, so the object still leaves by the same
    // routine.
    StartCoroutine(WaitAndDestroy(this, ps ? ps->duration() : 0.f));
}

engine::Routine AutoDestroyParticle::WaitAndDestroy(AutoDestroyParticle* self, float seconds) {
    co_await engine::WaitForSeconds{seconds};
    // The whole object goes, not just this component.
    engine::Destroy(self->gameObject());
}
