/*
 * Breaks the JSON listing of a full save one substring at a time and checks that SaveDataFromJson
 * refuses each result with an error text that holds the expected path and reason. Each case edits
 * a fresh copy of the fixture, so the refusal comes from that one edit alone.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/FixtureFile.hpp"
#include "world/saveload/SaveDataJson.hpp"

using namespace Hob::SaveLoadSystem;

TEST(SaveJson, BadMembersNameTheirPath) {
  std::string fixture;
  ASSERT_TRUE(gvtest::ReadFixture("nrbf/save-full.json", fixture));
  struct Case {
    // Must match the fixture's text exactly, spacing included; only the first occurrence is
    // replaced.
    const char* find;
    const char* replace;
    // Looked for anywhere in the error text, so a message that starts with a colon leaves the path
    // before it unchecked.
    const char* message;
  };
  const Case cases[] = {
      {"\"deathCount\": 42", "\"deathCount\": 2147483648", "deathCount: expected a 32-bit integer"},
      {"\"deathCount\": 42", "\"deathCount\": 4.5", "deathCount: expected a 32-bit integer"},
      {"\"notesShown\": 3", "\"notesShown\": -1", "notesShown: expected an integer from 0 to 65535"},
      {"\"logoShown\": true", "\"logoShown\": 1", "logoShown: expected true or false"},
      {"\"playTime\": 3725.8125", "\"playTime\": \"soon\"", "playTime: expected a number"},
      {"\"playTime\": 3725.8125", "\"playTime\": 1e300", "playTime: the number is out of the range of a 32-bit float"},
      {"\"litTorches\": [1, 2, 3]", "\"litTorches\": [1, \"2\", 3]",
       "perLevelSaveDataDictionary.Level2.litTorches[1]: expected a 32-bit integer"},
      {"\"torchesLit\": 0", "\"torchesLit\": 0, \"extra\": 1", ": unknown member 'extra'"},
      {"\"notesShown\": 3,", "", ": missing member 'notesShown'"},
      {"\"levelName\": \"Level2\"", "\"levelName\": 2",
       "perLevelSaveDataDictionary.Level2.lastQuickRespawner.levelName: expected a string or null"},
      {"\"collectibleCount\": 7", "\"collectibleCount\": 7,,", "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.replace);
    std::string text = fixture;
    const auto at = text.find(c.find);
    // Stops here when the fixture no longer holds the text, as replace would throw on npos.
    ASSERT_NE(at, std::string::npos);
    text.replace(at, std::strlen(c.find), c.replace);
    const auto out = SaveDataFromJson(text);
    ASSERT_FALSE(out);
    const std::string error = out.error().ToString();
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}
