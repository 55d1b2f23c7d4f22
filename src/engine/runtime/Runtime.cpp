#include "engine/runtime/Runtime.hpp"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {
Runtime* gRuntime = nullptr;
}

Runtime::Runtime(RuntimeConfig cfg) : clock_(cfg.virtualFrameTime) {
    previous_ = gRuntime;
    gRuntime = this;
    previousClock_ = Clock::Current();
    Clock::SetCurrent(&clock_);
    world_.MakeCurrent();
}

Runtime::~Runtime() {
    world_.Clear();
    for (auto& v : hooks_) v.clear();
    gRuntime = previous_;
    Clock::SetCurrent(previousClock_);
    if (previous_) previous_->world_.MakeCurrent();
}

Runtime* Runtime::Current() { return gRuntime; }
Runtime& Runtime::Get() {
    assert(gRuntime && "no Runtime");
    return *gRuntime;
}

Runtime::HookId Runtime::AddHook(Phase phase, int order, std::function<void()> fn) {
    HookId id = nextHook_++;
    int p = static_cast<int>(phase);
    if (running_[p]) {
        pending_.push_back({phase, Hook{id, order, std::move(fn)}});
        return id;
    }
    auto& v = hooks_[p];
    auto it = std::upper_bound(v.begin(), v.end(), order, [](int o, const Hook& x) { return o < x.order; });
    v.insert(it, Hook{id, order, std::move(fn)});
    return id;
}

void Runtime::RemoveHook(HookId id) {
    for (auto& v : hooks_)
        for (auto& h : v)
            if (h.id == id) h.removed = true;
    for (auto& [ph, h] : pending_)
        if (h.id == id) h.removed = true;
}

void Runtime::RunPhase(Phase p) {
    int pi = static_cast<int>(p);
    auto& v = hooks_[pi];
    running_[pi] = true;
    bool anyRemoved = false;
    for (size_t i = 0; i < v.size(); ++i) {
        if (v[i].removed) {
            anyRemoved = true;
            continue;
        }
        v[i].fn();
    }
    running_[pi] = false;
    if (anyRemoved) v.erase(std::remove_if(v.begin(), v.end(), [](const Hook& h) { return h.removed; }), v.end());
    if (!pending_.empty()) {
        auto pending = std::move(pending_);
        pending_.clear();
        for (auto& [ph, h] : pending) {
            if (static_cast<int>(ph) == pi) {
                if (!h.removed) {
                    auto& dst = hooks_[pi];
                    auto it = std::upper_bound(dst.begin(), dst.end(), h.order,
                                               [](int o, const Hook& x) { return o < x.order; });
                    dst.insert(it, std::move(h));
                }
            } else {
                pending_.push_back({ph, std::move(h)});
            }
        }
    }
}

void Runtime::RunFrame() {
    clock_.BeginFrame();
    RunPhase(Phase::PollInput);
    RunPhase(Phase::SceneLoad);
    world_.RunStarts();
    while (clock_.TakeFixedStep()) {
        clock_.BeginFixedStep();
        world_.RunFixedUpdates();
        RunPhase(Phase::FixedStep);
        RunPhase(Phase::PhysicsStep);
        RunPhase(Phase::AfterPhysics);
        clock_.EndFixedStep();
    }
    world_.RunUpdates();
    RunPhase(Phase::Update);
    RunPhase(Phase::Routines);
    world_.RunLateUpdates();
    RunPhase(Phase::LateUpdate);
    RunPhase(Phase::Visibility);
    RunPhase(Phase::Draw);
    RunPhase(Phase::EndOfFrame);
    world_.FlushDestroyed();
    RunPhase(Phase::AfterTeardown);
}

void Runtime::RunFrames(int n) {
    for (int i = 0; i < n && !quitRequested_; ++i) RunFrame();
}

void Runtime::SendApplicationPause(bool paused) {
    world_.ForEachActiveComponent([paused](Component& c) { c.OnApplicationPause(paused); });
}

void Runtime::SendApplicationFocus(bool focused) {
    world_.ForEachActiveComponent([focused](Component& c) { c.OnApplicationFocus(focused); });
}

void Runtime::SendApplicationQuit() {
    if (quitSent_) return;
    quitSent_ = true;
    world_.ForEachActiveComponent([](Component& c) { c.OnApplicationQuit(); });
    for (auto& f : onQuit) f();
}

}  // namespace engine
