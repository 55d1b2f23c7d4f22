// The recorded run: a fixture level and an input script exercising running,
// the slope, a dash, the jetpack, a death on spikes and the respawn. Every
// run ends in the same state, the trace is the same byte for byte, and at
// three points position and velocity are what the formulas give.

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/input/InputScript.hpp"
#include "player/PlayerRig.hpp"
#include "player/PlayerTrace.hpp"

using namespace playertest;

namespace {

constexpr float kDt = 1.f / 60.f;
constexpr int kFrames = 480;

struct Sample {
    engine::Vec3 pos, vel;
    bool grounded = false, dashing = false, dead = false;
    PlayerController::JetpackState jet = PlayerController::JetpackState::Off;
};

struct RunResult {
    std::map<int, Sample> samples;  // after the player update of each frame
    engine::Vec3 finalPos;
    int deaths = 0, dashes = 0, respawns = 0;
    float jetpackTimer = 0.f;
    bool canDash = false, dead = false, inputLocked = false;
    int deathFrame = -1, dashFrame = -1, flyFrame = -1, respawnFrame = -1;
    std::string trace;
};

std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream f(p);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

struct Run : PlayerRig {
    void TestBody() override {}
    RunResult Go() {
        RunResult r;
        BuildFromFixture("run_level.txt", 12.f, 1.f, /*ballet suit | jetpack*/ 5);
        auto script = engine::InputScript::LoadFile(
            (std::filesystem::path(GV_SOURCE_DIR) / "tests/player/fixtures/run_script.txt").string());
        EXPECT_TRUE(script) << script.error().ToString();
        if (!script) return r;
        scripted = std::make_unique<engine::ScriptedInput>(std::move(*script));
        input.AddBackend(scripted.get());
        const auto tracePath = dir / "trace.csv";
        auto started = PlayerTrace::Start(tracePath.string());
        EXPECT_TRUE(started) << started.error().ToString();
        const int respawnToken = PlayerController::OnPlayerRespawn.Add([&] {
            ++r.respawns;
            if (r.respawnFrame < 0) r.respawnFrame = static_cast<int>(rt.frame());
        });
        pc->OnAfterPlayerUpdate.Add([&](const PlayerController& p, bool) {
            Sample s{p.transform().position(), p._velocity, cc->isGrounded(), p.isDashing(), p.isDead(),
                     p.jetpackState()};
            const int f = static_cast<int>(rt.frame());
            if (s.dashing && r.dashFrame < 0) r.dashFrame = f;
            if (s.jet == PlayerController::JetpackState::On && p._playerAnimationState.Jetpacking && r.flyFrame < 0)
                r.flyFrame = f;
            if (s.dead && r.deathFrame < 0) r.deathFrame = f;
            r.samples[f] = s;
        });
        Frames(kFrames);
        PlayerController::OnPlayerRespawn.Remove(respawnToken);
        PlayerTrace::Stop();
        r.trace = ReadAll(tracePath);
        r.finalPos = player->transform().position();
        r.deaths = gm->deathCounter;
        r.dashes = Count("SoundManager.PlayAndDestroy(dash)");
        r.jetpackTimer = pc->jetpackTimer;
        r.canDash = pc->_canDash;
        r.dead = pc->isDead();
        r.inputLocked = pc->inputLocked;
        return r;
    }
};

RunResult RunOnce() {
    Run run;
    return run.Go();
}

}  // namespace

