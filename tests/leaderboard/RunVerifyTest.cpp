// Run logs of whole games, headless, over a copy of the game's content with
// a short route in place of its levels (the entrance's portal leads to the
// last level, whose warp ends the main game): the log a finished game
// leaves beside its best time, and its verification, which confirms an
// honest log and refuses a changed one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/runtime/Runtime.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/ContentCopy.hpp"
#include "game/GameApp.hpp"
#include "game/RunVerifier.hpp"
#include "leaderboard/RunLog.hpp"
#include "leaderboard/RunRecorder.hpp"
#include "leaderboard/Splits.hpp"
#include "RouteRun.hpp"

namespace {

namespace fs = std::filesystem;
using leaderboard::RunLog;
using leaderboard::RunRecorder;

fs::path SuiteDir() { return fs::temp_directory_path() / ("gv_runlog_" + std::to_string(::getpid())); }

using gvtest::PlayRoute;

class RunVerifyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        gvtest::CopyContentWithLevels(SuiteDir(), {"levels/route"});
        ASSERT_EQ(PlayRoute(SuiteDir()), 0);
    }
    static void TearDownTestSuite() { fs::remove_all(SuiteDir()); }
    static fs::path Data() { return SuiteDir() / "data"; }
    static std::string Content() { return (SuiteDir() / "content").string(); }
    static RunLog BestLog() {
        auto log = RunLog::LoadFile((Data() / RunRecorder::kBestFile).string());
        EXPECT_TRUE(log) << log.error().ToString();
        return log ? *log : RunLog{};
    }
    static std::string Refusal(const RunLog& log) {
        auto v = VerifyRunLog(log, Content());
        return v ? std::string("verified") : v.error().ToString();
    }
};

TEST_F(RunVerifyTest, AFinishedGameKeepsItsLogBesideItsBestTime) {
    engine::SettingsStore store(engine::SettingsStore::FileIn(Data()));
    ASSERT_TRUE(store.Has("BestTime"));
    const RunLog log = BestLog();
    EXPECT_EQ(log.ending, leaderboard::RunEnding::MainGame);
    EXPECT_EQ(log.playTime, store.GetFloat("BestTime"));
    EXPECT_GT(log.playTime, 1.f);
    EXPECT_EQ(log.endFrame, log.frames.size());
    EXPECT_GT(log.clock.frameCount, 0) << "the clock where the new game was asked for";
    // The frames carry their own times, and the right button's press.
    double shortest = 1, longest = 0;
    bool rightPressed = false;
    for (const auto& f : log.frames) {
        shortest = std::min(shortest, f.frameTime);
        longest = std::max(longest, f.frameTime);
        rightPressed |= f.actions[1].wasPressed && f.actions[1].presses == 1;
    }
    EXPECT_LT(shortest, longest);
    EXPECT_TRUE(rightPressed);
    EXPECT_TRUE(fs::exists(Data() / RunRecorder::kLastFile));
}

TEST_F(RunVerifyTest, ARecordedRunVerifies) {
    auto v = VerifyRunFile((Data() / RunRecorder::kBestFile).string(), Content());
    ASSERT_TRUE(v) << v.error().ToString();
    EXPECT_EQ(v->framesPlayed, v->log.endFrame);
}

TEST_F(RunVerifyTest, TheCommandLineAnswersVerifiedOrRefused) {
    GameOptions opts;
    opts.contentDir = Content();
    opts.verifyRun = (Data() / RunRecorder::kBestFile).string();
    std::ostringstream out, err;
    EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
    EXPECT_EQ(out.str().rfind("verified: main game ending at ", 0), 0u) << out.str();

    RunLog forged = BestLog();
    forged.playTime -= 0.5f;
    const fs::path file = SuiteDir() / "forged.gvrun";
    std::ofstream(file, std::ios::binary) << forged.Encode();
    opts.verifyRun = file.string();
    std::ostringstream out2, err2;
    EXPECT_EQ(RunGame(opts, out2, err2), 1);
    EXPECT_EQ(out2.str(), "");
    EXPECT_NE(err2.str().find("refused"), std::string::npos) << err2.str();
    EXPECT_NE(err2.str().find("play time"), std::string::npos) << err2.str();
}

// A log changed in any frame: as bytes (the digest no longer matches) or
// sealed again (the replay then plays another game than the log claims).
TEST_F(RunVerifyTest, ALogWithOneFrameChangedIsRefused) {
    const RunLog log = BestLog();
    ASSERT_GT(log.frames.size(), 250u);
    {
        std::string bytes = log.Encode();
        bytes[bytes.size() - 40] ^= 1;
        auto r = RunLog::Decode(bytes);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().ToString().find("digest"), std::string::npos);
    }
    // The frame in which the right button went down.
    size_t press = 0;
    while (press < log.frames.size() && !log.frames[press].actions[1].wasPressed) ++press;
    ASSERT_LT(press, log.frames.size());
    struct Change {
        const char* name;
        void (*apply)(RunLog&, size_t);
        bool atPress;
    } changes[] = {
        {"the right button not yet down in the frame it went down", [](RunLog& l, size_t i) { l.frames[i].actions[1] = {}; },
         true},
        {"the pause button tapped in a frame",
         [](RunLog& l, size_t i) {
             l.frames[i].actions[4].wasPressed = l.frames[i].actions[4].wasReleased = true;
             l.frames[i].actions[4].presses = l.frames[i].actions[4].releases = 1;
         },
         false},
        {"a frame lasting longer", [](RunLog& l, size_t i) { l.frames[i].frameTime += 0.05; }, false},
    };
    const size_t at = log.endFrame - 60;  // still running (the last frames are the warp's)
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        RunLog changed = log;
        c.apply(changed, c.atPress ? press : at);
        EXPECT_NE(Refusal(changed), "verified");
    }
    EXPECT_EQ(Refusal(log), "verified") << "the unchanged log, for contrast";
}

