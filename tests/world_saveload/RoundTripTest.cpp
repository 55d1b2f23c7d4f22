// Every record shape encodes and decodes to the same content.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>

#include "RandomSaveData.hpp"
#include "world/saveload/SaveDataCodec.hpp"
#include "world/saveload/SaveDataJson.hpp"

using namespace Hob::SaveLoadSystem;

namespace {

// The copy into a string keeps zero bytes, so binary patterns can be searched for. The search
// resumes one byte after each hit, so overlapping matches count too.
std::size_t Occurrences(const std::vector<std::uint8_t>& bytes, std::string_view what) {
  const std::string text(bytes.begin(), bytes.end());
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// Mixes the array states: beatenZombieIds is present but empty, while arrays not set here, such as
// notesRead, keep their default. The name ends up in the respawner, so a caller can make it repeat
// a dictionary key.
PerLevelSaveData FullLevel(const std::string& name) {
  PerLevelSaveData r;
  r.litTorches = std::vector<std::int32_t>{1, 2};
  r.playerPosition = {1.5f, -2.0f};
  r.beatenZombieIds = std::vector<std::int32_t>{};
  r.activeFireballTilesData = std::vector<MovingFireballSaveData>{{7, 0.5f}};
  r.activeFireballTilesId = std::vector<std::int32_t>{7};
  r.activeZombiesPos = std::vector<ActiveZombieSaveData>{{3, {4.0f, 5.0f}}, {4, {6.0f, 7.0f}}};
  r.currCameraState = {true, false, 3.0f, 4.0f};
  r.lastQuickRespawner = {{false, true, 1.0f, 2.0f}, {9.0f, 8.0f}, -1.0f, name, 2};
  return r;
}

}  // namespace

// Takes each record through the binary, text and JSON forms. Plain equality is enough here because
// the generator yields no NaN. A failed ASSERT ends the whole test, and the trace then names the
// seed that rebuilds the record.
TEST(SaveRoundTrip, RandomRecordsEncodeAndDecodeToTheSameContent) {
  for (std::uint32_t seed = 1; seed <= 400; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const SaveData original = saveload_test::RandomSaveData(seed).Make();
    const std::vector<std::uint8_t> bytes = EncodeSaveData(original);
    const auto decoded = DecodeSaveData(bytes);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, original);
    // Deterministic and stable: the decoded record encodes to the same bytes.
    EXPECT_EQ(EncodeSaveData(*decoded), bytes);

    const auto viaText = DecodeSaveDataText(EncodeSaveDataText(original));
    ASSERT_TRUE(viaText) << viaText.error().message;
    EXPECT_EQ(*viaText, original);

    const auto fromJson = SaveDataFromJson(SaveDataToJson(original));
    ASSERT_TRUE(fromJson) << fromJson.error().ToString();
    EXPECT_EQ(*fromJson, original);
  }
}

TEST(SaveRoundTrip, HandPickedShapes) {
  struct Case {
    const char* name;
    SaveData data;
  };
  std::vector<Case> cases;
  cases.push_back({"all defaults: no dictionary, no strings", SaveData{}});
  {
    SaveData d;
    d.perLevelSaveDataDictionary.emplace();
    cases.push_back({"empty dictionary", d});
  }
  {
    SaveData d;
    d.perLevelSaveDataDictionary.emplace();
    (*d.perLevelSaveDataDictionary)[""] = PerLevelSaveData{};
    d.currLevel = "";
    cases.push_back({"empty level name and an all-default level", d});
  }
  {
    SaveData d;
    d.perLevelSaveDataDictionary.emplace();
    // Makes Level2 to Level6, each with "Level4" as its respawn level. With the dictionary key and
    // the two fields below, that one string is used eight times.
    for (int n = 2; n <= 6; ++n) (*d.perLevelSaveDataDictionary)["Level" + std::to_string(n)] = FullLevel("Level4");
    d.currLevel = "Level4";
    d.currentMusicTheme = "Level4";
    cases.push_back({"five full levels sharing strings", d});
  }
  {
    SaveData d;
    // A length of 300 does not fit in a single byte, unlike the short names in the other cases.
    const std::string longName(300, 'x');
    d.perLevelSaveDataDictionary.emplace();
    (*d.perLevelSaveDataDictionary)[longName] = FullLevel(longName);
    d.currLevel = longName;
    d.currentMusicTheme = longName;
    cases.push_back({"long strings, written in full each time", d});
  }
  {
    SaveData d;
    d.perLevelSaveDataDictionary.emplace();
    PerLevelSaveData r;
    r.brokenSolidTiles.emplace(100000);
    // The largest product is 99999 * 7919 = 791892081, which stays within a 32-bit int.
    for (int i = 0; i < 100000; ++i) (*r.brokenSolidTiles)[static_cast<std::size_t>(i)] = i * 7919;
    (*d.perLevelSaveDataDictionary)["Level2"] = r;
    cases.push_back({"an array of 100000 ids", d});
  }
  {
    SaveData d;
    d.perLevelSaveDataDictionary.emplace();
    for (int i = 0; i < 300; ++i) (*d.perLevelSaveDataDictionary)["L" + std::to_string(i)] = FullLevel("L0");
    cases.push_back({"300 levels (dictionary grows past .NET's first primes)", d});
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto decoded = DecodeSaveData(EncodeSaveData(c.data));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(*decoded, c.data);
  }
}

