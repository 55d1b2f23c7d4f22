// Saved games written by other builds of the game: the same records with
// their classes in a namespace, nested in a class, or in a library of another
// name. The reader binds a game record by its simple name; a record of
// another class is still refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RandomSaveData.hpp"
#include "world/saveload/SaveDataCodec.hpp"

namespace {

using namespace Hob::SaveLoadSystem;

/// Replaces each length-prefixed class name `from` (a one-byte length, as
/// every name here is short) by `to`; answers how many were replaced.
int Rename(std::vector<std::uint8_t>& bytes, const std::string& from, const std::string& to) {
  std::vector<std::uint8_t> needle{static_cast<std::uint8_t>(from.size())};
  needle.insert(needle.end(), from.begin(), from.end());
  std::vector<std::uint8_t> with{static_cast<std::uint8_t>(to.size())};
  with.insert(with.end(), to.begin(), to.end());
  int n = 0;
  for (size_t i = 0; i + needle.size() <= bytes.size();) {
    if (std::equal(needle.begin(), needle.end(), bytes.begin() + static_cast<long>(i))) {
      bytes.erase(bytes.begin() + static_cast<long>(i), bytes.begin() + static_cast<long>(i + needle.size()));
      bytes.insert(bytes.begin() + static_cast<long>(i), with.begin(), with.end());
      i += with.size();
      ++n;
    } else {
      ++i;
    }
  }
  return n;
}

const char* const kClasses[] = {"SaveData", "PerLevelSaveData", "QuickRespawnerData", "CameraStateData",
                                "SerializableV2"};

TEST(SaveFromOtherBuilds, RecordsBindByTheirSimpleNameInAnyNamespaceOrNesting) {
  const SaveData d = saveload_test::RandomSaveData(7).Make();
  const std::vector<std::uint8_t> ours = EncodeSaveData(d);
  struct Shape {
    const char* what;
    std::string (*name)(const std::string&);
  } shapes[] = {
      {"in a namespace", [](const std::string& c) { return "Gloomvault.Saves." + c; }},
      {"nested in a class", [](const std::string& c) { return "Gloomvault.Game+" + c; }},
      {"nested in a namespaced class", [](const std::string& c) { return "A.B+C+" + c; }},
  };
  for (const Shape& s : shapes) {
    SCOPED_TRACE(s.what);
    std::vector<std::uint8_t> bytes = ours;
    int renamed = 0;
    for (const char* c : kClasses) renamed += Rename(bytes, c, s.name(c));
    ASSERT_GT(renamed, 0);
    ASSERT_NE(bytes, ours);
    auto decoded = DecodeSaveData(bytes);
    ASSERT_TRUE(decoded) << decoded.error().ToString();
    EXPECT_EQ(*decoded, d);
  }
  // Another class of the same length and a name that only ends like ours stay refused.
  for (const char* other : {"SaveDatb", "Game.MySaveData", "SaveData2"}) {
    SCOPED_TRACE(other);
    std::vector<std::uint8_t> bytes = ours;
    ASSERT_EQ(Rename(bytes, "SaveData", other), 1);
    EXPECT_FALSE(DecodeSaveData(bytes));
  }
}

}  // namespace
