// Cost of step 1 of the frame (InputSystem::BeginFrame) with the game's two
// action sets (general and player, default bindings) and two gamepads.

#include <benchmark/benchmark.h>

#include "AllocCounter.hpp"
#include "engine/input/InputSystem.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/input/PlayerControllerActions.hpp"

using namespace engine;

namespace {

struct Game {
    InputSystem sys;
    std::unique_ptr<GeneralControlActions> general = GeneralControlActions::CreateWithDefaultBindings(&sys);
    PlayerControllerActions player{&sys};
    int padA, padB;
    int64_t frame = 0;
    Game() {
        player.BindDefaults(true);
        padA = sys.AttachDevice(std::make_unique<InputDevice>(InputDeviceKind::Gamepad, "A", "a"));
        padB = sys.AttachDevice(std::make_unique<InputDevice>(InputDeviceKind::Gamepad, "B", "b"));
        sys.BeginFrame(++frame);
    }
};

// A frame with no input at all.
void BM_IdleFrame(benchmark::State& state) {
    Game g;
    benchsupport::CountAllocations allocs(state);
    for (auto _ : state) g.sys.BeginFrame(++g.frame);
}
BENCHMARK(BM_IdleFrame);

// A frame with N axis events that stay on one side of the threshold (a
// resting stick's noise): applied, but no action can change.
void BM_AxisNoise(benchmark::State& state) {
    Game g;
    const int n = static_cast<int>(state.range(0));
    float v = 0.f;
    benchsupport::CountAllocations allocs(state);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            v = v > 0.3f ? 0.01f : v + 0.01f;
            g.sys.QueueControl(g.padA, InputControlType::LeftStickX, v);
        }
        g.sys.BeginFrame(++g.frame);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AxisNoise)->Arg(1)->Arg(16)->Arg(128);

// A frame with N key presses/releases: each one re-evaluates every action.
void BM_KeyEdges(benchmark::State& state) {
    Game g;
    const int n = static_cast<int>(state.range(0));
    bool down = false;
    benchsupport::CountAllocations allocs(state);
    for (auto _ : state) {
        for (int i = 0; i < n; ++i) {
            down = !down;
            g.sys.QueueKey(Key::Return, down);
        }
        g.sys.BeginFrame(++g.frame);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_KeyEdges)->Arg(1)->Arg(16);

}  // namespace
BENCHMARK_MAIN();
