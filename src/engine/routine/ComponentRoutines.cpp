// The routine members of Component, declared with the component API in
// object/Component.hpp and served by the routine scheduler.

#include "engine/object/Component.hpp"
#include "engine/routine/RoutineScheduler.hpp"

namespace engine {

RoutineHandle Component::StartCoroutine(Routine r) { return RoutineScheduler::Get().StartOwned(*this, std::move(r)); }

void Component::StopCoroutine(const RoutineHandle& h) {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->StopOwned(*this, h);
}

void Component::StopAllCoroutines() {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->StopOwnedBy(*this);
}

}  // namespace engine
