#pragma once
// The frame loop. One frame, in this order:
//   1. PollInput      devices polled, action states updated
//   2. SceneLoad      scene load/unload progress; finished loads activate
//   3. (starts)       Start of components that have not had theirs
//   4. per fixed step while the accumulator holds one (0.02 s scaled):
//        (FixedUpdate of components), FixedStep hooks, PhysicsStep hooks
//        (collider sync, trigger contacts), AfterPhysics hooks (routines
//        waiting for a fixed step)
//   5. (Update of components), then Update hooks (engine-wide services such
//      as the timer driver)
//   6. Routines hooks: routine frame segment, real-time segment, tweens
//   7. (LateUpdate of components), then LateUpdate hooks
//   8. Visibility hooks
//   9. Draw hooks (nothing registers in headless runs)
//  10. EndOfFrame hooks (end-of-frame routines), then the objects destroyed
//      during the frame are torn down, then AfterTeardown hooks.
//
// Engine services register hooks; the hooks of one phase run in ascending
// `order`, equal orders in registration order. A hook added or removed while
// its phase runs takes effect from the next frame.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/Connection.hpp"
#include "engine/object/World.hpp"
#include "engine/time/Time.hpp"

namespace engine {

enum class Phase {
    PollInput,
    SceneLoad,
    FixedStep,
    PhysicsStep,
    AfterPhysics,
    Update,
    Routines,
    LateUpdate,
    Visibility,
    Draw,
    EndOfFrame,
    AfterTeardown,
    Count
};

struct RuntimeConfig {
    /// > 0: virtual clock with this frame time (headless, tests). 0: real time.
    double virtualFrameTime = 1.0 / 60.0;
};

class Runtime {
public:
    explicit Runtime(RuntimeConfig cfg = {});
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    static Runtime* Current();
    static Runtime& Get();

    Clock& clock() { return _clock; }
    World& world() { return _world; }

    using HookId = int;
    HookId AddHook(Phase phase, int order, std::function<void()> fn);
    void RemoveHook(HookId id);
    /// AddHook whose hook is removed when the answered connection ends (a
    /// service whose hook captures `this` keeps it as a member).
    [[nodiscard]] Connection ConnectHook(Phase phase, int order, std::function<void()> fn) {
        return _hookSource.Make(this, static_cast<uint64_t>(AddHook(phase, order, std::move(fn))));
    }

    /// Runs one whole frame.
    void RunFrame();
    /// Runs `n` frames (stops early when quit was requested).
    void RunFrames(int n);

    /// The frame being run (0 before the first).
    int64_t frame() const { return _clock.frameCount; }

    // ---- Application notifications, forwarded to every active component ----
    void SendApplicationPause(bool paused);
    void SendApplicationFocus(bool focused);
    /// Sends OnApplicationQuit and raises onQuit; the caller ends the loop.
    void SendApplicationQuit();

    void RequestQuit() { _quitRequested = true; }
    bool quitRequested() const { return _quitRequested; }

    /// Called once after OnApplicationQuit: services that must finish work
    /// before the process exits (a pending save, the store's last write).
    std::vector<std::function<void()>> onQuit;

private:
    struct Hook {
        HookId id;
        int order;
        std::function<void()> fn;
        bool removed = false;
    };
    void RunPhase(Phase p);

    Clock _clock;
    World _world;
    std::vector<Hook> _hooks[static_cast<int>(Phase::Count)];
    HookId _nextHook = 1;
    bool _running[static_cast<int>(Phase::Count)] = {};
    std::vector<std::pair<Phase, Hook>> _pending;
    bool _quitRequested = false;
    bool _quitSent = false;
    Runtime* _previous = nullptr;
    Clock* _previousClock = nullptr;
    ConnectionSource<Runtime, &Runtime::RemoveHook> _hookSource;
};

}  // namespace engine
