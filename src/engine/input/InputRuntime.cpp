/*
 * Hooks input into the runtime; the callback reads frameCount when it runs, not at install time.
 */
#include "engine/input/InputRuntime.hpp"

#include <climits>

#include "engine/input/InputSystem.hpp"

namespace engine {

Runtime::HookId InstallInputSystem(Runtime& rt, InputSystem& sys) {
    Clock* clock = &rt.clock();
    return rt.AddHook(Phase::PollInput, INT_MIN, [clock, &sys] { sys.BeginFrame(clock->frameCount); });
}

}  // namespace engine
