// The rows of the trigger dispatch that call the managers and the touched
// objects, one table; the level-transition reset; the trace's step column.

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/physics/Collider2D.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Portals.hpp"
#include "player/PlayerRig.hpp"
#include "player/PlayerTrace.hpp"

using namespace playertest;

namespace {

// Gives the object a DoorSwitch whose id 9 comes back as the first argument in the expected calls.
// The three door tags share this component, so it is the tag that decides which manager method is
// called.
DoorSwitch* Switch(engine::GameObject& o, bool locked) {
    auto* s = o.AddComponent<DoorSwitch>();
    s->doorId = 9;
    s->locked = locked;
    return s;
}
/// A portal to a level that exists, counting its departures instead of
/// loading a level.
struct Portal : PortalScript {
    int gone = 0;
    Portal() {
        // Reappears in the Portal row as the argument of FadeOutMusicTheme.
        nextTrack = "theme3";
        destinationSpawner = 4;
    }
    bool DestinationExists() const override { return true; }
    bool GotoDestLevel() override {
        ++gone;
        return true;
    }
};

// One case of the table: an object with this tag is touched twice and the recorded calls are
// counted.
struct Row {
    const char* tag;
    // A plain function pointer, so the lambdas in the table cannot capture anything. It is null
    // for tags that need no extra component.
    void (*decorate)(engine::GameObject&);
    /// Expected calls after touching twice.
    std::vector<std::pair<std::string, int>> calls;
};

// Names the row by its tag in the test list.
void PrintTo(const Row& r, std::ostream* os) {
    *os << r.tag;
    // The count tells apart rows with the same tag, such as the locked DoorSwitch (x2) and the
    // unlocked one (x0).
    if (!r.calls.empty()) *os << " " << r.calls.front().first << " x" << r.calls.front().second;
}

class Dispatch : public PlayerRig, public ::testing::WithParamInterface<Row> {};

}  // namespace

TEST_P(Dispatch, EachTagCallsItsManager) {
    const Row& r = GetParam();
    // The player stands at x 10 and the trigger at x 30, so the only touches are the two made by
    // hand below.
    Build(FlatMap(), 10.f, 1.f);
    engine::GameObject* o = AddTrigger(r.tag, 30.f, 6.f, 1.f, 1.f, "Thing");
    if (r.decorate) r.decorate(*o);
    Frames(2);
    // Drops whatever was recorded while the scene was set up and ran its two frames, so the counts
    // cover the two touches alone.
    StandIns::Clear();
    auto* col = o->GetComponent<engine::Collider2D>();
    // Touching twice separates handlers that act on each contact (count 2) from those that act
    // once and ignore the repeat (count 1).
    pc->OnTriggerEnterEvent(*col);
    pc->OnTriggerEnterEvent(*col);
    // Only the listed calls are compared; others may occur unnoticed. The Untagged row lists none,
    // so it merely shows that a tag without a handler gets through.
    for (const auto& [call, n] : r.calls) EXPECT_EQ(Count(call), n) << r.tag << ": " << call << "\n"
                                                                    << ::testing::PrintToString(StandIns::Calls());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Dispatch,
    ::testing::Values(
        Row{"DoorSwitch", [](engine::GameObject& o) { Switch(o, true); },
            {{"InteractionsManager.OpenLockedDoor(9,Thing)", 2}}},
        Row{"DoorSwitch", [](engine::GameObject& o) { Switch(o, false); },
            {{"InteractionsManager.OpenLockedDoor(9,Thing)", 0}}},
        Row{"DoorSeqSwitch", [](engine::GameObject& o) { Switch(o, true); },
            {{"InteractionsManager.OpenSequentialDoor(9,Thing)", 2}}},
        Row{"DoorTimedSwitch", [](engine::GameObject& o) { Switch(o, false); },
            {{"InteractionsManager.OpenTimedDoor(9,Thing)", 2}}},
        Row{"ZombieAwakener", nullptr, {{"InteractionsManager.ActivateNearbyZombies(10,1.3,awake)", 2}}},
        Row{"AutoFireballPauser", [](engine::GameObject& o) { o.AddComponent<AutoFireballPauser>()->unpauseAll = true; },
            {{"InteractionsManager.SetAutofireballState(true,awake)", 2}}},
        Row{"FireballTileActivator", [](engine::GameObject& o) { o.AddComponent<FireballTileId>()->id = 5; },
            {{"InteractionsManager.ActivateFireTiles(5)", 2}}},
        Row{"ZombieWiper", nullptr, {{"InteractionsManager.WipeZombies", 2}}},
        Row{"LogoShower", nullptr, {{"UIManager.ShowGloomLogo", 1}}},
        Row{"LogoShowMabels", nullptr, {{"UIManager.ShowMabelsLogo", 1}}},
        Row{"Portal", [](engine::GameObject& o) { o.AddComponent<Portal>(); },
            {{"SoundManager.FadeOutMusicTheme(theme3)", 2}}},
        Row{"Pup", [](engine::GameObject& o) { o.AddComponent<PupBaseBehaviour>()->type = PUP_TYPE::JetPack; },
            {{"UIManager.ShowPupHint(1)", 1}, {"SoundManager.SetMusicVolume(0,true)", 1},
             {"SoundManager.FadeInMusicVolume(1,2,2)", 1}}},
        Row{"Collectible", [](engine::GameObject& o) { o.AddComponent<CollectibleScript>(); },
            {{"SoundManager.PlayAndDestroy(dvd)", 1}}},
        Row{"JumpMoveActivator",
            [](engine::GameObject& o) {
                // The activator refers to a bubble on the same object, and the bubble's jumpId 11
                // is what the manager must receive.
                auto* bubble = o.AddComponent<JumpBehaviour>();
                bubble->jumpId = 11;
                o.AddComponent<JumpMoveActivator>()->jump = bubble;
            },
            {{"InteractionsManager.PseudoSaveJumpBubble(11)", 1}}},
        Row{"ImpossibleEnder", nullptr,
            {{"UIManager.ActivateWhiteCourtain", 2}, {"SoundManager.FadeOutMusicTheme()", 2},
             {"SoundManager.PlayAndDestroy(wakeUp)", 2}}},
        Row{"Gloomwarp", [](engine::GameObject& o) { o.AddComponent<GloomwarpScript>()->type = "entrance"; },
            {{"UIManager.ShowWarpToEntrance", 2}, {"InteractionsManager.SaveCommitedObjs(false)", 2}}},
        Row{"Untagged", nullptr, {}}));

