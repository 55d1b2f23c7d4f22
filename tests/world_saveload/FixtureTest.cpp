// The value .NET's BinaryFormatter wrote for a full save decodes to the content
// its JSON listing gives, and our own encoding of that content lays the
// records out as .NET does.

#include <gtest/gtest.h>

#include <bit>
#include <nlohmann/json.hpp>

#include "common/FixtureFile.hpp"
#include "world/saveload/Base64.hpp"
#include "world/saveload/SaveDataCodec.hpp"
#include "world/saveload/SaveDataJson.hpp"

using namespace Hob::SaveLoadSystem;
using gvtest::ReadFixture;

namespace {

/// Decodes the .NET value into `out`; a fatal failure when the fixture cannot
/// be read or does not decode.
void DecodeFixture(SaveData& out) {
  std::string text;
  ASSERT_TRUE(ReadFixture("nrbf/save-full.b64", text));
  const auto decoded = DecodeSaveDataText(text);
  ASSERT_TRUE(decoded) << decoded.error().message;
  out = *decoded;
}

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

}  // namespace

TEST(SaveFixture, DecodesToTheListedContent) {
  SaveData got;
  ASSERT_NO_FATAL_FAILURE(DecodeFixture(got));
  std::string json;
  ASSERT_TRUE(ReadFixture("nrbf/save-full.json", json));
  const auto expected = SaveDataFromJson(json);
  ASSERT_TRUE(expected) << expected.error().ToString();
  EXPECT_EQ(got, *expected);

  // The same comparison on the JSON trees, so a fault shared by both JSON
  // directions cannot hide one in the decoder.
  const auto listed = nlohmann::json::parse(json);
  const auto ours = nlohmann::json::parse(SaveDataToJson(got));
  EXPECT_EQ(ours, listed) << SaveDataToJson(got);
}

TEST(SaveFixture, SpotChecksWithoutTheJsonReader) {
  SaveData d;
  ASSERT_NO_FATAL_FAILURE(DecodeFixture(d));
  EXPECT_EQ(d.deathCount, 42);
  EXPECT_EQ(Bits(d.playTime), 0x4568DD00u);
  EXPECT_EQ(d.currLevel, "Level4");
  EXPECT_EQ(d.currentMusicTheme, "level3intro");
  EXPECT_EQ(d.collectibleCount, 7);
  EXPECT_EQ(d.notesShown, 3);
  EXPECT_TRUE(d.logoShown);
  ASSERT_TRUE(d.perLevelSaveDataDictionary);
  const auto& levels = *d.perLevelSaveDataDictionary;
  ASSERT_EQ(levels.size(), 5u);
  const auto& l3 = levels.at("Level3");
  EXPECT_EQ(Bits(l3.playerPosition.y), 0x33D6BF95u);
  EXPECT_FALSE(l3.beatenSeqDoorIds);
  EXPECT_EQ(l3.brokenSolidTiles, (std::vector<std::int32_t>{1001, 1002, 1050}));
  EXPECT_EQ(l3.lastQuickRespawner.playerFacingDirection, -1.0f);
  const auto& l4 = levels.at("Level4");
  ASSERT_TRUE(l4.activeZombiesPos);
  ASSERT_EQ(l4.activeZombiesPos->size(), 2u);
  EXPECT_EQ((*l4.activeZombiesPos)[1], (ActiveZombieSaveData{9, {33.0f, 7.75f}}));
  ASSERT_TRUE(l4.activeFireballTilesData);
  EXPECT_EQ((*l4.activeFireballTilesData)[2].id, 103);
  EXPECT_EQ(Bits((*l4.activeFireballTilesData)[2].time), 0x3DCCCCCDu);
  EXPECT_EQ(l4.lastQuickRespawner.lastDestSpawner, -1);
  EXPECT_EQ(l4.lastQuickRespawner.levelName, "Level4");
  EXPECT_EQ(levels.at("Level5").brokenSolidTiles, (std::vector<std::int32_t>{INT32_MAX, INT32_MIN, 0, -1}));
  EXPECT_EQ(levels.at("Level5").lastQuickRespawner.lastDestSpawner, INT32_MAX);
  EXPECT_FALSE(levels.at("Level6").lastQuickRespawner.levelName);
  EXPECT_EQ(levels.at("Level2").activeJumpBubbles, std::vector<std::int32_t>{});
}

TEST(SaveFixture, OurEncodingLaysOutTheRecordsAsDotNetDoes) {
  SaveData d;
  ASSERT_NO_FATAL_FAILURE(DecodeFixture(d));
  const std::vector<std::uint8_t> ours = EncodeSaveData(d);
  std::string text;
  ASSERT_TRUE(ReadFixture("nrbf/save-full.b64", text));
  std::vector<std::uint8_t> theirs;
  const auto b64 = Base64Decode(text, theirs);
  ASSERT_TRUE(b64) << b64.error().message;

  // Object ids are numbered differently (.NET skips some), so the streams
  // have the same records and length but are not byte-identical. Everything
  // up to the first id that differs is: the header, the library, and the
  // layouts of SaveData, the dictionary, the comparer, the pair array, the
  // pair record, PerLevelSaveData, SerializableV2, CameraStateData and
  // QuickRespawnerData, with the first level's values.
  EXPECT_EQ(ours.size(), theirs.size());
  const std::string theirText(theirs.begin(), theirs.end());
  const std::size_t lastLayout = theirText.find("lastDestSpawner");
  ASSERT_NE(lastLayout, std::string::npos);
  std::size_t same = 0;
  while (same < ours.size() && same < theirs.size() && ours[same] == theirs[same]) ++same;
  EXPECT_GT(same, lastLayout + 40) << "first difference at byte " << same;

  const auto back = DecodeSaveData(ours);
  ASSERT_TRUE(back) << back.error().message;
  EXPECT_EQ(*back, d);
}
