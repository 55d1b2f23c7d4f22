// What a frame pays for the settings store: reads, writes and a Flush (the
// main-thread part: a snapshot handed to the writer thread) with the game's
// real set of keys and a saved game of realistic size.

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "AllocCounter.hpp"
#include "engine/store/SettingsStore.hpp"
#include "engine/store/StoreFormat.hpp"

namespace {

namespace fs = std::filesystem;

fs::path BenchFile() {
    fs::path dir = fs::temp_directory_path() / ("gv_store_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir / "settings.store";
}

void FillGameKeys(engine::SettingsStore& s, size_t saveBytes) {
    s.SetFloat("MusicVolume", 0.8f);
    s.SetFloat("SFXVolume", 1.f);
    s.SetInt("TouchVibration", 0);
    s.SetInt("Vsync", 1);
    s.SetInt("ThumbControl", 0);
    s.SetInt("Fullscreen", 1);
    s.SetInt("FirstRun", 1);
    s.SetInt("BonusUnlocked", 1);
    s.SetInt("GameBeaten", 1);
    s.SetFloat("BestTime", 4521.25f);
    s.SetInt("SentLeaderboard", 0);
    s.SetString("GameLanguage", "English");
    std::string save;
    for (size_t i = 0; i < saveBytes; ++i) save += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i * 7919 % 64];
    s.SetString("GloomvaultSaveData", save);
}

void BM_GetFloat(benchmark::State& state) {
    engine::SettingsStore store(BenchFile());
    FillGameKeys(store, 1000);
    benchsupport::CountAllocations allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(store.GetFloat("MusicVolume", 1.f));
}
BENCHMARK(BM_GetFloat);

void BM_SetInt(benchmark::State& state) {
    engine::SettingsStore store(BenchFile());
    FillGameKeys(store, 1000);
    int i = 0;
    benchsupport::CountAllocations allocs(state);
    for (auto _ : state) store.SetInt("Vsync", ++i & 1);
}
BENCHMARK(BM_SetInt);

// Main-thread cost of Flush with a saved game of range(0) bytes. The writer
// runs meanwhile; back-to-back flushes coalesce, as they would in play.
void BM_Flush(benchmark::State& state) {
    engine::SettingsStore store(BenchFile());
    FillGameKeys(store, static_cast<size_t>(state.range(0)));
    benchsupport::CountAllocations allocs(state);
    for (auto _ : state) store.Flush();
    store.Shutdown();
    state.counters["files_written"] = static_cast<double>(store.WritesCompleted());
}
BENCHMARK(BM_Flush)->Arg(1 << 10)->Arg(32 << 10)->Arg(256 << 10);

// Writer-thread cost: serialising the snapshot (the disk write comes on top).
void BM_Serialize(benchmark::State& state) {
    engine::SettingsStore store(BenchFile());
    FillGameKeys(store, static_cast<size_t>(state.range(0)));
    engine::StoreEntries entries = store.Snapshot();
    benchsupport::CountAllocations allocs(state);
    for (auto _ : state) benchmark::DoNotOptimize(engine::StoreFormat::Serialize(entries));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Serialize)->Arg(32 << 10);

}  // namespace

BENCHMARK_MAIN();
