// The two-button assists on scripted input, headless on the route's first
// level: the dash's double-tap window, the jetpack's grace and its toggle
// mode, each read from the settings store; and a run played with an assist
// changed, whose log says so and replays with it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "RouteRun.hpp"
#include "engine/store/SettingsStore.hpp"
#include "game/ContentCopy.hpp"
#include "game/RunVerifier.hpp"
#include "leaderboard/Assists.hpp"
#include "leaderboard/RunRecorder.hpp"
#include "player/PlayerController.hpp"

namespace {

namespace fs = std::filesystem;

class AssistsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gv_assists_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        gvtest::CopyContentWithLevels(dir, {"levels/route"});
    }
    void TearDown() override { fs::remove_all(dir); }
    template <class F>
    void Settings(F change) {
        fs::create_directories(dir / "data");
        engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
        change(store);
        store.Shutdown();
    }
    /// Plays `script` in the route's first level with these power-ups; `look`
    /// sees the live player after every frame.
    void Play(const std::string& script, int powerUps, int frames, std::function<void(int, PlayerController&)> look) {
        std::ofstream(dir / "input.txt") << script;
        GameOptions opts = gvtest::ContentCopyOptions(dir);
        opts.dumpState = false;
        opts.level = "Level2";
        opts.powerUp = powerUps;
        opts.inputScript = (dir / "input.txt").string();
        opts.frames = frames;
        opts.onFrame = [&](int frame) {
            if (PlayerController* p = PlayerController::Live()) look(frame, *p);
        };
        std::ostringstream out, err;
        ASSERT_EQ(RunGame(opts, out, err), 0) << err.str();
    }
    fs::path dir;
};

TEST_F(AssistsTest, ADoubleTapDashesOnlyWithinTheWindow) {
    struct Case {
        std::optional<float> window;  // none: the game's own (0.25 s)
        int gapFrames;                // between the two taps, at 60 frames a second
        bool dashes;
    } cases[] = {
        {std::nullopt, 18, false},  // 0.3 s apart, the game's own window
        {0.35f, 18, true},          // the same taps with the window at 0.35 s
        {0.35f, 24, false},         // 0.4 s apart: beyond even that
        {std::nullopt, 6, true},    // 0.1 s apart: the game's own window takes it
        {0.15f, 12, false},         // 0.2 s apart, the window at its shortest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "window " << (c.window ? *c.window : 0.25f) << ", " << c.gapFrames
                                        << " frames apart");
        Settings([&](engine::SettingsStore& s) {
            if (c.window)
                leaderboard::SetDoubleTapWindow(s, *c.window);
            else
                leaderboard::ResetAssists(s);
        });
        bool dashed = false;
        Play("60 key RightArrow tap\n" + std::to_string(60 + c.gapFrames) + " key RightArrow tap\n", 1, 140,
             [&](int, PlayerController& p) { dashed |= p.isDashing(); });
        EXPECT_EQ(dashed, c.dashes);
    }
}

// Both buttons from frame 60: the jetpack starts at once, or only after the
// grace has run with both held.
TEST_F(AssistsTest, TheJetpackWaitsForItsGraceWithBothButtonsHeld) {
    auto firstFlight = [&](float grace) {
        Settings([&](engine::SettingsStore& s) { leaderboard::SetJetpackGrace(s, grace); });
        int first = -1;
        Play("60 key RightArrow down\n60 key LeftArrow down\n", 4, 120, [&](int frame, PlayerController& p) {
            if (first < 0 && p.jetpackState() != PlayerController::JetpackState::Off) first = frame;
        });
        return first;
    };
    const int none = firstFlight(0.f), graced = firstFlight(0.2f);
    ASSERT_GT(none, 0);
    ASSERT_GT(graced, 0);
    EXPECT_LE(none, 62) << "without a grace the jetpack fires as both are held";
    EXPECT_GE(graced - none, 11) << "0.2 s is twelve frames";
    EXPECT_LE(graced - none, 13);
}

TEST_F(AssistsTest, InToggleModeBothButtonsSwitchTheJetpackOnAndOff) {
    for (bool toggle : {false, true}) {
        SCOPED_TRACE(toggle ? "toggle" : "hold");
        Settings([&](engine::SettingsStore& s) { leaderboard::SetJetpackToggle(s, toggle); });
        std::map<int, PlayerController::JetpackState> at;
        Play("60 key RightArrow down\n60 key LeftArrow down\n64 key RightArrow up\n64 key LeftArrow up\n"
             "80 key RightArrow down\n80 key LeftArrow down\n82 key RightArrow up\n82 key LeftArrow up\n",
             4, 90, [&](int frame, PlayerController& p) { at[frame] = p.jetpackState(); });
        const bool flyingAfterRelease = at[75] != PlayerController::JetpackState::Off;
        EXPECT_EQ(flyingAfterRelease, toggle) << "after both were let go";
        EXPECT_EQ(at[88], PlayerController::JetpackState::Off) << "the second press of both ends it";
    }
}

TEST_F(AssistsTest, StoredAssistsOutOfRangeAreTakenAtTheNearestEnd) {
    struct Case {
        float window, grace;
        float wantWindow, wantGrace;
    } cases[] = {{0.35f, 0.1f, 0.35f, 0.1f}, {0.05f, -1.f, 0.15f, 0.f}, {2.f, 5.f, 0.40f, 0.30f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
        store.SetFloat(leaderboard::AssistKeys::DoubleTapWindow, c.window);
        store.SetFloat(leaderboard::AssistKeys::JetpackGrace, c.grace);
        const leaderboard::RunAssists a = leaderboard::LoadAssists(store);
        EXPECT_FLOAT_EQ(a.doubleTapWindow, c.wantWindow);
        EXPECT_FLOAT_EQ(a.jetpackGrace, c.wantGrace);
        store.Shutdown();
    }
    engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
    leaderboard::ResetAssists(store);
    EXPECT_FALSE(leaderboard::LoadAssists(store).Changed()) << "reset to the game's own";
    store.Shutdown();
}

TEST_F(AssistsTest, ARunWithAnAssistChangedIsMarkedAndReplaysWithIt) {
    Settings([](engine::SettingsStore& s) { leaderboard::SetJetpackGrace(s, 0.1f); });
    ASSERT_EQ(gvtest::PlayRoute(dir), 0);
    auto log = leaderboard::RunLog::LoadFile((dir / "data" / leaderboard::RunRecorder::kBestFile).string());
    ASSERT_TRUE(log) << log.error().ToString();
    EXPECT_TRUE(log->assists.Changed());
    EXPECT_FLOAT_EQ(log->assists.jetpackGrace, 0.1f);
    GameOptions opts;
    opts.contentDir = (dir / "content").string();
    opts.verifyRun = (dir / "data" / leaderboard::RunRecorder::kBestFile).string();
    std::ostringstream out, err;
    EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("assists changed"), std::string::npos) << out.str();
}

}  // namespace