class PlayerState : public PlayerRig {};

TEST_F(PlayerState, APortalResetsTheDashAndRecordsTheDestinationSpawner) {
    Build(FlatMap(), 10.f, 1.f, 1);
    engine::GameObject* o = AddTrigger("Portal", 30.f, 6.f, 1.f, 1.f, "Portal");
    auto* portal = o->AddComponent<Portal>();
    Play(Script().Tap(5, "R"));
    Frames(6);
    // Precondition: the tap on frame 5 has left a direction in the buffer. Without it the later
    // check for NONE would prove nothing.
    ASSERT_EQ(pc->dashBuffer, MOVE_DIR::RIGHT);
    pc->OnTriggerEnterEvent(*o->GetComponent<engine::Collider2D>());
    EXPECT_EQ(portal->gone, 1);
    // 4 is the destinationSpawner set in the Portal constructor, carried over by the touch.
    EXPECT_EQ(gm->currQuickRespawnerData.lastDestSpawner, 4);
    EXPECT_EQ(pc->dashBuffer, MOVE_DIR::NONE);
    EXPECT_FALSE(pc->_canDash);
    EXPECT_TRUE(pc->_ignoreFirstGroundPoundAudio);
}

TEST_F(PlayerState, TheLevelLoadedEventResetsTheDashAndTheLandingSound) {
    Build(FlatMap(), 10.f, 1.f, 1);
    Play(Script().Tap(5, "R"));
    Frames(6);
    // Both flags are set to the opposite of what the event must leave, so the expectations below
    // can only pass if the handler wrote them.
    pc->_ignoreFirstGroundPoundAudio = false;
    pc->_ignoreFirstQuickRespawnerAfterDeath = true;
    LevelManager::OnLevelLoaded.Raise();
    EXPECT_EQ(pc->dashBuffer, MOVE_DIR::NONE);
    EXPECT_EQ(pc->_dashTimer, 0.f);
    EXPECT_FALSE(pc->_canDash);
    EXPECT_TRUE(pc->_ignoreFirstGroundPoundAudio);
    EXPECT_FALSE(pc->_ignoreFirstQuickRespawnerAfterDeath);
    // Registered as the frame's player while enabled.
    EXPECT_EQ(PlayerController::Live(), pc);
    // Deactivating the player must both clear Live() and end its subscription to the level event
    // raised next.
    player->SetActive(false);
    EXPECT_EQ(PlayerController::Live(), nullptr);
    LevelManager::OnLevelLoaded.Raise();  // no longer listening: nothing to reach
}

TEST_F(PlayerState, TheTraceSaysWhichStepDroveEachUpdate) {
    Build(FlatMap(), 10.f, 1.f);
    const auto path = dir / "t.csv";
    ASSERT_TRUE(PlayerTrace::Start(path.string()));
    Frames(6);
    ApplicationManager::SetHackForceFixed(true);
    Frames(6);  // 6 frames of 1/60 s hold 5 steps of 0.02 s
    PlayerTrace::Stop();
    std::ifstream f(path);
    std::string line;
    // Skips the header line so that it is not searched for step names.
    std::getline(f, line);
    int frameRows = 0, fixedRows = 0;
    while (std::getline(f, line)) {
        // The commas on both sides match a whole column, not part of another value.
        if (line.find(",frame,") != std::string::npos) ++frameRows;
        if (line.find(",fixed,") != std::string::npos) ++fixedRows;
    }
    EXPECT_EQ(frameRows, 6);
    // 0.1 s holds five steps of 0.02 s, but time left over from before the switch can move one
    // step in or out, hence 4 to 6.
    EXPECT_GE(fixedRows, 4);
    EXPECT_LE(fixedRows, 6);
}

