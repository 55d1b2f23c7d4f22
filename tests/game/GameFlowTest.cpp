// The game binary's flow, headless: start-up, the main menu, a level and
// back, driven by an input script, with the state dump at the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/log/Log.hpp"
#include "core/frame/GameSettings.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/GameApp.hpp"

namespace {

// Gives each test its own folder and one set of options. Runs within a test share the data folder,
// so settings, saves and logs carry over from one Run to the next unless the test removes "data"
// in between.
class GameFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's folders.
        dir =
            std::filesystem::temp_directory_path() / ("gv_flow_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        opts.headless = true;
        opts.dataDir = (dir / "data").string();
        // The source tree's content is used in place, so a test that wants to break a content file
        // has to work on a copy.
        opts.contentDir = std::string(GV_SOURCE_DIR) + "/content";
        opts.dumpState = true;
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // Every call writes the same input.txt, so a new script replaces the one before it, and a path
    // kept from an earlier call now leads to the new text.
    std::string Script(const std::string& text) {
        auto p = dir / "input.txt";
        std::ofstream(p) << text;
        return p.string();
    }
    // Runs the game with the current options. A run expected to fail gives back a null JSON value,
    // as its output is not parsed; its message is left in errText for the test to search.
    nlohmann::json Run(int expectStatus = 0) {
        std::ostringstream out, err;
        int status = RunGame(opts, out, err);
        EXPECT_EQ(status, expectStatus) << err.str();
        errText = err.str();
        if (expectStatus != 0) return {};
        return nlohmann::json::parse(out.str());
    }
    /// The trace's rows as fields, keyed by frame (the last row of a frame).
    std::map<int, std::vector<std::string>> TraceRows(const std::string& path) {
        // The first line becomes the header that Column searches, so TraceRows has to run before
        // Column. The first field of every further line is its frame number, and a later row for
        // the same frame replaces the earlier one.
        std::map<int, std::vector<std::string>> rows;
        std::ifstream f(path);
        std::string line;
        std::getline(f, line);
        header = Split(line);
        while (std::getline(f, line)) {
            auto v = Split(line);
            rows[std::stoi(v.at(0))] = v;
        }
        return rows;
    }
    // Empty fields in the middle are kept, so the columns stay aligned: "a,,b" gives three fields.
    // An empty field at the very end is dropped: "a,b," gives two.
    static std::vector<std::string> Split(const std::string& line) {
        std::vector<std::string> v;
        std::stringstream ss(line);
        for (std::string c; std::getline(ss, c, ',');) v.push_back(c);
        return v;
    }
    size_t Column(const std::string& name) const {
        auto it = std::find(header.begin(), header.end(), name);
        EXPECT_NE(it, header.end()) << name;
        return static_cast<size_t>(it - header.begin());
    }
    std::vector<std::string> header;
    std::filesystem::path dir;
    GameOptions opts;
    std::string errText;
};

TEST_F(GameFlowTest, MainMenuNewGameLevelAndBackToTheMenu) {
    opts.inputScript = Script(
        "5 key UpArrow down\n5 key DownArrow down\n5 key Return tap   # New game, the intro skipped\n"
        "88 key UpArrow up\n88 key DownArrow up\n300 key Escape tap  # the pause menu\n"
        "330 key DownArrow down\n333 key DownArrow up\n340 key DownArrow down\n343 key DownArrow up\n"
        "350 key Return tap  # past Options to Quit\n");
    // The first run stops at frame 150, well before the Escape at 300, to look at the level in
    // play. The second run starts over with the same script and goes on through the pause menu.
    opts.frames = 150;
    auto mid = Run();
    EXPECT_EQ(mid["scene"], "Level2");
    EXPECT_EQ(mid["currentLevel"], "Level2");
    EXPECT_EQ(mid["mode"], "Normal");
    EXPECT_EQ(mid["paused"], false);
    EXPECT_GT(mid["playTime"].get<double>(), 0.5);
    EXPECT_TRUE(mid["musicTheme"] == "level2intro" || mid["musicTheme"] == "level2loop") << mid["musicTheme"];
    opts.frames = 500;
    auto end = Run();
    EXPECT_EQ(end["scene"], "MainMenu");
    EXPECT_EQ(end["currentLevel"], "");
    // The level's theme stopped with the return, and the menu's own is heard
    // (after the application's reset, which stops all music).
    EXPECT_TRUE(end["musicTheme"] == "menuintro" || end["musicTheme"] == "menuloop") << end["musicTheme"];
    EXPECT_TRUE(end["paused"].is_null()) << "no game state in the menu";
}

namespace {
/// Notes, at the moment the quit to the menu logs "saved", whether the store
/// file on disk already holds a saved game.
struct SavedLineWatch {
    // The log calls OnLine with a plain pointer to this struct, so the struct has to outlive its
    // registration as a listener.
    std::filesystem::path storeFile;
    int seen = 0;
    bool onDisk = false;
    static void OnLine(void* user, engine::LogLevel, std::string_view line) {
        auto* self = static_cast<SavedLineWatch*>(user);
        if (line.find("Quit to the main menu: saved") == std::string_view::npos) return;
        ++self->seen;
        // The file is read inside the log call itself, so it shows what was on disk when the line
        // was logged, not what a later write added.
        std::ifstream f(self->storeFile);
        std::stringstream text;
        text << f.rdbuf();
        self->onDisk = text.str().find("GloomvaultSaveData") != std::string::npos;
    }
};
}  // namespace

TEST_F(GameFlowTest, TheQuitToTheMenuSavesAndContinueGoesBack) {
    // New game (its flash and fade take a second), 1.5 s of play with the
    // character run to the right, back to the menu through the pause menu's
    // Quit (saving) from frame 150; Continue at 315. Up and Down held when the
    // level starts loading (after the flash) skip the intro slides.
    const std::string play = "5 key UpArrow down\n5 key DownArrow down\n5 key Return tap\n88 key UpArrow up\n"
                             "88 key DownArrow up\n90 key RightArrow down\n100 key RightArrow up\n"
                             "150 key Escape tap\n180 key DownArrow down\n183 key DownArrow up\n"
                             "190 key DownArrow down\n193 key DownArrow up\n200 key Return tap\n";
    opts.inputScript = Script(play);
    // One frame short of the Escape at 150, so this run ends still in play.
    opts.frames = 149;
    const auto before = Run();  // the game as it is just before the quit
    ASSERT_EQ(before["scene"], "Level2");
    const double playedBefore = before["playTime"].get<double>();
    // With a second or more already played, a Continue that wrongly began near 0 would stand out
    // against this value.
    ASSERT_GT(playedBefore, 1.0);

    // The second run starts without anything the first one stored, so that the first menu entry is
    // New game again and the script's Return picks it.
    std::filesystem::remove_all(dir / "data");
    SavedLineWatch watch;
    watch.storeFile = engine::SettingsStore::FileIn(opts.dataDir);
    const int listener = engine::Log::AddListener(&SavedLineWatch::OnLine, &watch);
    opts.inputScript = Script(play + "315 key Return tap   # Continue\n");
    opts.frames = 400;
    const auto j = Run();
    // Removed before the next Run, so that seen counts the lines of this run alone.
    engine::Log::RemoveListener(listener);
    EXPECT_EQ(watch.seen, 1);
    EXPECT_TRUE(watch.onDisk) << "\"saved\" is logged once the value is on disk";
    EXPECT_EQ(j["scene"], "Level2");
    EXPECT_EQ(j["currentLevel"], "Level2");
    // The restored game goes on from the saved play time (not from 0): a
    // few frames have run since the Continue (its flash and the load first).
    EXPECT_GE(j["playTime"].get<double>(), playedBefore);
    // Together the two bounds leave a window of one second: with 1.5 s played before the quit, the
    // restored game has to show at least 1.5 and less than 2.5.
    EXPECT_LT(j["playTime"].get<double>(), playedBefore + 1.0);
    // The next run offers the saved game.
    opts.inputScript.clear();
    // No input and the same data folder: the menu is left standing, with the save of the last run
    // to offer.
    opts.frames = 30;
    const auto menu = Run();
    EXPECT_EQ(menu["scene"], "MainMenu");
    ASSERT_TRUE(menu["menu"].is_array());
    EXPECT_EQ(menu["menu"][0], "Continue");
}

TEST_F(GameFlowTest, BonusModeIsOfferedOnlyOnceUnlocked) {
    // Down then Confirm: the second entry (Options while the bonus is locked).
    opts.inputScript = Script("5 key DownArrow down\n8 key DownArrow up\n12 key Return tap\n");
    // The data folder is new here, so there is neither a saved game nor an unlocked bonus, and the
    // menu has its three basic entries.
    opts.frames = 100;
    auto locked = Run();
    EXPECT_EQ(locked["menu"], nlohmann::json::array({"New game", "Options", "Quit"}));
    EXPECT_EQ(locked["optionsShown"], true) << "the second entry was Options";
    EXPECT_EQ(locked["currentLevel"], "");

    {
        // The store is written, flushed and shut down within this block, so the value is on disk
        // before the next run opens the file.
        engine::SettingsStore store(engine::SettingsStore::FileIn(opts.dataDir));
        store.SetInt("BonusUnlocked", 1);
        store.Flush();
        store.Shutdown();
    }
    // The same script as before: Down once, then Return. Only the stored flag differs, and it
    // moves Options from the second place to the third.
    opts.frames = 300;
    auto unlocked = Run();
    EXPECT_EQ(unlocked["frame"], 300);
    EXPECT_EQ(unlocked["currentLevel"], "Level7") << "the second entry was Mabel's dream";
    EXPECT_EQ(unlocked["mode"], "MabelsDream");
    opts.inputScript.clear();
    opts.frames = 10;
    // The list has no Continue in it either: the bonus run that ended above left no saved game to
    // offer.
    EXPECT_EQ(Run()["menu"], nlohmann::json::array({"New game", "Mabel's dream", "Options", "Quit"}));
}

TEST_F(GameFlowTest, StartingAtALevelDirectly) {
    // No input script is needed: the level option takes the place of the menu.
    opts.level = "Level4";
    opts.frames = 30;
    auto j = Run();
    EXPECT_EQ(j["currentLevel"], "Level4");
    EXPECT_EQ(j["paused"], false);
}

TEST_F(GameFlowTest, ALevelOpenedDirectlyLeavesTheSavedGameAloneUnlessAskedToSave) {
    // A saved game from a normal run: new game, back to the menu.
    opts.inputScript = Script(
        "5 key Return tap\n120 key Escape tap\n150 key DownArrow down\n153 key DownArrow up\n160 key DownArrow down\n"
        "163 key DownArrow up\n170 key Return tap\n");
    opts.frames = 260;
    Run();
    // Opens the store file anew on each call, since the runs in between may have rewritten it.
    auto storedSave = [&] {
        engine::SettingsStore store(engine::SettingsStore::FileIn(opts.dataDir));
        return store.GetString("GloomvaultSaveData");
    };
    const std::string saved = storedSave();
    // With an empty string here, the comparison after the Level4 run would pass without any save
    // having been at stake.
    ASSERT_FALSE(saved.empty());
    // Level4 opened directly, played and quit (the quit save runs).
    opts.inputScript.clear();
    opts.level = "Level4";
    opts.frames = 60;
    Run();
    EXPECT_EQ(storedSave(), saved) << "--level alone writes no saved game";
    // The level and the frame count stay as they were, so a changed save can only come from this
    // option.
    opts.saveFromLevel = true;
    Run();
    EXPECT_NE(storedSave(), saved) << "--save asks for the usual saves";
}

TEST_F(GameFlowTest, EverySuitsAnimatorHasTheParametersThePlayerSets) {
    opts.level = "Level2";
    opts.frames = 40;
    // Naked, then each suit's controller (the power-up that picks it).
    for (int bits : {0, 1, 2, 4, 8}) {
        SCOPED_TRACE(bits);
        opts.powerUp = bits;
        // Made anew for each value, so the count below covers one run and a complaint is traced to
        // the bits that caused it.
        engine::LogCapture log(true);
        // Shows that the bits reached the player; without it a run in the wrong suit could pass
        // the log check.
        EXPECT_EQ(Run()["player"]["pupLevel"], bits);
        EXPECT_EQ(log.Count("parameter"), 0) << log.Dump();
    }
}

TEST_F(GameFlowTest, PowerUpBitsAreGivenToThePlayerOfTheLevel) {
    opts.level = "Level2";
    opts.frames = 30;
    EXPECT_EQ(Run()["player"]["pupLevel"], 0);
    // 20 is 16 + 4, so two bits are set at once, and the player has to report the sum unchanged.
    opts.powerUp = 20;  // gauntlets and endless jetpack, as in the save's bits
    EXPECT_EQ(Run()["player"]["pupLevel"], 20);
}

TEST_F(GameFlowTest, ATapMadeWhilePausedNeverReachesThePlayer) {
    // With the dash: a tap of Right while the pause notice shows must not
    // arm the dash buffer after the resume; a tap after it does.
    opts.level = "Level2";
    opts.powerUp = 1;
    opts.traceFile = (dir / "trace.csv").string();
    opts.inputScript = Script("100 key Escape tap   # pause\n110 key RightArrow tap\n"
                              "120 key Return tap   # resume\n180 key RightArrow tap\n");
    opts.frames = 200;
    Run();
    // Reads the header as well, which the Column calls on the next line depend on.
    auto rows = TraceRows(opts.traceFile);
    const size_t paused = Column("paused"), buffer = Column("dashBuffer");
    // Frame 115 lies between the pause at 100 and the resume at 120. The row is checked for first
    // because rows[115] would otherwise quietly add an empty one.
    ASSERT_TRUE(rows.count(115)) << "the player writes its row while paused too";
    EXPECT_EQ(rows[115][paused], "1");
    EXPECT_EQ(rows[99][paused], "0");
    // Covers the pause, the tap made in it at 110 and the time after the resume, up to the frame
    // before the second tap. Frames without a row are skipped.
    for (int f = 100; f < 180; ++f) {
        if (!rows.count(f)) continue;
        SCOPED_TRACE(f);
        EXPECT_EQ(rows[f][buffer], "0") << "an edge made while paused was handed to the player";
    }
    bool armed = false;
    // The tap at 180 may take a frame or more to show in the trace, so one armed row among frames
    // 180 to 185 is enough.
    for (int f = 180; f < 186; ++f) armed = armed || (rows.count(f) && rows[f][buffer] == "1");
    EXPECT_TRUE(armed) << "a tap after the resume arms the dash buffer";
}

TEST_F(GameFlowTest, ARequiredSceneThatFailsToLoadStopsTheStartWithAnErrorInTheLog) {
    // A content copy with a broken common scene or player prefab.
    struct Case {
        const char* file;
        const char* how;  ///< "start": a new game from the menu; "level": --level
    } cases[] = {{"scenes/Common.json", "start"}, {"prefabs/Player.json", "start"}, {"prefabs/Player.json", "level"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.how);
        const auto content = dir / "content";
        // Content and data are both cleared for every case, so neither the file broken in the last
        // case nor its log can make this one pass.
        std::filesystem::remove_all(content);
        std::filesystem::remove_all(dir / "data");
        std::filesystem::copy(opts.contentDir, content, std::filesystem::copy_options::recursive);
        // Opening the stream empties the copied file, and the text put in its place is an object
        // that is never closed, so it cannot be parsed as JSON.
        std::ofstream(content / c.file) << "{ \"name\": \"broken\", ";
        // The changes go into a copy of the options: opts.contentDir must keep naming the intact
        // content, which the next case copies from.
        GameOptions o = opts;
        o.contentDir = content.string();
        o.frames = 200;
        if (std::string(c.how) == "level")
            o.level = "Level2";
        else
            o.inputScript = Script("5 key Return tap   # New game\n");
        // RunGame is called directly, since Run would use the fixture's own options and not this
        // copy.
        std::ostringstream out, err;
        EXPECT_EQ(RunGame(o, out, err), 1) << err.str();
        EXPECT_NE(err.str().find(c.file), std::string::npos) << err.str();
        std::ifstream logFile(dir / "data" / "gloomvault.log");
        std::stringstream log;
        log << logFile.rdbuf();
        EXPECT_NE(log.str().find("[ERROR]"), std::string::npos) << log.str();
        EXPECT_NE(log.str().find(c.file), std::string::npos) << "the log file names the broken file:\n" << log.str();
    }
}

TEST_F(GameFlowTest, TheLogFileHoldsThisRunAndThePreviousOneOnly) {
    const auto data = dir / "data";
    auto read = [](const std::filesystem::path& p) {
        std::ifstream f(p);
        std::stringstream ss;
        ss << f.rdbuf();
        return ss.str();
    };
    opts.frames = 5;
    // Each run marks its log with its own bad flag value, so the runs can be told apart.
    for (int run = 1; run <= 3; ++run) {
        // The bad word stands where "tap", "down" or "up" belongs, so the run is refused with
        // status 2, yet its log still holds the word.
        opts.inputScript = Script("1 key Return bogus" + std::to_string(run) + "\n");
        Run(2);
    }
    // After three runs the current log belongs to run 3 and the ".1" file to run 2; the log of run
    // 1 has been dropped.
    const std::string current = read(data / "gloomvault.log"), previous = read(data / "gloomvault.log.1");
    EXPECT_NE(current.find("bogus3"), std::string::npos) << current;
    EXPECT_EQ(current.find("bogus2"), std::string::npos);
    EXPECT_NE(previous.find("bogus2"), std::string::npos) << previous;
    EXPECT_EQ(previous.find("bogus1"), std::string::npos) << "the run before is gone";
    // Counts every file whose name begins with "gloomvault.log", so a further one such as
    // "gloomvault.log.2" would make it three and fail.
    size_t logs = 0;
    for (const auto& e : std::filesystem::directory_iterator(data))
        logs += e.path().filename().string().rfind("gloomvault.log", 0) == 0;
    EXPECT_EQ(logs, 2u);
}

TEST_F(GameFlowTest, AnInputScriptThatIsAFolderIsAnError) {
    opts.inputScript = dir.string();
    opts.frames = 10;
    Run(2);
    EXPECT_NE(errText.find("is a folder"), std::string::npos) << errText;
}

TEST_F(GameFlowTest, BadInputIsReportedWithItsPlace) {
    // The first line is valid and the second is not, so the message has to carry ":2:", the number
    // of the bad line.
    opts.inputScript = Script("5 key Return tap\nbanana\n");
    opts.frames = 10;
    Run(2);
    EXPECT_NE(errText.find(":2:"), std::string::npos) << errText;
    // The script is cleared so that the unknown level is the only thing wrong. This failure ends
    // with status 1, where a bad script ends with 2.
    opts.inputScript.clear();
    opts.level = "NoSuchLevel";
    Run(1);
    EXPECT_NE(errText.find("NoSuchLevel"), std::string::npos) << errText;
}

TEST_F(GameFlowTest, AMonkeyRunPassesItsChecksAndItsRecordReplaysToTheSameState) {
    for (int seed : {1, 2, 5}) {
        SCOPED_TRACE(seed);
        // The played run and its replay both start from an empty data folder; a save or setting
        // left by one would change what the same input does in the other.
        std::filesystem::remove_all(dir / "data");
        opts.monkey = seed;
        opts.frames = 6000;
        opts.inputScript.clear();
        opts.record = (dir / ("monkey" + std::to_string(seed) + ".txt")).string();
        auto played = Run();
        ASSERT_FALSE(played.is_null()) << errText;
        EXPECT_GT(played["playTime"].get<double>(), 5.0) << "the monkey got into a level and played";

        std::filesystem::remove_all(dir / "data");
        // Now the recorded file drives the run in the monkey's place, over the same 6000 frames.
        opts.monkey = -1;
        opts.inputScript = opts.record;
        // Cleared so that the replay does not write a record over the very file it reads its input
        // from.
        opts.record.clear();
        auto replayed = Run();
        // The two state dumps are compared whole, so a difference in any field fails the seed.
        EXPECT_EQ(replayed, played) << "the recorded input replays the run";
    }
}

TEST_F(GameFlowTest, TheMonkeyReportsAStoredSaveThatCannotBeReadWithSeedAndFrame) {
    {
        // The same folder as opts.dataDir, so the run below finds this value as its saved game.
        engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
        store.SetString(GameSettings::Keys::GloomvaultSaveData, "AAEAAAD/////AQ*AAAAAAAAA");
        store.Flush();
    }
    opts.monkey = 11;
    opts.frames = 3000;
    // A problem found by the monkey has a status of its own, 3, apart from the 1 and 2 of the
    // other failures. The message gives the seed, with which the run can be repeated.
    Run(3);
    EXPECT_NE(errText.find("monkey: seed 11, frame "), std::string::npos) << errText;
}

TEST_F(GameFlowTest, OptionsAreCheckedByName) {
    struct Case {
        // Laid out as main receives them: the first is the program's name, and args[1] labels the
        // case in a failure.
        std::vector<const char*> args;
        const char* error;  // nullptr: accepted
    } cases[] = {
        {{"gv", "--headless", "--frames", "10"}, nullptr},
        {{"gv", "--frames", "ten"}, "--frames"},
        {{"gv", "--spawner"}, "--spawner needs a value"},
        {{"gv", "--bogus"}, "unknown option --bogus"},
        {{"gv", "--screenshot", "a.png"}, "--screenshot needs --frames"},
        {{"gv", "--power-up", "31"}, nullptr},
        {{"gv", "--power-up", "32"}, "past the five power-ups"},
        {{"gv", "--power-up", "-1"}, "--power-up"},
        {{"gv", "--level", "Level2", "--save"}, nullptr},
        {{"gv", "--window-size", "800x600"}, nullptr},
        {{"gv", "--window-size", "800"}, "is not a window size"},
        {{"gv", "--window-size", "800x600x2"}, "is not a window size"},
        {{"gv", "--window-size", "10x10"}, "is not a window size"},
        {{"gv", "--headless", "--monkey", "7", "--frames", "100", "--record", "r.txt"}, nullptr},
        {{"gv", "--monkey", "7", "--frames", "100"}, "--monkey needs --headless"},
        {{"gv", "--headless", "--monkey", "7"}, "--monkey needs --headless and --frames"},
        {{"gv", "--headless", "--monkey", "-2", "--frames", "100"}, "--monkey"},
        {{"gv", "--headless", "--play-routes", "routes", "--bonus", "--data-dir", "d", "--record", "r.txt"}, nullptr},
        {{"gv", "--bonus"}, "--bonus: needs --play-routes"},
        {{"gv", "--play-routes", "routes", "--level", "Level2"}, "not with --level"},
        {{"gv", "--play-routes", "routes", "--frames", "100"}, "not with --level, --input-script, --monkey or --frames"},
    };
    // The power-up cases mark the edge of the range: 31 is 1+2+4+8+16, all five bits, while 32
    // would be a sixth.
    for (auto& c : cases) {
        SCOPED_TRACE(c.args[1]);
        auto o = ParseGameOptions(static_cast<int>(c.args.size()), const_cast<char**>(c.args.data()));
        if (!c.error) {
            // error() is reached only when the expectation fails, since gtest evaluates the
            // streamed message only then.
            EXPECT_TRUE(o) << o.error().ToString();
        } else {
            // Stops the test if the line was accepted after all, because the next check reads the
            // error, which an accepted line does not have.
            ASSERT_FALSE(o) << c.error;
            EXPECT_NE(o.error().ToString().find(c.error), std::string::npos) << o.error().ToString();
        }
    }
}

TEST_F(GameFlowTest, HelpAsksForTheUsageAndStopsReadingTheLine) {
    for (const char* flag : {"--help", "-h"}) {
        SCOPED_TRACE(flag);
        // What follows the flag is not read: a bad option after it is no error.
        std::vector<const char*> args = {"gv", "--frames", "5", flag, "--bogus"};
        auto o = ParseGameOptions(static_cast<int>(args.size()), const_cast<char**>(args.data()));
        ASSERT_TRUE(o) << o.error().ToString();
        EXPECT_TRUE(o->help);
        // What came before the flag still counts: the 5 was read before the parser stopped.
        EXPECT_EQ(o->frames, 5);
    }
    // The other way round: without the flag, help stays off.
    std::vector<const char*> plain = {"gv", "--headless"};
    auto o = ParseGameOptions(static_cast<int>(plain.size()), const_cast<char**>(plain.data()));
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->help);
}

}  // namespace
