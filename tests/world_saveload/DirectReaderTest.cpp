// The direct reader (our writer's layout, one pass) against the general
// reader: it reads every record our writer writes to the same content, and on
// any other value it either agrees with the general reader or declines it, so
// that DecodeSaveData accepts and refuses exactly what the general reader does,
// with the same message.

#include <gtest/gtest.h>

#include <random>

#include "RandomSaveData.hpp"
#include "common/FixtureFile.hpp"
#include "world/saveload/Base64.hpp"
#include "world/saveload/NrbfReaders.hpp"
#include "world/saveload/SaveDataCodec.hpp"

using namespace Hob::SaveLoadSystem;

namespace {

/// Checks one value: the direct reader accepts only what the general reader
/// accepts, to the same content (compared as our encoding, so NaN bits count),
/// and DecodeSaveData gives the general reader's answer. Returns whether the
/// direct reader accepted it.
bool Agree(std::span<const std::uint8_t> bytes, const std::string& label) {
  SaveData direct;
  const bool accepted = Nrbf::ReadWriterStream(bytes, direct);
  const auto general = Nrbf::DecodeSaveDataGeneral(bytes);
  const auto combined = DecodeSaveData(bytes);
  EXPECT_EQ(static_cast<bool>(combined), static_cast<bool>(general)) << label;
  if (accepted) {
    EXPECT_TRUE(general) << label << ": the direct reader accepted what the general one refuses: "
                         << general.error().message;
    if (general) {
      EXPECT_EQ(EncodeSaveData(direct), EncodeSaveData(*general)) << label;
    }
  }
  if (!general && !combined) {
    EXPECT_EQ(combined.error().message, general.error().message) << label;
    EXPECT_EQ(combined.error().offset, general.error().offset) << label;
  } else if (general && combined) {
    EXPECT_EQ(EncodeSaveData(*combined), EncodeSaveData(*general)) << label;
  }
  return accepted;
}

}  // namespace

TEST(SaveDirectReader, ReadsEveryRecordOurWriterWrites) {
  for (std::uint32_t seed = 1; seed <= 300; ++seed) {
    const SaveData record = saveload_test::RandomSaveData(seed).Make();
    const std::vector<std::uint8_t> bytes = EncodeSaveData(record);
    SaveData direct;
    ASSERT_TRUE(Nrbf::ReadWriterStream(bytes, direct)) << "seed " << seed;
    EXPECT_EQ(EncodeSaveData(direct), bytes) << "seed " << seed;
    Agree(bytes, "seed " + std::to_string(seed));
  }
}

TEST(SaveDirectReader, ReusedOutputIsReplacedNotMerged) {
  // The record read into is overwritten in full, whatever it held.
  SaveData into = saveload_test::RandomSaveData(7).Make();
  into.perLevelSaveDataDictionary.emplace();
  (*into.perLevelSaveDataDictionary)["Stale"] = PerLevelSaveData{};
  SaveData small;
  small.currLevel = "Level2";
  ASSERT_TRUE(Nrbf::ReadWriterStream(EncodeSaveData(small), into));
  EXPECT_EQ(into, small);
}

TEST(SaveDirectReader, TheDotNetFixtureGetsTheGeneralReadersContent) {
  std::string text;
  ASSERT_TRUE(gvtest::ReadFixture("nrbf/save-full.b64", text));
  std::vector<std::uint8_t> bytes;
  const auto decoded = Base64Decode(text, bytes);
  ASSERT_TRUE(decoded) << decoded.error().message;
  Agree(bytes, "fixture");
  ASSERT_TRUE(Nrbf::DecodeSaveDataGeneral(bytes));
}

TEST(SaveDirectReader, EveryTruncationAndSingleByteChangeAgreesWithTheGeneralReader) {
  // Small records of several shapes, so that every byte of the layout is
  // changed at least once: the direct reader may decline a changed value, but
  // never accept one the general reader refuses or read it differently.
  static constexpr std::uint8_t kChanges[] = {0x01, 0x02, 0x80, 0xFF};
  int tried = 0;
  for (std::uint32_t seed = 1; tried < 4 && seed < 200; ++seed) {
    const SaveData record = saveload_test::RandomSaveData(seed).Make();
    const std::vector<std::uint8_t> bytes = EncodeSaveData(record);
    // Records with levels but small enough to change every byte.
    if (!record.perLevelSaveDataDictionary || record.perLevelSaveDataDictionary->empty() || bytes.size() > 5000) continue;
    ++tried;
    for (std::size_t n = 0; n < bytes.size(); ++n)
      ASSERT_FALSE(Agree(std::span(bytes.data(), n), "truncated")) << "seed " << seed << ", " << n << " bytes";
    std::size_t accepted = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      for (std::uint8_t change : kChanges) {
        std::vector<std::uint8_t> broken = bytes;
        broken[i] ^= change;
        if (Agree(broken, "seed " + std::to_string(seed) + ", byte " + std::to_string(i) + " ^ " +
                              std::to_string(change)))
          ++accepted;
        if (::testing::Test::HasFailure()) return;
      }
    }
    EXPECT_GT(accepted, 0u) << "changes of plain values still read";
  }
  EXPECT_EQ(tried, 4);
}

TEST(SaveDirectReader, TheLargeRecordOfTheBenchmarkReadsDirectly) {
  SaveData d;
  d.perLevelSaveDataDictionary.emplace();
  d.currLevel = "Level4";
  for (int n = 2; n <= 6; ++n) {
    PerLevelSaveData r;
    std::vector<std::int32_t> ids(100, n);
    r.litTorches = r.notesRead = r.brokenSolidTiles = ids;
    r.activeFireballTilesData = std::vector<MovingFireballSaveData>(20, {n, 0.5f});
    r.lastQuickRespawner.levelName = "Level4";
    if (n == 4) r.activeZombiesPos = std::vector<ActiveZombieSaveData>(50, {n, {1.0f, 2.0f}});
    (*d.perLevelSaveDataDictionary)["Level" + std::to_string(n)] = r;
  }
  const std::vector<std::uint8_t> bytes = EncodeSaveData(d);
  SaveData direct;
  ASSERT_TRUE(Nrbf::ReadWriterStream(bytes, direct));
  EXPECT_EQ(direct, d);
}