// The trace is for reading runs back: its floats give the very values the
// player had, and its last column tells the frames of a pause apart.
TEST_F(PlayerState, TheTraceReadsBackExactlyAndSaysWhenTheGameWasPaused) {
    Build(FlatMap(), 10.f, 1.f);
    const auto path = dir / "exact.csv";
    ASSERT_TRUE(PlayerTrace::Start(path.string()));
    // The release on frame 300 lies far beyond the 28 frames run here, so the button stays held
    // throughout.
    Play(Script().Down(2, "R").Up(300, "R"));
    Frames(20);  // running on: positions that use every digit
    // Taken right after frame 20 and before the pause, to match the row at index 19.
    const engine::Vec3 running = player->transform().position();
    const float speed = pc->_velocity.x;
    ASSERT_NE(running.x, 10.f);
    ASSERT_NE(speed, 0.f);
    gm->paused = true;
    Frames(5);
    gm->paused = false;
    Frames(3);
    PlayerTrace::Stop();

    std::ifstream f(path);
    std::string line;
    ASSERT_TRUE(std::getline(f, line));
    std::vector<std::string> header;
    {
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, ',');) header.push_back(col);
    }
    // Looks columns up by name so that the test does not depend on their order. An absent name
    // gives header.size(), one past the last index.
    auto column = [&](const char* name) {
        return static_cast<size_t>(std::find(header.begin(), header.end(), name) - header.begin());
    };
    const size_t x = column("position.x"), y = column("position.y"), vx = column("_velocity.x"),
                 paused = column("paused");
    ASSERT_LT(paused, header.size());
    std::vector<std::vector<std::string>> rows;
    while (std::getline(f, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, ',');) cols.push_back(col);
        ASSERT_EQ(cols.size(), header.size()) << line;
        rows.push_back(cols);
    }
    // 20 running, 5 paused and 3 resumed frames make 28.
    ASSERT_EQ(rows.size(), 28u) << "one row per frame, paused or not";
    const std::vector<std::string>& last = rows[19];  // the 20th frame's row, just before the pause
    // Compared exactly, not within a tolerance: the trace must print enough digits for each float
    // to survive the trip through text.
    EXPECT_EQ(std::strtof(last[x].c_str(), nullptr), running.x) << last[x];
    EXPECT_EQ(std::strtof(last[y].c_str(), nullptr), running.y) << last[y];
    EXPECT_EQ(std::strtof(last[vx].c_str(), nullptr), speed) << last[vx];
    // Joins the paused column into one character per row, so a single comparison checks both the
    // number of paused rows and their place.
    std::string flags;
    for (const auto& r : rows) flags += r[paused];
    EXPECT_EQ(flags, std::string(20, '0') + std::string(5, '1') + std::string(3, '0'));
}

// Fine-collision areas switch the player to per-physics-step updates while it
// is inside them; a second area entered inside the first is not counted
// twice.
TEST_F(PlayerState, NestedRaycastAreasSwitchToPhysicsStepsWhileInside) {
    Build(FlatMap(), 5.f, 1.f);
    AddTrigger("RaycastArea", 12.f, 2.f, 8.f, 3.f, "Outer");  // x 8..16
    AddTrigger("RaycastArea", 12.f, 2.f, 2.f, 3.f, "Inner");  // x 11..13
    int fixedUpdates = 0, switches = 0;
    bool last = ApplicationManager::HackForceFixed();
    // Counts the physics-step updates and each change of the flag as seen from one player update
    // to the next. It captures locals by reference, so it relies on updates happening only while
    // this test body runs.
    pc->OnAfterPlayerUpdate.Add([&](const PlayerController&, bool fixed) {
        fixedUpdates += fixed;
        if (ApplicationManager::HackForceFixed() != last) {
            ++switches;
            last = ApplicationManager::HackForceFixed();
        }
    });
    Play(Script().Down(3, "R"));
    // The outer area starts at x 8; past 9 the player is inside it but still short of the inner
    // one at 11.
    RunUntil([&] { return X() > 9.f; });
    Frames(3);
    EXPECT_TRUE(ApplicationManager::HackForceFixed());
    EXPECT_TRUE(cc->inFineRaycastArea);
    RunUntil([&] { return X() > 12.f; });
    EXPECT_TRUE(ApplicationManager::HackForceFixed()) << "the inner area is not a second switch";
    // Checked while still inside, since leaving the outer area flips the flag again and would
    // count as a second switch.
    EXPECT_EQ(switches, 1);
    // x 17 is beyond the right edges of both areas, 13 and 16, so both have been left.
    RunUntil([&] { return X() > 17.f; }, 400);
    Frames(3);
    EXPECT_FALSE(ApplicationManager::HackForceFixed());
    EXPECT_FALSE(cc->inFineRaycastArea);
    // One step covers 3.4 × 0.02 = 0.068 units, so 8 units take about 118 steps; 50 leaves a wide
    // margin.
    EXPECT_GT(fixedUpdates, 50) << "about 8 units at 3.4 units/s in physics steps";
}
