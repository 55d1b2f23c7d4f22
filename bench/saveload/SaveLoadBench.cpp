// Encoding and decoding (Base64 included) of a large saved game: five level
// records, each with 100 ids in every id array and 20 moving fire tiles, and
// 50 awake zombies and 50 uncommitted dead zombies in the current level's
// record. Before timing, the record's stored value (Base64 text) is written
// to the file named by GV_SAVE_BENCH_OUT, or by the first argument that is
// not a benchmark flag, or to "save-large.b64" in this benchmark's build folder, so
// that other tools can time the same value on this machine.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>

#include "AllocCounter.hpp"
#include "world/saveload/SaveDataCodec.hpp"

using namespace Hob::SaveLoadSystem;

namespace {

// Fills records Level2 to Level6 with made-up but deterministic values, so each run encodes the
// same data. The ids in a level are n * 1000 + i: Level4 gets 4000 to 4099, and no two levels
// share an id.
SaveData LargeRecord() {
  SaveData d;
  // The dictionary is optional and must exist before the loop below dereferences it to store each
  // level.
  d.perLevelSaveDataDictionary.emplace();
  d.currLevel = "Level4";
  d.currentMusicTheme = "level4intro";
  d.deathCount = 123;
  d.playTime = 5025.5f;
  d.powerUpLevel = 7;
  d.collectibleCount = 14;
  d.notesShown = 9;
  d.logoShown = true;
  QuickRespawnerData respawner{{true, false, 140.0f, 0.0f}, {150.0f, -12.25f}, 1.0f, "Level4", 3};
  std::vector<MovingFireballSaveData> tiles;
  std::vector<std::int32_t> tileIds;
  for (int i = 0; i < 20; ++i) {
    // Ids run from 100 to 119 and the second value from 0 to about 0.95. tileIds repeats the same
    // ids in the same order, so the two lists agree entry by entry.
    tiles.push_back({100 + i, 0.05f * static_cast<float>(i)});
    tileIds.push_back(100 + i);
  }
  for (int n = 2; n <= 6; ++n) {
    const std::string name = "Level" + std::to_string(n);
    PerLevelSaveData r;
    std::vector<std::int32_t> ids(100);
    for (int i = 0; i < 100; ++i) ids[static_cast<std::size_t>(i)] = n * 1000 + i;
    // All eleven arrays get their own copy of the same 100 ids, which makes 1100 ids a level.
    for (SaveIdArray* a : {&r.litTorches, &r.beatenSeqDoorIds, &r.beatenLockedDoorIds, &r.beatenZombieIds,
                           &r.notesRead, &r.goldenNotesRead, &r.collectiblesCollected, &r.autosavesUsed,
                           &r.brokenSolidTiles, &r.activeJumpBubbles, &r.beatenAutoFireballs})
      *a = ids;
    r.playerPosition = {152.5f, -12.25f};
    r.activeFireballTilesId = tileIds;
    r.activeFireballTilesData = tiles;
    r.currCameraState = {false, true, 0.0f, 4.5f};
    r.lastQuickRespawner = respawner;
    // True only for n = 4, since currLevel is "Level4"; the other four records keep their zombie
    // fields as default-constructed.
    if (name == *d.currLevel) {
      r.activeZombiesPos.emplace();
      std::vector<std::int32_t> dead;
      for (int i = 0; i < 50; ++i) {
        r.activeZombiesPos->push_back({i, {10.0f + static_cast<float>(i), -4.0f}});
        // Dead ids 500 to 549 stay apart from the awake ones, 0 to 49, so no zombie is listed as
        // both.
        dead.push_back(500 + i);
      }
      r.uncommitedDeadZombieIds = dead;
    }
    (*d.perLevelSaveDataDictionary)[name] = r;
  }
  return d;
}

// Built on the first call and shared from then on. main makes that call before any benchmark runs,
// so building the record is never timed.
const SaveData& Record() {
  static const SaveData record = LargeRecord();
  return record;
}

// Scratch and text live outside the loop, so later iterations can reuse the capacity grown by the
// first; compare BM_EncodeSaveTextFresh.
void BM_EncodeSaveText(benchmark::State& state) {
  const SaveData& d = Record();
  std::vector<std::uint8_t> scratch;
  std::string text;
  benchsupport::CountAllocations allocs(state);
  for (auto _ : state) {
    EncodeSaveDataText(d, scratch, text);
    benchmark::DoNotOptimize(text.data());
  }
  // Both sizes are those left by the last iteration, which encodes the same record as every other
  // one.
  state.counters["bytes"] = static_cast<double>(scratch.size());
  state.counters["chars"] = static_cast<double>(text.size());
}
BENCHMARK(BM_EncodeSaveText);

// The string is created and destroyed inside the loop, so its allocation and release count towards
// each iteration.
void BM_EncodeSaveTextFresh(benchmark::State& state) {
  const SaveData& d = Record();
  benchsupport::CountAllocations allocs(state);
  for (auto _ : state) {
    std::string text = EncodeSaveDataText(d);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_EncodeSaveTextFresh);

void BM_DecodeSaveText(benchmark::State& state) {
  // Encoded once ahead of the loop, so only decoding is timed.
  const std::string text = EncodeSaveDataText(Record());
  benchsupport::CountAllocations allocs(state);
  for (auto _ : state) {
    auto decoded = DecodeSaveDataText(text);
    if (!decoded) state.SkipWithError(decoded.error().message.c_str());
    benchmark::DoNotOptimize(decoded->deathCount);
  }
}
BENCHMARK(BM_DecodeSaveText);

// Encodes into a byte vector kept across iterations and makes no text; set against
// BM_EncodeSaveText, it shows what the text step adds.
void BM_EncodeNrbfOnly(benchmark::State& state) {
  const SaveData& d = Record();
  std::vector<std::uint8_t> bytes;
  benchsupport::CountAllocations allocs(state);
  for (auto _ : state) {
    EncodeSaveData(d, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
}
BENCHMARK(BM_EncodeNrbfOnly);

void BM_DecodeNrbfOnly(benchmark::State& state) {
  const std::vector<std::uint8_t> bytes = EncodeSaveData(Record());
  benchsupport::CountAllocations allocs(state);
  for (auto _ : state) {
    auto decoded = DecodeSaveData(bytes);
    benchmark::DoNotOptimize(decoded->deathCount);
  }
}
BENCHMARK(BM_DecodeNrbfOnly);

void BM_CopyRecord(benchmark::State& state) {
  // What building the record costs at best: one deep copy of it.
  const SaveData& d = Record();
  benchsupport::CountAllocations allocs(state);
  for (auto _ : state) {
    // The copy is destroyed at the end of each iteration, so freeing it is timed too.
    SaveData copy = d;
    benchmark::DoNotOptimize(copy.deathCount);
  }
}
BENCHMARK(BM_CopyRecord);

}  // namespace

// Writes the stored value first, then runs the benchmarks. The output path is the built-in
// default, replaced by a non-empty environment variable, replaced in turn by the last argument
// that doesn't start with '-'.
int main(int argc, char** argv) {
  std::string out = GV_SAVE_BENCH_DEFAULT_OUT;
  if (const char* env = std::getenv("GV_SAVE_BENCH_OUT"); env && *env) out = env;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    // Index 0 is the program name and is kept for the benchmark library. A flag's value must be
    // joined with '=', because a separate word would be taken as the output path.
    if (i > 0 && argv[i][0] != '-') {
      out = argv[i];
      continue;
    }
    args.push_back(argv[i]);
  }
  {
    const std::string text = EncodeSaveDataText(Record());
    // Binary mode and no trailing newline keep the file identical to the encoded text.
    std::ofstream file(out, std::ios::binary);
    file << text;
    // A failed open also makes the insertion fail, so this one test covers both, and the program
    // ends before any benchmark runs.
    if (!file) {
      std::cerr << "cannot write the stored value to " << out << "\n";
      return 1;
    }
    // Goes to stderr so that the results on stdout stay parseable.
    std::cerr << "stored value of the large record (" << text.size() << " characters) written to " << out << "\n";
  }
  // Initialize takes the count by pointer and removes the flags it recognises, so it needs a
  // modifiable count and array.
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