TEST(SaveRoundTrip, FloatBitsSurviveIncludingNanInfinityAndNegativeZero) {
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), -0.0f, std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max()};
  for (float f : specials) {
    SCOPED_TRACE(std::bit_cast<std::uint32_t>(f));
    SaveData d;
    d.playTime = f;
    d.perLevelSaveDataDictionary.emplace();
    PerLevelSaveData r;
    // The negated copy also tests the opposite sign of each special value, such as a NaN with its
    // sign bit flipped.
    r.playerPosition = {f, -f};
    (*d.perLevelSaveDataDictionary)["Level2"] = r;
    const auto decoded = DecodeSaveData(EncodeSaveData(d));
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(decoded->playTime), std::bit_cast<std::uint32_t>(f));
    const auto& p = decoded->perLevelSaveDataDictionary->at("Level2").playerPosition;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(p.y), std::bit_cast<std::uint32_t>(-f));

    const auto parsed = SaveDataFromJson(SaveDataToJson(d));
    ASSERT_TRUE(parsed) << parsed.error().ToString();
    const SaveData& fromJson = *parsed;
    // For JSON, a NaN only has to come back as some NaN; its sign and payload bits are not
    // compared. The other values must match bit for bit.
    if (std::isnan(f))
      EXPECT_TRUE(std::isnan(fromJson.playTime));
    else
      EXPECT_EQ(std::bit_cast<std::uint32_t>(fromJson.playTime), std::bit_cast<std::uint32_t>(f));
  }
}

// "Level4" is used four times here (a key, two respawners, currLevel) and "Level5" twice, yet each
// may appear once in the bytes. The patterns start with the length byte, 6 for these names, so
// that they match a stored string and not the tail of a longer one.
TEST(SaveRoundTrip, EachDistinctShortStringIsWrittenOnce) {
  SaveData d;
  d.perLevelSaveDataDictionary.emplace();
  (*d.perLevelSaveDataDictionary)["Level4"] = FullLevel("Level4");
  (*d.perLevelSaveDataDictionary)["Level5"] = FullLevel("Level4");
  d.currLevel = "Level4";
  d.currentMusicTheme = "Level5";
  const auto bytes = EncodeSaveData(d);
  EXPECT_EQ(Occurrences(bytes, "\x06Level4"), 1u);
  EXPECT_EQ(Occurrences(bytes, "\x06Level5"), 1u);
  // Class layouts are written once; later records of a class reuse them.
  EXPECT_EQ(Occurrences(bytes, "\x10PerLevelSaveData\x12"), 1u);
  // The literal is split because C is a hex digit and would otherwise be read as part of the \x0F
  // escape. 15 is the length of the name and 4 the low byte of the member count.
  EXPECT_EQ(Occurrences(bytes, "\x0F" "CameraStateData\x04"), 1u);
  // The explicit length is needed because a view built from the bare literal would stop at the
  // first zero byte. 27 is 20 for the name, 4 for the little-endian count, 1 for the next length
  // byte and 2 for "id".
  EXPECT_EQ(Occurrences(bytes, std::string_view("ActiveZombieSaveData\x02\0\0\0\x02id", 27)), 1u);
}

// Tries each proper prefix, from no bytes up to all but the last. The reported offset may equal n,
// the end of the input, but not exceed it, and the message must quote the same offset.
TEST(SaveRoundTrip, EveryTruncationIsAnErrorWithinTheInput) {
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    const std::vector<std::uint8_t> bytes = EncodeSaveData(saveload_test::RandomSaveData(seed).Make());
    for (std::size_t n = 0; n < bytes.size(); ++n) {
      const auto decoded = DecodeSaveData(std::span(bytes.data(), n));
      ASSERT_FALSE(decoded) << "seed " << seed << ", " << n << " of " << bytes.size() << " bytes";
      EXPECT_LE(decoded.error().offset, n);
      EXPECT_NE(decoded.error().message.find("(at byte " + std::to_string(decoded.error().offset) + ")"), std::string::npos)
          << decoded.error().message;
    }
  }
}

// Rejecting a damaged record and decoding it are both accepted outcomes. What does decode must
// survive another encode and decode. The engine has a fixed seed, so a run can be repeated with
// the same damage.
TEST(SaveRoundTrip, CorruptedBytesNeverCrashAndWhatDecodesIsStable) {
  std::mt19937 rng(20261223);
  std::size_t decodedCount = 0;
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    const std::vector<std::uint8_t> bytes = EncodeSaveData(saveload_test::RandomSaveData(seed).Make());
    for (int k = 0; k < 300; ++k) {
      std::vector<std::uint8_t> broken = bytes;
      // Overwrites one to three bytes. Positions may repeat and a new value may equal the old one,
      // so a copy can also end up unchanged.
      for (int flips = 1 + static_cast<int>(rng() % 3); flips > 0; --flips)
        broken[rng() % broken.size()] = static_cast<std::uint8_t>(rng());
      const auto decoded = DecodeSaveData(broken);
      if (!decoded) {
        EXPECT_LE(decoded.error().offset, broken.size());
        continue;
      }
      ++decodedCount;
      const auto again = DecodeSaveData(EncodeSaveData(*decoded));
      ASSERT_TRUE(again) << again.error().message;
      if (!(*again == *decoded)) {
        // Only a NaN produced by the corruption may make the two unequal.
        EXPECT_NE(SaveDataToJson(*again).find("NaN"), std::string::npos);
      }
    }
  }
  // Without this check the test would also pass if every damaged copy were rejected and the second
  // round trip never ran.
  EXPECT_GT(decodedCount, 0u);  // some corruptions hit plain values and still decode
}
