/*
 * Advances game time once per frame and splits it into fixed steps. BeginFrame feeds an
 * accumulator; the caller then loops while TakeFixedStep answers true, wrapping each step in
 * BeginFixedStep and EndFixedStep. The Time functions read whichever clock SetCurrent installed,
 * or a fallback clock when there is none.
 */
#include "engine/time/Time.hpp"

#include <algorithm>

namespace engine {

namespace {
Clock* gCurrent = nullptr;
Clock& Fallback() {
    static Clock c;
    return c;
}
Clock& Cur() { return gCurrent ? *gCurrent : Fallback(); }
}  // namespace

Clock::Clock(double virtualFrameTime) : _virtualFrameTime(virtualFrameTime) {}

Clock* Clock::Current() { return gCurrent; }
// The pointer is not owned: reset it to null before the clock is destroyed.
void Clock::SetCurrent(Clock* c) { gCurrent = c; }

void Clock::BeginFrame() {
    double real;
    if (IsVirtual()) {
        real = _virtualFrameTime;
    } else {
        auto now = std::chrono::steady_clock::now();
        // The first real-time frame has no predecessor to measure from, so it lasts 0.
        real = _started ? std::chrono::duration<double>(now - _last).count() : 0.0;
        _last = now;
        _started = true;
    }
    // The cap applies before scaling: with a cap of 1/3 s and timeScale 2, a long stall still
    // advances time by 2/3 s.
    real = std::min(real, static_cast<double>(maximumDeltaTime));
    realFrameTime = real;
    unscaledDeltaTime = static_cast<float>(real);
    deltaTime = static_cast<float>(real * timeScale);
    unscaledTime += real;
    time += deltaTime;
    _accumulator += deltaTime;
    ++frameCount;
}

bool Clock::TakeFixedStep() {
    // A tiny tolerance keeps 0.02 s frames from skipping a step to rounding.
    if (fixedDeltaTime <= 0.f || _accumulator + 1e-9 < fixedDeltaTime) return false;
    _accumulator -= fixedDeltaTime;
    return true;
}

void Clock::BeginFixedStep() {
    inFixedTimeStep = true;
    fixedTime += fixedDeltaTime;
}
void Clock::EndFixedStep() { inFixedTimeStep = false; }
Clock::State Clock::SaveState() const {
    // Positional: the order must match the fields of State.
    return State{time, fixedTime, unscaledTime, levelLoadTime, _accumulator, frameCount, timeScale, deltaTime,
                 unscaledDeltaTime};
}

void Clock::RestoreState(const State& s) {
    time = s.time;
    fixedTime = s.fixedTime;
    unscaledTime = s.unscaledTime;
    levelLoadTime = s.levelLoadTime;
    _accumulator = s.accumulator;
    frameCount = s.frameCount;
    timeScale = s.timeScale;
    deltaTime = s.deltaTime;
    unscaledDeltaTime = s.unscaledDeltaTime;
}

void Clock::MarkLevelLoaded() { levelLoadTime = time; }

float Time::deltaTime() {
    Clock& c = Cur();
    return c.inFixedTimeStep ? c.fixedDeltaTime : c.deltaTime;
}
float Time::unscaledDeltaTime() { return Cur().unscaledDeltaTime; }
float Time::fixedDeltaTime() { return Cur().fixedDeltaTime; }
float Time::timeScale() { return Cur().timeScale; }
// Negative scales become 0, which stops scaled time and adds nothing to the accumulator.
void Time::SetTimeScale(float s) { Cur().timeScale = std::max(0.f, s); }
float Time::time() { return static_cast<float>(Cur().inFixedTimeStep ? Cur().fixedTime : Cur().time); }
float Time::unscaledTime() { return static_cast<float>(Cur().unscaledTime); }
float Time::realtimeSinceStartup() { return static_cast<float>(Cur().unscaledTime); }
// Subtracts in double before narrowing, which keeps precision in long sessions.
float Time::timeSinceLevelLoad() { return static_cast<float>(Cur().time - Cur().levelLoadTime); }
int Time::frameCount() { return static_cast<int>(Cur().frameCount); }
bool Time::inFixedTimeStep() { return Cur().inFixedTimeStep; }

}  // namespace engine
