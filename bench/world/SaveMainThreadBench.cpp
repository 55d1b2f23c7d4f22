// The main thread's share of a save: building the record from the registry
// and the game state, handing it to the save handler, and, on the frame the
// encoding worker has finished, picking up the text and writing it to the
// settings store (whose disk write runs on the store's own thread).
//
// The record is the large one: five level records, each with 100 ids in
// every id array, 20 moving fire tiles, and 50 awake zombies and 50
// uncommitted dead zombies in the current level's record.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>

#include <unistd.h>

#include "AllocCounter.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/log/Log.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/store/SettingsStore.hpp"
#include "world/InteractionsManager.hpp"
#include "world/saveload/GenericSaveLoad.hpp"
#include "world/saveload/SaveDataCodec.hpp"
#include "world/saveload/SaveLoad.hpp"

namespace {

using Clock = std::chrono::steady_clock;

struct MovingTile : SineBehaviour {};

/// A running engine with a level whose registry holds the large state.
struct LargeWorld {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / ("gv_world_bench_" + std::to_string(::getpid()));
    std::unique_ptr<engine::SettingsStore> store;
    std::unique_ptr<engine::Runtime> rt;
    InteractionsManager* im = nullptr;
    GameManager* gm = nullptr;

    LargeWorld() {
        engine::Log::SetStderrEnabled(false);
        std::filesystem::create_directories(dir);
        store = std::make_unique<engine::SettingsStore>(engine::SettingsStore::FileIn(dir));
        Prefs::SetStore(store.get());
        rt = std::make_unique<engine::Runtime>(engine::RuntimeConfig{1.0 / 60.0});
        auto* lm = engine::GameObject::Create("Application")->AddComponent<LevelManager>();
        gm = engine::GameObject::Create("Game")->AddComponent<GameManager>();
        im = engine::GameObject::Create("Interactions")->AddComponent<InteractionsManager>();
        rt->RunFrame();
        lm->currLevelScene = lm->currLevelName = "Level3";
        LevelEntities e;
        PlayerSpawnerData spawner;
        spawner.PlayerSpawnerID = 1;
        e.playerSpawners.push_back(spawner);
        for (int i = 0; i < 50; ++i) {
            auto* z = engine::GameObject::Create("Zombie" + std::to_string(i))->AddComponent<ZombieBehaviour>();
            z->enemyId = 1000 + i;
            z->transform().SetPosition({static_cast<float>(i) * 3.25f, 7.5f, 0.f});
            e.zombies.push_back(z);
        }
        for (int i = 0; i < 20; ++i) {
            engine::GameObject* go = engine::GameObject::Create("Fire" + std::to_string(i));
            auto* tile = go->AddComponent<FireballTileId>();
            tile->id = 1 + i;
            go->AddComponent<MovingTile>()->SetTime(0.125f * static_cast<float>(i));
            e.fireballTiles.push_back(tile);
        }
        im->SetLevelEntities(e);
        for (PerLevelIdSet* s : {&im->torchesLit, &im->beatenSeqDoorsId, &im->beatenLockedDoorsId, &im->deadZombies,
                                 &im->notesRead, &im->goldenNotesRead, &im->dvdsCollected, &im->usedAutosaves,
                                 &im->brokenSolidTiles, &im->activeJumpBubbles, &im->beatenAutoFireballs}) {
            s->emplace();
            for (const char* level : {"Level2", "Level3", "Level4", "Level5", "Level6"}) {
                auto& list = (**s)[level];
                for (int i = 0; i < 100; ++i) list.push_back(10000 + i * 7);
            }
        }
        im->deadZombiesToCommit.emplace();
        for (int i = 0; i < 50; ++i) (*im->deadZombiesToCommit)["Level3"].push_back(2000 + i);
        gm->currQuickRespawnerData = {{true, false, 12.5f, 3.f}, {40.f, 8.f}, -1.f, std::string("Level3"), 2};
        gm->deathCounter = 321;
        gm->playTime = 5123.75f;
    }
    ~LargeWorld() {
        im = nullptr;
        rt.reset();
        Prefs::SetStore(nullptr);
        store.reset();
        std::filesystem::remove_all(dir);
    }
};

LargeWorld& World() {
    static LargeWorld w;
    return w;
}

void BM_BuildSaveRecord(benchmark::State& state) {
    LargeWorld& w = World();
    size_t bytes = 0;
    benchsupport::CountAllocations allocs(state);
    for (auto _ : state) {
        std::shared_ptr<SaveData> d = w.im->BuildSaveData();
        benchmark::DoNotOptimize(d.get());
        if (!bytes) bytes = Hob::SaveLoadSystem::EncodeSaveDataText(*d).size();
    }
    state.counters["stored_chars"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildSaveRecord);

/// Build + hand-off + pick-up, timed on the main thread only (the wait for
/// the encoding worker in between is not the main thread's work). The bound
/// for the main thread's share is 100 µs per save.
/// changed:0 — nothing changed between saves. changed:1 — between saves the
/// player changed something of every kind in the current level (one id of
/// each of its 11 lists), outside the timed part. Each save builds its record
/// afresh either way.
/// spaced:0 — saves back to back, so the record and the threads are warm.
/// spaced:1 — as in play, where saves are seconds apart: after each save the
/// store's write is awaited and the main thread sleeps 1 ms, so the threads
/// are asleep and the caches cooler when the next save starts.
void BM_MainThreadShareOfASave(benchmark::State& state) {
    LargeWorld& w = World();
    Hob::SaveLoadSystem::SaveLoad handler;
    double build = 0, handoff = 0, pickup = 0;
    const bool change = state.range(0) != 0;
    const bool spaced = state.range(1) != 0;
    benchsupport::CountAllocations allocs(state);
    for (auto _ : state) {
        if (change) {
            for (PerLevelIdSet* s : {&w.im->torchesLit, &w.im->beatenSeqDoorsId, &w.im->beatenLockedDoorsId,
                                     &w.im->deadZombies, &w.im->notesRead, &w.im->goldenNotesRead,
                                     &w.im->dvdsCollected, &w.im->usedAutosaves, &w.im->brokenSolidTiles,
                                     &w.im->activeJumpBubbles, &w.im->beatenAutoFireballs})
                (**s)["Level3"].back() ^= 1;
        }
        auto t0 = Clock::now();
        std::shared_ptr<SaveData> d = w.im->BuildSaveData();
        auto t1 = Clock::now();
        handler.Save(std::shared_ptr<const SaveData>(std::move(d)), nullptr);
        auto t2 = Clock::now();
        auto* back = static_cast<Hob::SaveLoadSystem::GenericSaveLoad*>(handler.BackEnd());
        while (!back->IsEncodingDone()) std::this_thread::yield();
        auto t3 = Clock::now();
        handler.RunUpdate();
        auto t4 = Clock::now();
        if (handler.IsBusy()) state.SkipWithError("the save was not picked up");
        if (spaced) {
            // As in play, saves seconds apart: the store's writer has written
            // the last one and both threads are asleep again.
            w.store->WaitForPendingWrites();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::chrono::duration<double> main = (t1 - t0) + (t2 - t1) + (t4 - t3);
        build += std::chrono::duration<double>(t1 - t0).count();
        handoff += std::chrono::duration<double>(t2 - t1).count();
        pickup += std::chrono::duration<double>(t4 - t3).count();
        state.SetIterationTime(main.count());
    }
    double n = static_cast<double>(state.iterations());
    state.counters["build_us"] = build / n * 1e6;
    state.counters["handoff_us"] = handoff / n * 1e6;
    state.counters["pickup_us"] = pickup / n * 1e6;
    w.store->WaitForPendingWrites();
}
BENCHMARK(BM_MainThreadShareOfASave)->ArgsProduct({{0, 1}, {0}})->ArgNames({"changed", "spaced"})->UseManualTime();
// Each spaced save waits for the disk write: a fixed count keeps the run short.
BENCHMARK(BM_MainThreadShareOfASave)
    ->ArgsProduct({{0, 1}, {1}})
    ->ArgNames({"changed", "spaced"})
    ->UseManualTime()
    ->Iterations(2000);

}  // namespace
BENCHMARK_MAIN();