TEST_F(RunVerifyTest, AForgedOutcomeOrACutLogIsRefused) {
    const RunLog log = BestLog();
    struct Case {
        const char* name;
        void (*apply)(RunLog&);
        const char* message;
    } cases[] = {
        {"a faster time", [](RunLog& l) { l.playTime -= 1.f; }, "play time"},
        {"an earlier ending frame", [](RunLog& l) { l.endFrame -= 1; }, "frame"},
        {"fewer deaths", [](RunLog& l) { l.deaths += 1; }, "died"},
        {"the frames cut to half",
         [](RunLog& l) {
             l.frames.resize(l.frames.size() / 2);
             l.endFrame = static_cast<uint32_t>(l.frames.size());
         },
         "did not reach the main game's ending"},
        {"no ending", [](RunLog& l) { l.ending = leaderboard::RunEnding::None; }, "no ending"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunLog forged = log;
        c.apply(forged);
        EXPECT_NE(Refusal(forged).find(c.message), std::string::npos) << Refusal(forged);
    }
}

TEST_F(RunVerifyTest, ALogOfAnotherVersionOrOtherContentIsRefusedSayingSo) {
    RunLog other = BestLog();
    other.version = "0.0.1-elsewhere";
    const std::string v = Refusal(other);
    EXPECT_NE(v.find("made with version 0.0.1-elsewhere"), std::string::npos) << v;
    EXPECT_NE(v.find("this is version"), std::string::npos) << v;

    // The same log against content in which one level was touched.
    const fs::path changed = SuiteDir() / "changed";
    fs::remove_all(changed);
    fs::create_directories(changed);
    fs::copy(SuiteDir() / "content", changed / "content", fs::copy_options::recursive);
    std::ofstream(changed / "content" / "levels" / "Level6.tmj", std::ios::app) << "\n";
    auto r = VerifyRunLog(BestLog(), (changed / "content").string());
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().ToString().find("made on other content"), std::string::npos) << r.error().ToString();
    fs::remove_all(changed);
}

TEST_F(RunVerifyTest, ARunBackToTheMenuLeavesNoLogAndASlowerOneKeepsTheBest) {
    const fs::path dir = SuiteDir() / "second";
    gvtest::CopyContentWithLevels(dir, {"levels/route"});
    // New game, then the pause menu's quit: no ending, no log.
    ASSERT_EQ(PlayRoute(dir, "320 key Escape tap\n350 key DownArrow down\n353 key DownArrow up\n"
                             "360 key DownArrow down\n363 key DownArrow up\n370 key Return tap\n"),
              0);
    EXPECT_FALSE(fs::exists(dir / "data" / RunRecorder::kLastFile));
    ASSERT_TRUE(engine::SettingsStore(engine::SettingsStore::FileIn(dir / "data")).Has("GloomvaultSaveData"))
        << "the quit saved the game: the next runs start below Continue";
    // A finished run, then a slower one: the best log stays the first's.
    ASSERT_EQ(PlayRoute(dir), 0);
    auto first = RunLog::LoadFile((dir / "data" / RunRecorder::kBestFile).string());
    ASSERT_TRUE(first) << first.error().ToString();
    ASSERT_EQ(PlayRoute(dir, "300 key RightArrow down\n"), 0);  // a hundred frames after the best
    auto best = RunLog::LoadFile((dir / "data" / RunRecorder::kBestFile).string());
    auto last = RunLog::LoadFile((dir / "data" / RunRecorder::kLastFile).string());
    ASSERT_TRUE(best && last);
    EXPECT_EQ(best->playTime, first->playTime);
    EXPECT_GT(last->playTime, best->playTime);
    EXPECT_TRUE(VerifyRunLog(*last, (dir / "content").string())) << "the slower run verifies too";
    // Splits: the first level's quick respawner, then its portal, in both
    // runs; the slower run is behind the best at each by the time it started later.
    ASSERT_EQ(best->splits.size(), 2u);
    ASSERT_EQ(last->splits.size(), best->splits.size());
    EXPECT_EQ(best->splits[0].name, "Level2 respawner at 2.40");
    EXPECT_EQ(best->splits[0].kind, leaderboard::RunSplit::Kind::Respawner);
    EXPECT_EQ(best->splits[1].name, "Level2 portal");
    EXPECT_EQ(best->splits[1].kind, leaderboard::RunSplit::Kind::Portal);
    EXPECT_LT(best->splits[0].playTime, best->splits[1].playTime);
    EXPECT_LT(best->splits[1].playTime, best->playTime);
    for (size_t i = 0; i < last->splits.size(); ++i) {
        SCOPED_TRACE(last->splits[i].name);
        auto behind = leaderboard::SplitAgainst(best->splits, last->splits, i);
        ASSERT_TRUE(behind);
        EXPECT_NEAR(*behind, 100 * 0.0165, 0.5) << "a hundred frames later, about";
        EXPECT_GT(*behind, 0.f);
    }
    const auto table = leaderboard::SplitTable(*last, &*best);
    ASSERT_EQ(table.size(), last->splits.size());
    EXPECT_NE(table[1].find("Level2 \u00b7 way out  0:0"), std::string::npos) << table[1];
    EXPECT_NE(table[0].find("+"), std::string::npos) << table[0];
    fs::remove_all(dir);
}

}  // namespace
