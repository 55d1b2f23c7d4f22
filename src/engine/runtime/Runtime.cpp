/*
 * Drives the engine frame by frame: RunFrame interleaves component callbacks from the world with
 * hooks that services have registered per phase, and RunPhase calls those hooks. Constructing a
 * runtime makes it, its clock and its world the current ones, and destroying it puts the earlier
 * ones back, so nested runtimes must end in reverse order. Hook lists may be changed from inside a
 * running hook because additions wait in _pending and removals only set a flag.
 */
#include "engine/runtime/Runtime.hpp"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {
Runtime* gRuntime = nullptr;
}

Runtime::Runtime(RuntimeConfig cfg) : _clock(cfg.virtualFrameTime) {
    _previous = gRuntime;
    gRuntime = this;
    _previousClock = Clock::Current();
    Clock::SetCurrent(&_clock);
    _world.MakeCurrent();
}

Runtime::~Runtime() {
    // The world is emptied while this runtime and its clock are still current, so code run by the
    // teardown can still reach both. The hooks go next, before the globals change.
    _world.Clear();
    for (auto& v : _hooks) v.clear();
    gRuntime = _previous;
    Clock::SetCurrent(_previousClock);
    if (_previous) _previous->_world.MakeCurrent();
}

Runtime* Runtime::Current() { return gRuntime; }
Runtime& Runtime::Get() {
    assert(gRuntime && "no Runtime");
    return *gRuntime;
}

Runtime::HookId Runtime::AddHook(Phase phase, int order, std::function<void()> fn) {
    HookId id = _nextHook++;
    int p = static_cast<int>(phase);
    // Inserting into the list being walked could move the very function that is executing, so the
    // hook waits in _pending until its phase ends.
    if (_running[p]) {
        _pending.push_back({phase, Hook{id, order, std::move(fn)}});
        return id;
    }
    auto& v = _hooks[p];
    // upper_bound lands behind equal orders: adding 10 to 0, 10, 20 inserts at index 2, which
    // keeps registration order.
    auto it = std::upper_bound(v.begin(), v.end(), order, [](int o, const Hook& x) { return o < x.order; });
    v.insert(it, Hook{id, order, std::move(fn)});
    return id;
}

// Only flags the hook; RunPhase skips it and erases it later. An unknown id changes nothing.
void Runtime::RemoveHook(HookId id) {
    for (auto& v : _hooks)
        for (auto& h : v)
            if (h.id == id) h.removed = true;
    for (auto& [ph, h] : _pending)
        if (h.id == id) h.removed = true;
}

void Runtime::RunPhase(Phase p) {
    int pi = static_cast<int>(p);
    auto& v = _hooks[pi];
    _running[pi] = true;
    bool anyRemoved = false;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i].removed) {
            anyRemoved = true;
            continue;
        }
        v[i].fn();
    }
    _running[pi] = false;
    if (anyRemoved) v.erase(std::remove_if(v.begin(), v.end(), [](const Hook& h) { return h.removed; }), v.end());
    if (!_pending.empty()) {
        auto pending = std::move(_pending);
        _pending.clear();
        for (auto& [ph, h] : pending) {
            if (static_cast<int>(ph) == pi) {
                if (!h.removed) {
                    auto& dst = _hooks[pi];
                    auto it = std::upper_bound(dst.begin(), dst.end(), h.order,
                                               [](int o, const Hook& x) { return o < x.order; });
                    dst.insert(it, std::move(h));
                }
            } else {
                _pending.push_back({ph, std::move(h)});
            }
        }
    }
}

void Runtime::RunFrame() {
    _clock.BeginFrame();
    RunPhase(Phase::PollInput);
    RunPhase(Phase::SceneLoad);
    _world.RunStarts();
    while (_clock.TakeFixedStep()) {
        _clock.BeginFixedStep();
        _world.RunFixedUpdates();
        RunPhase(Phase::FixedStep);
        RunPhase(Phase::PhysicsStep);
        RunPhase(Phase::AfterPhysics);
        _clock.EndFixedStep();
    }
    _world.RunUpdates();
    RunPhase(Phase::Update);
    RunPhase(Phase::Routines);
    _world.RunLateUpdates();
    RunPhase(Phase::LateUpdate);
    RunPhase(Phase::Visibility);
    RunPhase(Phase::Draw);
    RunPhase(Phase::EndOfFrame);
    _world.FlushDestroyed();
    RunPhase(Phase::AfterTeardown);
}

void Runtime::RunFrames(int n) {
    for (int i = 0; i < n && !_quitRequested; ++i) RunFrame();
}

void Runtime::SendApplicationPause(bool paused) {
    _world.ForEachActiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Runtime::SendApplicationFocus(bool focused) {
    _world.ForEachActiveComponent([focused](Component& c) { c.OnApplicationFocus(focused); });
}

void Runtime::SendApplicationQuit() {
    if (_quitSent) return;
    // Set before the handlers run, so a handler that sends quit again returns at once.
    _quitSent = true;
    _world.ForEachActiveComponent([](Component& c) { c.OnApplicationQuit(); });
    for (auto& f : onQuit) f();
}

}  // namespace engine