TEST(RecordedRun, EveryRunEndsInTheSameStateAndMatchesTheFormulas) {
    const RunResult a = RunOnce();
    ASSERT_FALSE(a.samples.empty());

    // What the run went through.
    ASSERT_GT(a.dashFrame, 0);
    ASSERT_GT(a.flyFrame, a.dashFrame);
    ASSERT_GT(a.deathFrame, a.flyFrame) << "the character reaches the spikes";
    EXPECT_EQ(a.deaths, 1);
    EXPECT_EQ(a.dashes, 1);
    EXPECT_EQ(a.respawns, 1);
    EXPECT_GT(a.samples.at(a.dashFrame - 3).pos.y, 1.9f) << "the dash happens on the upper floor, past the slope";
    EXPECT_FALSE(a.dead);

    // Point 1, running on the lower floor (frame 40, right held since 10):
    // no acceleration, so each frame moves 3.4 / 60 = 0.0566667; resting on
    // the floor (top y 1) the box centre is at 1 + 0.6 / 2 = 1.3, still.
    {
        const Sample& s0 = a.samples.at(39);
        const Sample& s1 = a.samples.at(40);
        EXPECT_NEAR(s1.pos.x - s0.pos.x, 3.4f * kDt, 1e-4f);
        EXPECT_NEAR(s1.vel.x, 3.4f, 1e-4f);
        EXPECT_NEAR(s1.pos.y, 1.3f, 1e-4f);
        EXPECT_NEAR(s1.vel.y, 0.f, 1e-4f);
        // 30 frames of running from x 12.
        EXPECT_NEAR(s1.pos.x, 12.f + 31.f * 3.4f * kDt, 1e-3f);
    }
    // Point 2, the dash frame: v = (dashXspeed, dashYSpeed) = (20, 3), the
    // step's gravity gives v.y = 3 - 25/60 = 2.583333, and the move is v/60
    // = (0.333333, 0.0430556) off the upper floor.
    {
        const Sample& s0 = a.samples.at(a.dashFrame - 1);
        const Sample& s1 = a.samples.at(a.dashFrame);
        EXPECT_EQ(a.dashFrame, 163);
        EXPECT_NEAR(s1.vel.x, 20.f, 1e-3f);
        EXPECT_NEAR(s1.vel.y, 3.f - 25.f * kDt, 1e-4f);
        EXPECT_NEAR(s1.pos.x - s0.pos.x, 20.f * kDt, 1e-4f);
        EXPECT_NEAR(s1.pos.y - s0.pos.y, (3.f - 25.f * kDt) * kDt, 1e-4f);
        // The next frame: 2.583333 - 0.416667 = 2.166667.
        EXPECT_NEAR(a.samples.at(a.dashFrame + 1).vel.y, 3.f - 2.f * 25.f * kDt, 1e-4f);
    }
    // Point 3, the respawn: 0.30 s after the death (18 frames) the
    // character stands at the start respawner's record: its x 12 and its
    // bottom (1.5 - 0.5 = 1) + half the box (0.3) + the skin (0.02) = 1.32,
    // with no velocity, held still while the input is locked.
    {
        ASSERT_GT(a.respawnFrame, 0);
        EXPECT_NEAR(a.respawnFrame - a.deathFrame, 18, 1);
        const Sample& s = a.samples.at(a.respawnFrame + 1);
        EXPECT_NEAR(s.pos.x, 12.f, 1e-4f);
        EXPECT_NEAR(s.pos.y, 1.32f, 1e-4f);
        EXPECT_EQ(s.vel.x, 0.f);
        EXPECT_EQ(s.vel.y, 0.f);
    }
    // The jetpack lifted: its first flying step gives v.y = 2 - 25/60.
    EXPECT_NEAR(a.samples.at(a.flyFrame).vel.y, 2.f - 25.f * kDt, 1e-4f);

    // The trace names its columns and has one row per update.
    std::istringstream lines(a.trace);
    std::string header;
    std::getline(lines, header);
    EXPECT_EQ(header, PlayerTrace::Header());
    auto fields = [](const std::string& l) { return 1 + std::count(l.begin(), l.end(), ','); };
    int rows = 0;
    for (std::string l; std::getline(lines, l);) {
        ++rows;
        ASSERT_EQ(fields(l), fields(header)) << l;
        ASSERT_EQ(l.rfind(std::to_string(rows) + ",frame,", 0), 0u) << "row " << rows << ": " << l;
    }
    EXPECT_EQ(rows, kFrames);

    // Same input, same run: twice more.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const RunResult b = RunOnce();
        EXPECT_NEAR(b.finalPos.x, a.finalPos.x, 1e-4f);
        EXPECT_NEAR(b.finalPos.y, a.finalPos.y, 1e-4f);
        EXPECT_EQ(b.deaths, a.deaths);
        EXPECT_EQ(b.dashes, a.dashes);
        EXPECT_EQ(b.respawns, a.respawns);
        EXPECT_EQ(b.jetpackTimer, a.jetpackTimer);
        EXPECT_EQ(b.canDash, a.canDash);
        EXPECT_EQ(b.dead, a.dead);
        EXPECT_EQ(b.inputLocked, a.inputLocked);
        EXPECT_EQ(b.dashFrame, a.dashFrame);
        EXPECT_EQ(b.deathFrame, a.deathFrame);
        EXPECT_EQ(b.trace, a.trace);
    }
}

TEST(RecordedRun, AnUnwritableTraceFileIsReportedAndNothingStarts) {
    auto started = PlayerTrace::Start("/nonexistent-folder/trace.csv");
    ASSERT_FALSE(started);
    const std::string err = started.error().ToString();
    EXPECT_NE(err.find("/nonexistent-folder/trace.csv"), std::string::npos) << err;
    EXPECT_EQ(PlayerTrace::Active(), nullptr);
}
