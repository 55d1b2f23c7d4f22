/*
 * Builds whole records from one random engine seeded in the constructor. Make fills the dictionary
 * first, through Level, and collects the level names, so that the string fields drawn afterwards
 * can repeat one of them. The small helpers mix edge values with plain random ones and draw from
 * the shared _rng. Adding, removing or reordering a draw therefore changes the record that a given
 * seed stands for.
 */
#pragma once
// Seeded random SaveData records for the property tests: every shape the
// record can take (absent and empty arrays, absent and empty dictionary, null
// and shared strings, extreme integers, any finite float bit pattern).

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "world/saveload/SaveData.hpp"

namespace saveload_test {

class RandomSaveData {
 public:
  explicit RandomSaveData(std::uint32_t seed) : _rng(seed) {}

  SaveData Make() {
    SaveData d;
    std::vector<std::string> names;
    // Of the ten values, 0 leaves the dictionary absent, 1 makes it empty and 2 to 9 lead to one
    // to eight level draws.
    const int dictShape = Int(0, 9);
    if (dictShape > 0) {
      d.perLevelSaveDataDictionary.emplace();
      const int levels = dictShape == 1 ? 0 : Int(1, 8);
      for (int i = 0; i < levels; ++i) {
        std::string name = Chance(4) ? Text() : "Level" + std::to_string(Int(0, 12));
        // A name drawn twice, say "Level3", overwrites the earlier level, so the dictionary can
        // hold fewer entries than levels while names keeps both.
        names.push_back(name);
        (*d.perLevelSaveDataDictionary)[name] = Level(name);
      }
    }
    d.deathCount = Int32();
    d.torchesLit = static_cast<std::uint16_t>(Int(0, 65535));
    d.playTime = Float();
    d.currLevel = MaybeString(names);
    d.powerUpLevel = Int32();
    d.collectibleCount = static_cast<std::uint16_t>(Int(0, 65535));
    d.notesShown = static_cast<std::uint16_t>(Int(0, 65535));
    d.logoShown = Chance(2);
    d.currentMusicTheme = MaybeString(names);
    return d;
  }

  PerLevelSaveData Level(const std::string& name) {
    PerLevelSaveData r;
    for (SaveIdArray* a : {&r.litTorches, &r.beatenSeqDoorIds, &r.beatenLockedDoorIds, &r.beatenZombieIds,
                           &r.notesRead, &r.goldenNotesRead, &r.collectiblesCollected, &r.autosavesUsed,
                           &r.brokenSolidTiles, &r.activeJumpBubbles, &r.beatenAutoFireballs,
                           &r.activeFireballTilesId, &r.uncommitedDeadZombieIds})
      *a = Ids();
    r.playerPosition = Vector2();
    if (!Chance(3)) {
      r.activeFireballTilesData.emplace();
      for (int i = Int(0, 6); i > 0; --i) r.activeFireballTilesData->push_back({Int32(), Float()});
    }
    if (!Chance(3)) {
      r.activeZombiesPos.emplace();
      for (int i = Int(0, 6); i > 0; --i) r.activeZombiesPos->push_back({Int32(), Vector2()});
    }
    r.currCameraState = Camera();
    r.lastQuickRespawner.cameraState = Camera();
    r.lastQuickRespawner.currentRespawnPos = Vector2();
    r.lastQuickRespawner.playerFacingDirection = static_cast<float>(Int(-1, 1));
    r.lastQuickRespawner.levelName = Chance(2) ? std::optional<std::string>(name) : MaybeString({});
    r.lastQuickRespawner.lastDestSpawner = Int32();
    return r;
  }

  int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(_rng); }
  bool Chance(int oneIn) { return Int(1, oneIn) == 1; }

  std::int32_t Int32() {
    switch (Int(0, 5)) {
      case 0: return INT32_MIN;
      case 1: return INT32_MAX;
      case 2: return Int(-3, 3);
      default: return static_cast<std::int32_t>(_rng());
    }
  }

  float Float() {
    switch (Int(0, 6)) {
      case 0: return 0.0f;
      case 1: return -0.0f;
      case 2: return static_cast<float>(Int(-1000, 1000)) / 8.0f;
      case 3: return std::numeric_limits<float>::denorm_min();
      default: {
        float f;
        // Redraws while the exponent bits are all ones: a NaN is unequal to itself and would fail
        // an equality check even after a correct round trip.
        do f = std::bit_cast<float>(static_cast<std::uint32_t>(_rng()));
        while (!std::isfinite(f));
        return f;
      }
    }
  }

  // Braced initialisers are evaluated left to right, so the order of the draws is fixed, which
  // function call arguments would not guarantee.
  SerializableV2 Vector2() { return {Float(), Float()}; }
  CameraStateData Camera() { return {Chance(2), Chance(2), Float(), Float()}; }

  SaveIdArray Ids() {
    if (Chance(3)) return std::nullopt;
    std::vector<std::int32_t> v(static_cast<std::size_t>(Chance(4) ? 0 : Int(1, 40)));
    for (auto& x : v) x = Int32();
    return v;
  }

  /// UTF-8 text of 0 to 80 characters, sometimes beyond ASCII.
  std::string Text() {
    static const char* pieces[] = {"a", "Z", "7", " ", "_", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x8E\xAE", "\"", "\\"};
    std::string s;
    // Appends whole pieces of one to four bytes, so the text stays valid UTF-8; 80 pieces can
    // reach 320 bytes.
    for (int n = Int(0, Chance(5) ? 80 : 12); n > 0; --n) s += pieces[Int(0, 9)];
    return s;
  }

  std::optional<std::string> MaybeString(const std::vector<std::string>& shared) {
    if (Chance(4)) return std::nullopt;
    // The emptiness check must come first, because an empty list would ask Int for the range 0 to
    // -1, which the distribution does not allow.
    if (!shared.empty() && Chance(2)) return shared[static_cast<std::size_t>(Int(0, static_cast<int>(shared.size()) - 1))];
    return Text();
  }

 private:
  std::mt19937 _rng;
};

}  // namespace saveload_test
