// The ghost: the best run's track is the character's position frame for
// frame, and with the option on a later run shows a translucent figure at
// the best run's position of the same frame, in the same level.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>

#include "RouteRun.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/Runtime.hpp"
#include "game/RunVerifier.hpp"
#include "leaderboard/Ghost.hpp"
#include "leaderboard/RunRecorder.hpp"
#include "player/PlayerController.hpp"

namespace {

namespace fs = std::filesystem;
using leaderboard::GhostTrack;

// Records a run on the short route, checks the saved track against what the live character did,
// then plays again and checks the ghost figure against that track. Frame callbacks do the
// observing, and the engine's frame count ties them to the track: point i belongs to frame start +
// i + 1. A test's runs share one folder, so the recording run has to finish before there is a
// track to load or follow. The two GhostTrack tests play no game and decode tracks built in
// memory.
class GhostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name make the folder its own, so test processes running
        // side by side do not delete or overwrite each other's data.
        dir = fs::temp_directory_path() / ("gv_ghost_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        gvtest::CopyContentWithLevels(dir, {"levels/route"});
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

TEST_F(GhostTest, TheTrackIsTheRecordedRunFrameForFrameAndTheGhostFollowsIt) {
    std::map<int64_t, engine::Vec3> seen;  // the engine's frame -> the character at its end
    std::map<int64_t, std::string> poses;  // the engine's frame -> the character's animation frame
    ASSERT_EQ(gvtest::PlayRoute(dir, "200 key RightArrow down\n", "",
                                [&](int) {
                                    // Outside a level there may be no live character; such frames
                                    // get no entry in either map, which is why the lookup further
                                    // down checks for a missing one.
                                    if (PlayerController* p = PlayerController::Live()) {
                                        const int64_t f = engine::Runtime::Current()->clock().frameCount;
                                        seen[f] = p->transform().position();
                                        auto* look = p->gameObject()->GetComponentInChildren<engine::SpriteRenderer>();
                                        // A missing renderer or sprite is noted as an empty pose,
                                        // so it can still be compared with the point's sprite
                                        // name.
                                        poses[f] = look && look->sprite() ? look->sprite()->name() : "";
                                    }
                                }),
              0);
    auto track = GhostTrack::LoadFile(dir / "data" / leaderboard::kGhostFile);
    ASSERT_TRUE(track) << track.error().ToString();
    ASSERT_GT(track->points.size(), 200u);
    size_t inLevel = 0;
    for (size_t i = 0; i < track->points.size(); ++i) {
        const auto& pt = track->points[i];
        // A point without a level has no character position to compare. The count of the remaining
        // points is checked after the loop, so a track made up of such points cannot pass by
        // skipping everything.
        if (pt.level.empty()) continue;
        ++inLevel;
        SCOPED_TRACE(i);
        // The first point is the frame after the start frame: with a start frame of 42, point 0 is
        // looked up at 43 and point 10 at 53.
        auto it = seen.find(track->startFrame + static_cast<int64_t>(i) + 1);
        ASSERT_NE(it, seen.end());
        // Compared exactly, without a tolerance: the track has to hold the very floats the
        // character had, not rounded ones.
        ASSERT_EQ(pt.x, it->second.x);
        ASSERT_EQ(pt.y, it->second.y);
        ASSERT_EQ(pt.sprite, poses[it->first]) << "the pose of the frame";
    }
    EXPECT_GT(inLevel, 150u);
    std::set<std::string> distinct;
    for (const auto& pt : track->points) distinct.insert(pt.sprite);
    EXPECT_GE(distinct.size(), 3u) << "standing and running frames, not one picture";
    EXPECT_EQ(track->points.back().level, "Level6") << "the track goes on into the next level";

    // A slower run with the ghost on: the figure stands where the best run was.
    {
        // The option goes in through the settings file, so the store is shut down and gone before
        // PlayRoute opens the same file.
        engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
        leaderboard::SetGhostEnabled(store, true);
        store.Shutdown();
    }
    int shown = 0, wrong = 0, wrongPose = 0;
    // Right goes down sixty frames later than in the recorded run, so the live character is
    // elsewhere than the best run was, and a figure that merely copied the player would be counted
    // as wrong. The expected points were loaded before this run and cannot change with it.
    ASSERT_EQ(gvtest::PlayRoute(dir, "260 key RightArrow down\n", "",
                                [&](int) {
                                    engine::GameObject* g = engine::GameObject::Find(leaderboard::GhostFigure::kObjectName);
                                    if (!g || !g->activeInHierarchy()) return;
                                    // The inverse of the lookup above: with a start frame of 42,
                                    // engine frame 43 gives point 0.
                                    const int64_t i = engine::Runtime::Current()->clock().frameCount - track->startFrame - 1;
                                    // A failed ASSERT leaves only this callback, not the test, but
                                    // that is enough to keep a bad index from reaching the points.
                                    // The sign is checked first because a negative index would
                                    // turn huge in the unsigned comparison.
                                    ASSERT_GE(i, 0);
                                    ASSERT_LT(static_cast<size_t>(i), track->points.size());
                                    const engine::Vec3 at = g->transform().position();
                                    ++shown;
                                    // Mismatches are counted rather than asserted, so a figure
                                    // that is off throughout gives one failure instead of
                                    // hundreds. Depth is not compared, since the track holds only
                                    // x and y.
                                    wrong += at.x != track->points[i].x || at.y != track->points[i].y;
                                    auto* r = g->GetComponent<engine::SpriteRenderer>();
                                    ASSERT_NE(r, nullptr);
                                    EXPECT_LT(r->color().a, 0.5f) << "drawn translucent";
                                    const std::string pose = r->sprite() ? r->sprite()->name() : "";
                                    wrongPose += pose != track->points[i].sprite;
                                }),
              0);
    // Frames without an active figure return early, so without this minimum a ghost that never
    // appeared would pass with no mismatches.
    EXPECT_GT(shown, 100);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(wrongPose, 0) << "the best run's pose, frame for frame";
    // The figure changes nothing of the game: the run it was shown in verifies.
    auto v = VerifyRunFile((dir / "data" / leaderboard::RunRecorder::kLastFile).string(), (dir / "content").string());
    // The last run's file is the one checked: the best file still holds the faster first run,
    // which was played without the ghost.
    EXPECT_TRUE(v) << v.error().ToString();
}

TEST_F(GhostTest, TheGhostStaysAwayWithoutItsOption) {
    // This run leaves a best track behind, so the figure's absence in the next run comes from the
    // option and not from having nothing to show.
    ASSERT_EQ(gvtest::PlayRoute(dir), 0);
    bool any = false;
    ASSERT_EQ(gvtest::PlayRoute(dir, "260 key RightArrow down\n", "",
                                [&](int) { any |= engine::GameObject::Find(leaderboard::GhostFigure::kObjectName) != nullptr; }),
              0);
    EXPECT_FALSE(any);
}

TEST(GhostTrack, ReadsBackAndRefusesAShortFile) {
    GhostTrack t;
    t.startFrame = 42;
    // The points cover a start outside any level, a change of level, a pose that repeats and one
    // that changes, and both facing directions.
    t.points = {{"", 0.f, 0.f, false, ""},
                {"Level2", 1.5f, 2.25f, true, "player_idle_0"},
                {"Level2", 1.75f, 2.25f, false, "player_idle_0"},
                {"Level2", 2.f, 2.25f, false, "player_run_1"},
                {"Level6", 0.f, 1.f, false, "player_run_1"}};
    auto back = GhostTrack::Decode(t.Encode());
    ASSERT_TRUE(back) << back.error().ToString();
    EXPECT_EQ(back->startFrame, 42);
    EXPECT_EQ(back->points, t.points);
    const std::string bytes = t.Encode();
    // In the header laid out in the next test, 7 bytes end one short of the magic and 12 end
    // halfway through the start frame. The last cut loses a single byte at the very end.
    for (size_t cut : {size_t{0}, size_t{7}, size_t{12}, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(GhostTrack::Decode(bytes.substr(0, cut)));
    }
}

TEST(GhostTrack, ATrackKeptBeforePosesStillReadsWithoutThem) {
    // The first version: magic, start frame, count, then per point its flags
    // (1: a level name follows, 2: facing left), the name and x, y.
    std::string v1("GVGHOST1", 8);
    // Appends a value's bytes as they lie in memory, without padding between fields.
    auto raw = [&v1](const void* p, size_t n) { v1.append(static_cast<const char*>(p), n); };
    const int64_t start = 7;
    const uint32_t n = 2;
    raw(&start, sizeof start);
    raw(&n, sizeof n);
    const float xs[2] = {1.f, 2.f}, y = 3.f;
    const uint8_t flags[2] = {1 | 2 | 4, 0};  // bit 4 meant nothing then: no pose follows
    for (int i = 0; i < 2; ++i) {
        raw(&flags[i], 1);
        // Only the first point carries a name. The second has flags 0 and must take over "Level3"
        // from the point before it, as the last check expects.
        if (i == 0) {
            const uint8_t len = 6;
            raw(&len, 1);
            raw("Level3", 6);
        }
        raw(&xs[i], 4);
        raw(&y, 4);
    }
    auto t = GhostTrack::Decode(v1);
    ASSERT_TRUE(t) << t.error().ToString();
    ASSERT_EQ(t->points.size(), 2u);
    EXPECT_EQ(t->points[0], (leaderboard::GhostPoint{"Level3", 1.f, 3.f, true, ""}));
    EXPECT_EQ(t->points[1], (leaderboard::GhostPoint{"Level3", 2.f, 3.f, false, ""}));
}

}  // namespace
