// Remapping both action sets through the settings store: a remapped key
// drives its action in the game and keeps doing so in the next run, the
// reset brings the defaults back, and sharing a key that the defaults do not
// share is warned about.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/store/SettingsStore.hpp"
#include "game/ContentCopy.hpp"
#include "player/input/Remapping.hpp"

namespace {

namespace fs = std::filesystem;
using engine::InputBinding;
using engine::Key;
using Remapping::ActionRef;
using Remapping::ActionSet;

// Plays the route's first level with one key held and compares how far right the player gets, to
// show which key drives "Move Right" after a remapping and after a reset. Remappings reach the
// game only through the settings file in the test's folder, so a store is changed and shut down
// before the next run starts. The other tests work on a store directly, without a game: which
// shared keys are reported, which rebindings are refused, and how the text form of bindings is
// read.
const ActionRef kMoveRight{ActionSet::Player, "Move Right"};

class RemapTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gv_remap_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        gvtest::CopyContentWithLevels(dir, {"levels/route"});
        // Made here because a test may open the settings store before any game has run in this
        // folder.
        fs::create_directories(dir / "data");
    }
    void TearDown() override { fs::remove_all(dir); }
    // Opens the store, applies the change and shuts it down within one call, so that a following
    // run finds the change in the file and no second store is open beside it.
    template <class F>
    void Store(F f) {
        engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
        f(store);
        store.Shutdown();
    }
    /// How far right the player got in the route's first level holding `key` from frame 60.
    float RunHolding(const std::string& key) {
        // The stream is a temporary and closes at the end of this statement, so the whole script
        // is on disk before the game reads it.
        std::ofstream(dir / "input.txt") << "60 key " << key << " down\n";
        GameOptions opts = gvtest::ContentCopyOptions(dir);
        opts.level = "Level2";
        opts.inputScript = (dir / "input.txt").string();
        // The key goes down at frame 60, which leaves about forty frames of movement to measure.
        opts.frames = 100;
        std::ostringstream out, err;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a float.
        EXPECT_EQ(RunGame(opts, out, err), 0) << err.str();
        auto j = nlohmann::json::parse(out.str());
        return j["player"]["position"][0].get<float>();
    }
    fs::path dir;
};

TEST_F(RemapTest, ARemappedKeyDrivesItsActionInTheNextRunsUntilTheReset) {
    // L is not bound yet, so this gives the position of a player who does not run, the baseline
    // for a key that does nothing.
    const float still = RunHolding("L");
    const float byDefault = RunHolding("RightArrow");
    // The gap has to be far wider than the 0.01 tolerance used below; otherwise one result could
    // count as both running and standing still.
    ASSERT_GT(byDefault, still + 0.3f) << "the default key runs right";

    Store([](engine::SettingsStore& s) {
        // A failed ASSERT here leaves only the lambda; the test goes on, and the distances below
        // then fail as well.
        ASSERT_TRUE(Remapping::Rebind(s, kMoveRight, {InputBinding::ForKey(Key::L)}));
    });
    EXPECT_NEAR(RunHolding("L"), byDefault, 0.01f) << "L now runs right";
    EXPECT_NEAR(RunHolding("RightArrow"), still, 0.01f) << "the old key no longer does";
    EXPECT_NEAR(RunHolding("L"), byDefault, 0.01f) << "and again in a later run: it is kept";

    Store([](engine::SettingsStore& s) { Remapping::ResetAll(s); });
    EXPECT_NEAR(RunHolding("RightArrow"), byDefault, 0.01f) << "the reset brings the default back";
    EXPECT_NEAR(RunHolding("L"), still, 0.01f);
}

TEST_F(RemapTest, SharingAKeyTheDefaultsDoNotShareIsWarnedAbout) {
    engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
    EXPECT_TRUE(Remapping::Conflicts(store, false).empty())
        << "the defaults' own sharing (Return on Pause and Confirm, the arrows on both sets) is allowed";
    // The two actions are in different sets, Player and General, so this also shows that conflicts
    // are looked for across sets.
    ASSERT_TRUE(Remapping::Rebind(store, kMoveRight, {InputBinding::ForKey(Key::DownArrow)}));
    auto conflicts = Remapping::Conflicts(store, false);
    // A shared key gives one entry naming both actions, not one entry for each of them.
    ASSERT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(conflicts[0].ToString(), "key DownArrow is on \"Move Right\" and \"Cycle down\"");
    Remapping::ResetAll(store);
    EXPECT_TRUE(Remapping::Conflicts(store, false).empty());
    store.Shutdown();
}

TEST_F(RemapTest, BadRemappingsAreRefusedOrLeaveTheDefaults) {
    engine::SettingsStore store(engine::SettingsStore::FileIn(dir / "data"));
    struct Case {
        const char* name;
        ActionRef action;
        std::vector<InputBinding> bindings;
        const char* message;
    } cases[] = {
        {"no binding", kMoveRight, {}, "at least one"},
        {"a binding twice", kMoveRight, {InputBinding::ForKey(Key::L), InputBinding::ForKey(Key::L)}, "twice"},
        {"no such action", {ActionSet::Player, "Jump"}, {InputBinding::ForKey(Key::L)}, "not an action"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Remapping::Rebind(store, c.action, c.bindings);
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().ToString().find(c.message), std::string::npos) << r.error().ToString();
        // A refused rebinding must leave nothing behind. The check holds across the cases because
        // the store starts empty and none of them succeeds.
        EXPECT_FALSE(store.Has(Remapping::StoreKey(c.action)));
    }
    // A stored value that does not read: the defaults, and the text says where.
    store.SetString(Remapping::StoreKey(kMoveRight), "key L;key Nope");
    // The first binding, "key L", is valid by itself, yet the whole value is dropped: one bad part
    // brings back the defaults instead of a half-read list.
    EXPECT_EQ(Remapping::BindingsOf(store, kMoveRight, false), Remapping::Defaults(kMoveRight, false));
    auto parsed = Remapping::ParseBindings("key L;key Nope");
    ASSERT_FALSE(parsed);
    // Bindings are counted from 1 in the message, so the second part of the text is "binding 2".
    EXPECT_EQ(parsed.error().ToString(), "binding 2: unknown key \"Nope\"");
    auto round = Remapping::ParseBindings(Remapping::FormatBindings(Remapping::Defaults({ActionSet::General, "Cycle up"}, false)));
    ASSERT_TRUE(round);
    EXPECT_EQ(*round, Remapping::Defaults({ActionSet::General, "Cycle up"}, false)) << "the text form reads back";
    store.Shutdown();
}

}  // namespace
