// The routine members of Component, declared with the component API in
// object/Component.hpp and served by the routine scheduler.

#include <string>

#include "engine/log/Log.hpp"
#include "engine/object/Component.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/runtime/Runtime.hpp"

namespace engine {

RoutineHandle Component::StartCoroutine(Routine r) {
    if (!Runtime::Current()) {
        Log::Error(std::string("Routine not started on ") + TypeName() + ": no Runtime is running");
        return {};
    }
    return RoutineScheduler::Get().StartOwned(*this, std::move(r));
}

void Component::StopCoroutine(const RoutineHandle& h) {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->StopOwned(*this, h);
}

void Component::StopAllCoroutines() {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->StopOwnedBy(*this);
}

}  // namespace engine
