// Runs the built savetool binary.

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "common/FixtureFile.hpp"
#include "engine/store/SettingsStore.hpp"

namespace fs = std::filesystem;

namespace {

// Reads in binary so that byte-for-byte comparisons hold. A file that can't be opened gives an
// empty string, the same as an empty file.
std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

using gvtest::FixturePath;
using gvtest::ReadFixture;

// What one run left behind: its exit status, or -1 when it did not exit normally, and the full
// text of both output streams.
struct Result {
  int status;
  std::string out;
  std::string err;
};

// Gives each test a directory of its own, named by process id and test name, so test processes
// running at once don't share files. Inputs, captured output and stores are kept in it.
class SaveTool : public ::testing::Test {
 protected:
  void SetUp() override {
    _dir = fs::temp_directory_path() / ("savetool-test-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id and name may have left if it ended
    // before TearDown.
    fs::remove_all(_dir);
    fs::create_directories(_dir);
  }
  void TearDown() override { fs::remove_all(_dir); }

  fs::path Write(const std::string& name, const std::string& content) {
    const fs::path p = _dir / name;
    // The stream is a temporary, closed at the end of this statement, so the content is on disk
    // before a tool run opens the path. Writing the same name again replaces the file.
    std::ofstream(p, std::ios::binary) << content;
    return p;
  }

  /// Runs savetool with `args`, stdin from `input` (a file) when given.
  Result Run(const std::string& args, const fs::path& input = {}) {
    // Both files are overwritten by the next Run, which is why Result holds their text and not
    // their paths.
    const fs::path out = _dir / "stdout", err = _dir / "stderr";
    // The paths added here are quoted for the shell, but args goes in as it stands: callers quote
    // their own paths, and no path may contain a single quote.
    std::string cmd = std::string("'") + SAVETOOL_PATH + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    // Without an input file the tool reads end of file at once and can't wait on the terminal of
    // whoever runs the tests.
    cmd += input.empty() ? " </dev/null" : " <'" + input.string() + "'";
    const int raw = std::system(cmd.c_str());
    // system() returns a wait status, not the exit code, and WEXITSTATUS has a meaning only when
    // WIFEXITED holds. The files are read after the command has ended, so they are complete.
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
  }

  fs::path _dir;
};

}  // namespace

TEST_F(SaveTool, DecodesTheDotNetValueToItsListing) {
  std::string json, value;
  ASSERT_TRUE(ReadFixture("nrbf/save-full.json", json));
  ASSERT_TRUE(ReadFixture("nrbf/save-full.b64", value));
  const auto listed = nlohmann::json::parse(json);
  const Result fromFile = Run("decode '" + FixturePath("nrbf/save-full.b64").string() + "'");
  // Asserted before parsing, because parse throws on text that isn't JSON and would hide the
  // tool's own message.
  ASSERT_EQ(fromFile.status, 0) << fromFile.err;
  EXPECT_EQ(nlohmann::json::parse(fromFile.out), listed);
  // From stdin, with the line break a pipe or an editor adds.
  const Result fromStdin = Run("decode", Write("with-newline.b64", value + "\n"));
  ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
  EXPECT_EQ(nlohmann::json::parse(fromStdin.out), listed);
}

// Compares the parsed listings, not the Base64 text, so the encoder may lay out its bytes
// differently from the fixture as long as the same record comes back.
TEST_F(SaveTool, EncodeThenDecodeGivesTheSameRecord) {
  std::string json;
  ASSERT_TRUE(ReadFixture("nrbf/save-full.json", json));
  const Result encoded = Run("encode '" + FixturePath("nrbf/save-full.json").string() + "'");
  ASSERT_EQ(encoded.status, 0) << encoded.err;
  const Result decoded = Run("decode", Write("ours.b64", encoded.out));
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_EQ(nlohmann::json::parse(decoded.out), nlohmann::json::parse(json));
}

TEST_F(SaveTool, BadValuesExitNonZeroWithTheReadersMessage) {
  std::string value;
  ASSERT_TRUE(ReadFixture("nrbf/save-full.b64", value));
  // 400 is a multiple of four, so the cut falls between Base64 groups: 100 groups give 300 whole
  // bytes. The text still decodes, and the failure comes from the record reader.
  const std::string truncated = value.substr(0, 400);
  // One case for each stage of decoding: a character outside the alphabet (0x20, the first space),
  // valid Base64 without the stream header, and a record that starts well but ends early.
  const std::pair<std::string, std::string> cases[] = {
      {"not base64 at all!!!", "character 0x20 is not in the Base64 alphabet"},
      {"aGVsbG8gd29ybGQ=", "does not start with a stream header"},
      {truncated, "record is broken: NRBF: a class name of 219 bytes does not fit"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(message);
    const Result r = Run("decode", Write("bad.b64", text));
    EXPECT_EQ(r.status, 1);
    // A failed decode prints nothing on stdout, so a script that pipes it never receives half a
    // listing.
    EXPECT_TRUE(r.out.empty());
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
  // This is well-formed JSON, so the error has to come from the check for the save's members and
  // not from the JSON parser.
  const Result badJson = Run("encode", Write("bad.json", "{\"deathCount\": 1}"));
  EXPECT_EQ(badJson.status, 1);
  EXPECT_NE(badJson.err.find("missing member"), std::string::npos) << badJson.err;
}

TEST_F(SaveTool, ShowListsEveryKeyWithTheSaveDecoded) {
  std::string save, json;
  ASSERT_TRUE(ReadFixture("nrbf/save-full.b64", save));
  ASSERT_TRUE(ReadFixture("nrbf/save-full.json", json));
  {
    // The block closes the store before the tool starts: Flush and Shutdown come first, so the
    // tool and the snapshot below both see the finished file.
    engine::SettingsStore store(engine::SettingsStore::FileIn(_dir));
    store.SetString("GloomvaultSaveData", save);
    store.SetString("GloomvaultSaveData.unreadable", "kept for support");
    store.SetInt("Vsync", 1);
    store.SetFloat("MusicVolume", 0.75f);
    store.SetString("GameLanguage", "English");
    store.Flush();
    store.Shutdown();
  }
  const std::string before = Slurp(engine::SettingsStore::FileIn(_dir));
  const Result r = Run("show --data-dir '" + _dir.string() + "'");
  // The .unreadable entry can't be decoded, yet the status is 0: its text and error are listed and
  // the run still counts as a success. The same trouble under the main save key gives 1, as the
  // next test shows.
  ASSERT_EQ(r.status, 0) << r.err;
  const auto shown = nlohmann::json::parse(r.out);
  EXPECT_EQ(shown["GloomvaultSaveData"], nlohmann::json::parse(json));
  EXPECT_EQ(shown["GloomvaultSaveData.unreadable"]["text"], "kept for support");
  EXPECT_NE(shown["GloomvaultSaveData.unreadable"]["error"].get<std::string>().find("Base64"), std::string::npos);
  EXPECT_EQ(shown["Vsync"], 1);
  // 0.75 has an exact binary form, so the stored float and the parsed double compare equal without
  // a tolerance.
  EXPECT_EQ(shown["MusicVolume"], 0.75);
  EXPECT_EQ(shown["GameLanguage"], "English");
  // Matches the five keys set above, so an entry the tool added by itself would show up here. The
  // lookups can't change the count, because shown is const.
  EXPECT_EQ(shown.size(), 5u);
  EXPECT_EQ(Slurp(engine::SettingsStore::FileIn(_dir)), before);  // show only reads
}

TEST_F(SaveTool, ShowOfAnUnreadableSaveListsTheRestAndExitsNonZero) {
  {
    engine::SettingsStore store(engine::SettingsStore::FileIn(_dir));
    store.SetString("GloomvaultSaveData", "AAEAAAD/////AQAAAAAAAAAMAgAAAA==");
    store.SetInt("FirstRun", 0);
    store.Flush();
    store.Shutdown();
  }
  const Result r = Run("show --data-dir '" + _dir.string() + "'");
  // The status reports the bad save, but stdout still holds complete JSON: the other keys keep
  // their values, and the save's entry carries the error.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("NRBF: truncated"), std::string::npos) << r.err;
  const auto shown = nlohmann::json::parse(r.out);
  EXPECT_EQ(shown["FirstRun"], 0);
  EXPECT_NE(shown["GloomvaultSaveData"]["error"].get<std::string>().find("NRBF"), std::string::npos);
}

// A store that doesn't exist counts as empty, not as an error. Status 2 is kept for wrong usage:
// no command, an unknown command, or show without its directory. Status 1 is for bad data or a
// missing key.
TEST_F(SaveTool, ShowOfAMissingStoreIsEmptyAndWrongUsageIsStatusTwo) {
  const Result empty = Run("show --data-dir '" + (_dir / "nothing-here").string() + "'");
  EXPECT_EQ(empty.status, 0) << empty.err;
  EXPECT_EQ(nlohmann::json::parse(empty.out), nlohmann::json::object());
  EXPECT_EQ(Run("").status, 2);
  EXPECT_EQ(Run("frobnicate").status, 2);
  EXPECT_EQ(Run("show").status, 2);
}

namespace {

// A tester's round: a saved game from JSON into a fresh store, a setting
// changed, both read back by the game's own store reader.
TEST_F(SaveTool, SetSaveAndSetWriteTheStoreAsTheGameReadsIt) {
  // This directory is not created here, so set-save has to make it.
  const fs::path data = _dir / "data";
  const Result decoded = Run("decode '" + FixturePath("nrbf/save-full.b64").string() + "'");
  ASSERT_EQ(decoded.status, 0) << decoded.err;
  auto json = nlohmann::json::parse(decoded.out);
  // A changed member proves that the edited JSON reached the store: show must report 20 at the
  // end.
  json["powerUpLevel"] = 20;
  const fs::path save = Write("save.json", json.dump());
  Result r = Run("set-save --data-dir '" + data.string() + "' '" + save.string() + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  // One set/get round. extra holds a further option for set, and readBack is what get must print,
  // without its newline.
  struct Case {
    const char* key;
    const char* value;
    const char* extra;
    const char* readBack;
  } cases[] = {{"BonusUnlocked", "1", "", "1"}, {"MusicVolume", "0.25", "", "0.25"},
               {"GameLanguage", "French", "", "French"}, {"Code", "7", "--string", "7"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // set and get are separate processes, so the value can pass between them only through the
    // store file.
    r = Run(std::string("set --data-dir '") + data.string() + "' " + c.key + " " + c.value + " " + c.extra);
    ASSERT_EQ(r.status, 0) << r.err;
    r = Run(std::string("get --data-dir '") + data.string() + "' " + c.key);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, std::string(c.readBack) + "\n");
  }
  // Opened after the last set, so these values come from the file. The typed getters also check
  // the kind chosen for each value: 1 reads as an int, 0.25 as a float, and 7 as text because of
  // --string.
  engine::SettingsStore store(engine::SettingsStore::FileIn(data));
  EXPECT_EQ(store.GetInt("BonusUnlocked"), 1);
  EXPECT_FLOAT_EQ(store.GetFloat("MusicVolume"), 0.25f);
  EXPECT_EQ(store.GetString("GameLanguage"), "French");
  EXPECT_EQ(store.GetString("Code"), "7");
  r = Run("show --data-dir '" + data.string() + "'");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(nlohmann::json::parse(r.out)["GloomvaultSaveData"]["powerUpLevel"], 20);
  // The stored Base64 text is accepted as it is.
  std::string value;
  ASSERT_TRUE(ReadFixture("nrbf/save-full.b64", value));
  const fs::path b64 = Write("save.b64", value);
  EXPECT_EQ(Run("set-save --data-dir '" + data.string() + "' '" + b64.string() + "'").status, 0);
}

TEST_F(SaveTool, SetSaveRefusesWhatIsNoSaveAndLeavesTheStoreAlone) {
  const fs::path data = _dir / "data";
  // Puts one key in the store first, so there is content that a refused save could damage.
  ASSERT_EQ(Run("set --data-dir '" + data.string() + "' Kept 3").status, 0);
  const std::string before = Slurp(engine::SettingsStore::FileIn(data));
  // The first text parses as JSON but has a string where a number belongs; the second is neither
  // JSON nor Base64. Both must be refused with a message that names the file.
  for (const char* bad : {"{\"deathCount\": \"many\"}", "not base64 at all!"}) {
    SCOPED_TRACE(bad);
    const fs::path f = Write("bad.txt", bad);
    const Result r = Run("set-save --data-dir '" + data.string() + "' '" + f.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(f.string()), std::string::npos) << r.err;
    EXPECT_EQ(Slurp(engine::SettingsStore::FileIn(data)), before);
  }
  // A key that isn't there is a failed lookup, status 1; a set without a value is wrong usage,
  // status 2.
  EXPECT_EQ(Run("get --data-dir '" + data.string() + "' Missing").status, 1);
  EXPECT_EQ(Run("set --data-dir '" + data.string() + "' OnlyKey").status, 2);
}

}  // namespace
