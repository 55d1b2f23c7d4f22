#pragma once
// Wiring of the input system into the frame loop: its BeginFrame runs as the
// first hook of the PollInput phase (step 1 of the frame), numbered with the
// runtime clock's frame counter, so that input script frames are the frames
// Time::frameCount() reports.

#include "engine/runtime/Runtime.hpp"

namespace engine {

class InputSystem;

/// `sys` must outlive the hook (remove it with rt.RemoveHook).
Runtime::HookId InstallInputSystem(Runtime& rt, InputSystem& sys);

}  // namespace engine
