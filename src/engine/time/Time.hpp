#pragma once
// The frame and fixed-step clock.
//
// `Clock` is advanced by the frame loop; `Time` is the read-only view the
// game uses. Inside a fixed step, deltaTime() answers the fixed step, as a
// component's fixed-step handler expects.
//
// Headless runs use a virtual clock: every frame lasts exactly the configured
// frame time, so a run with the same input is the same run frame for frame.

#include <chrono>
#include <cstdint>

namespace engine {

class Clock {
public:
    static constexpr float kDefaultFixedStep = 0.02f;
    static constexpr float kMaxDeltaTime = 1.f / 3.f;  ///< cap of one frame's scaled time

    /// `virtualFrameTime` > 0: a virtual clock with that frame time.
    /// 0: real time from the steady clock.
    explicit Clock(double virtualFrameTime = 1.0 / 60.0);

    /// Starts a frame: measures (or fakes) the frame's real duration and
    /// derives the scaled one. Adds the scaled time to the fixed-step
    /// accumulator.
    void BeginFrame();
    /// True while another fixed step is due; consumes it from the accumulator.
    bool TakeFixedStep();
    void BeginFixedStep();
    void EndFixedStep();
    void MarkLevelLoaded();  ///< restarts timeSinceLevelLoad

    bool IsVirtual() const { return _virtualFrameTime > 0.0; }
    void SetVirtualFrameTime(double t) { _virtualFrameTime = t; }
    double VirtualFrameTime() const { return _virtualFrameTime; }

    /// Everything a frame's timing depends on, so that a replay can go on
    /// from the very clock a recorded run had at some moment.
    struct State {
        double time = 0.0, fixedTime = 0.0, unscaledTime = 0.0, levelLoadTime = 0.0, accumulator = 0.0;
        int64_t frameCount = 0;
        float timeScale = 1.f, deltaTime = 0.f, unscaledDeltaTime = 0.f;
    };
    State SaveState() const;
    void RestoreState(const State& s);

    float timeScale = 1.f;
    float fixedDeltaTime = kDefaultFixedStep;
    float maximumDeltaTime = kMaxDeltaTime;

    // Read through Time.
    float deltaTime = 0.f;          ///< scaled frame time (capped)
    float unscaledDeltaTime = 0.f;  ///< real frame time (capped)
    double time = 0.0;              ///< scaled time since start
    double fixedTime = 0.0;         ///< scaled time at the current fixed step
    double unscaledTime = 0.0;      ///< real time since start (sum of frame times)
    double levelLoadTime = 0.0;     ///< `time` at the last level load
    /// This frame's real duration as the frame used it (capped, unscaled),
    /// in full precision: what a replay feeds back as its virtual frame time.
    double realFrameTime = 0.0;
    int64_t frameCount = 0;
    bool inFixedTimeStep = false;

    static Clock* Current();
    static void SetCurrent(Clock* c);

private:
    double _virtualFrameTime;
    double _accumulator = 0.0;
    std::chrono::steady_clock::time_point _last{};
    bool _started = false;
};

/// The game's view of the current clock (the running engine's).
struct Time {
    static float deltaTime();  ///< the step being run: the frame's, or the fixed step's inside one
    static float unscaledDeltaTime();
    static float fixedDeltaTime();
    static float timeScale();
    static void SetTimeScale(float s);
    static float time();
    static float unscaledTime();
    static float realtimeSinceStartup();
    static float timeSinceLevelLoad();
    static int frameCount();
    static bool inFixedTimeStep();
};

}  // namespace engine
