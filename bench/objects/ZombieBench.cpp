// Zombies in a frame: N awake zombies built from the game's own prefab (box,
// body, motion controller, sprite, animator and behaviour) chase a player
// who sways left and right and bobs up and down above them, on a tile floor
// with a few walls, so the frame holds chases, wall hits, jumps at the
// player with their ceiling tests, and landings. The cost per zombie is the
// frame's cost over N against the same frame with no zombies
// (BM_ZombieFrame/0); heap allocations are counted per steady frame.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "AllocCounter.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/Layers.hpp"
#include "engine/object/Transform.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/TileGrid.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/LayerTable.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/time/Time.hpp"
#include "game/GameApp.hpp"
#include "objects/Zombies.hpp"
#include "player/PlayerController.hpp"

namespace {

constexpr int kCols = 200, kRows = 12;
constexpr float kCell = 0.32f;
constexpr int kFloorRows = 2;  // the floor's top at 0.64
constexpr float kCentre = kCols * kCell * 0.5f;

/// Sways the player stand-in around the middle of the floor.
class Sway : public engine::Component {
public:
    void Update() override {
        const float t = engine::Time::time();
        transform().SetPosition({kCentre + 1.2f * std::sin(t * 0.9f),
                                 kFloorRows * kCell + 0.15f + 0.35f * (1.f + std::sin(t * 2.3f)), 0.f});
    }
};

struct ZombieWorld {
    std::unique_ptr<engine::Runtime> rt;
    std::unique_ptr<engine::PhysicsWorld> physics;
    std::unique_ptr<engine::RenderWorld> render;
    engine::ArtLibrary art;
    std::vector<ZombieBehaviour*> zombies;

    explicit ZombieWorld(int n) {
        engine::Log::SetStderrEnabled(false);
        engine::Resources::SetRoot(std::string(GV_SOURCE_DIR) + "/content");
        RegisterGameComponents();
        if (!engine::LoadLayerTable("layers.json")) std::abort();
        art.MakeCurrent();
        if (!art.LoadFolder(engine::Resources::Root() + "/art")) std::abort();
        rt = std::make_unique<engine::Runtime>(engine::RuntimeConfig{1.0 / 60.0});
        physics = std::make_unique<engine::PhysicsWorld>(rt.get());
        render = std::make_unique<engine::RenderWorld>(*rt);

        // The game state holds the player for the zombies; its own frame
        // work (the play time, its look-ups of managers this stage does not
        // have) is no part of theirs, so it is switched off.
        GameManager* gm = engine::GameObject::Create("Game")->AddComponent<GameManager>();
        gm->paused = false;
        gm->SetEnabled(false);

        engine::GameObject* map = engine::GameObject::Create("Ground");
        map->SetLayer(engine::Layers::NameToLayer("Solid"));
        auto* grid = map->AddComponent<engine::TilemapCollider2D>();
        grid->grid.Reset(kCols, kRows, kCell, kCell);
        for (int x = 0; x < kCols; ++x)
            for (int y = 0; y < kFloorRows; ++y) grid->grid.SetFull(x, y);
        // Two walls of two tiles either side of the player: zombies walking
        // into them jump.
        for (int dx : {-9, 9})
            for (int y = kFloorRows; y < kFloorRows + 2; ++y) grid->grid.SetFull(kCols / 2 + dx, y);

        engine::GameObject* p = engine::GameObject::Create("Player");
        p->SetActive(false);
        p->SetLayer(engine::Layers::NameToLayer("Player"));
        p->AddComponent<engine::BoxCollider2D>()->size = {0.2f, 0.3f};
        auto* pc = p->AddComponent<PlayerController>();
        pc->SetEnabled(false);  // placed by Sway, never moving itself
        p->AddComponent<Sway>();
        p->SetActive(true);
        gm->PlayerController = pc;

        engine::Result<engine::PrefabAsset> prefab = engine::Prefabs::Load("prefabs/ZombieBehaviour");
        if (!prefab) std::abort();
        for (int i = 0; i < n; ++i) {
            // Spread over the chase box, some beyond the walls.
            const float x = kCentre - 3.5f + 7.f * static_cast<float>(i) / static_cast<float>(std::max(1, n - 1));
            engine::GameObject* go = engine::Instantiate(*prefab, nullptr, engine::Vec3{x, kFloorRows * kCell + 0.3f, 0.f});
            if (!go) std::abort();
            auto* z = go->GetComponent<ZombieBehaviour>();
            z->AwakeZombie();
            zombies.push_back(z);
        }
        rt->RunFrames(3);  // first frames, registrations, landings
    }
};

void BM_ZombieFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    ZombieWorld w(n);
    w.rt->RunFrames(1200);  // 20 s: the zombies have bunched and every buffer has grown
    benchsupport::RunFramesCountingAllocations(state, [&] { w.rt->RunFrame(); });
    int chasing = 0;
    for (ZombieBehaviour* z : w.zombies) chasing += z->normalizedHorizontalSpeed != 0.f || z->velocity().x != 0.f;
    state.counters["zombies"] = n;
    state.counters["moving"] = chasing;
}
BENCHMARK(BM_ZombieFrame)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
