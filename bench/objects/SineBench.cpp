// Sine movers in a frame: N visible movers, each with its box collider in the
// physics world (a static collider of the collision database, synced when
// moved; no body, as moving platforms have none), stepped by their manager; every tenth
// carries a rider that moves by the mover's deltaMovement each frame, as the
// character motion controller carries a character. Per-mover cost is the
// frame's cost over N, against the same frame with no movers
// (BM_SineFrame/0); allocations are counted per steady frame.
//
// BM_CullBurst culls every mover and shows it again in one frame (the level
// load's zoom-out does this for a whole level) and steps the frame after:
// its cost over N should stay flat as N grows (linear in N).

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "AllocCounter.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/time/Time.hpp"
#include "objects/Movers.hpp"

namespace {

/// Advances the play time as the game state does. The game state itself is
/// switched off: its own frame work (here mostly its look-ups of the
/// application and interface managers this stage does not have, which walk
/// every object each frame) is no part of the movers' cost.
class PlayClock : public engine::Component {
public:
    GameManager* gm = nullptr;
    void Update() override { gm->playTime += engine::Time::deltaTime(); }
};

/// Rides a mover: moves by its deltaMovement every frame.
class Rider : public engine::Component {
public:
    SineBehaviour* mover = nullptr;
    void Update() override { transform().SetPosition(transform().position() + mover->deltaMovement); }
};

struct SineWorld {
    std::unique_ptr<engine::Runtime> rt;
    std::unique_ptr<engine::PhysicsWorld> physics;
    std::vector<SineBehaviour*> movers;

    explicit SineWorld(int n) {
        engine::Log::SetStderrEnabled(false);
        rt = std::make_unique<engine::Runtime>(engine::RuntimeConfig{1.0 / 60.0});
        physics = std::make_unique<engine::PhysicsWorld>(rt.get());
        engine::GameObject* game = engine::GameObject::Create("Game");
        GameManager* gm = game->AddComponent<GameManager>();
        gm->paused = false;
        gm->SetEnabled(false);
        game->AddComponent<PlayClock>()->gm = gm;
        engine::GameObject::Create("Sines")->AddComponent<SineBehaviourManager>();
        for (int i = 0; i < n; ++i) {
            engine::GameObject* go = engine::GameObject::Create("Mover");
            go->SetActive(false);
            // 3 units apart: the movers do not sweep over each other.
            go->transform().SetPosition({static_cast<float>(i % 50) * 3.f, static_cast<float>(i / 50) * 3.f, 0.f});
            auto* box = go->AddComponent<engine::BoxCollider2D>();
            box->size = {0.96f, 0.16f};
            auto* s = go->AddComponent<SineBehaviour>();
            s->period = 2.f + 0.01f * static_cast<float>(i % 37);
            s->direction = (i % 2) ? engine::Vec3{0, 1, 0} : engine::Vec3{1, 0, 0};
            go->SetActive(true);
            movers.push_back(s);
            if (i % 10 == 0) {
                engine::GameObject* r = engine::GameObject::Create("Rider");
                r->transform().SetPosition(go->transform().position() + engine::Vec3{0, 0.3f, 0});
                r->AddComponent<Rider>()->mover = s;
            }
        }
        rt->RunFrames(3);  // start handlers, registrations
    }
};

void BM_SineFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SineWorld w(n);
    w.rt->RunFrames(60);
    benchsupport::RunFramesCountingAllocations(state, [&] { w.rt->RunFrame(); });
    state.counters["movers"] = n;
}
BENCHMARK(BM_SineFrame)->Arg(0)->Arg(500)->Unit(benchmark::kMicrosecond);

void BM_CullBurst(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    SineWorld w(n);
    for (auto _ : state) {
        for (SineBehaviour* s : w.movers) s->ChangeState(false);
        for (SineBehaviour* s : w.movers) s->ChangeState(true);
        w.rt->RunFrame();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_CullBurst)->Arg(500)->Arg(1000)->Arg(2000)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
