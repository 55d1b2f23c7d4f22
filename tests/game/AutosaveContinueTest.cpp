// Saving in every level of the main game: run from the level's entry to its
// first autosave point, stop there and quit; then continue from the main
// menu. The continued game stands where the save put it, with the same
// counters, power-ups and world (DVDs taken, torches lit, autosave points
// used, doors opened, the pickup taken) as when it was left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "common/FixtureFile.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"
#include "game/GameApp.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Portals.hpp"
#include "player/PlayerController.hpp"

namespace {

namespace fs = std::filesystem;

/// What the continued game must find again.
struct Snapshot {
    std::string level;
    int dvds = -1, notes = -1, torches = -1, deaths = -1, pupLevel = -1;
    float respawnX = 0.f, respawnY = 0.f;
    std::set<std::string> dvdsTaken, torchesLit, standingDisposable, doorsOpen, pickupsTaken;
    bool saved = false;

    static Snapshot Take() {
        Snapshot s;
        GameManager* gm = GameManager::Existing();
        LevelManager* lm = LevelManager::Existing();
        if (!gm || !lm) return s;
        s.level = lm->currLevelName;
        s.dvds = gm->DvdsCollected();
        s.notes = gm->NotesShown();
        s.torches = gm->TorchesLitCount();
        s.deaths = gm->deathCounter;
        if (PlayerController* p = PlayerController::Live()) s.pupLevel = p->PupLevel();
        s.respawnX = gm->currQuickRespawnerData.currentRespawnPos.x;
        s.respawnY = gm->currQuickRespawnerData.currentRespawnPos.y;
        engine::World& w = engine::World::Get();
        std::vector<CollectibleScript*> dvds;
        w.FindObjectsOfType<CollectibleScript>(dvds);
        for (CollectibleScript* d : dvds)
            if (d->collected) s.dvdsTaken.insert(d->gameObject()->name());
        std::vector<TorchBehaviour*> torches;
        w.FindObjectsOfType<TorchBehaviour>(torches);
        for (TorchBehaviour* t : torches)
            if (t->IsLit()) s.torchesLit.insert(t->gameObject()->name());
        std::vector<AutoSaveTriggerScript*> saves;
        w.FindObjectsOfType<AutoSaveTriggerScript>(saves);
        for (AutoSaveTriggerScript* a : saves) {
            // A used disposable point is gone, in the continued game too; a
            // lasting one stays (and may be used again).
            if (a->isDisposble) s.standingDisposable.insert(a->gameObject()->name());
            s.saved = s.saved || a->used;
        }
        std::vector<DoorLockedBaseBehaviour*> doors;
        w.FindObjectsOfType<DoorLockedBaseBehaviour>(doors);
        for (DoorLockedBaseBehaviour* d : doors)  // timed doors close again: nothing of them is kept
            if (!d->isLocked && !dynamic_cast<DoorTimedBehaviour*>(d))
                s.doorsOpen.insert(d->gameObject()->transform().parent()->gameObject()->name());
        std::vector<PupBaseBehaviour*> pups;
        w.FindObjectsOfType<PupBaseBehaviour>(pups);
        for (PupBaseBehaviour* p : pups)
            if (p->pickedUp) s.pickupsTaken.insert(p->gameObject()->name());
        return s;
    }
};

/// The disposable autosave points still standing in the level.
std::set<std::string> StandingDisposableAutosaves() {
    std::set<std::string> names;
    std::vector<AutoSaveTriggerScript*> saves;
    engine::World::Get().FindObjectsOfType<AutoSaveTriggerScript>(saves);
    for (AutoSaveTriggerScript* a : saves)
        if (a->isDisposble) names.insert(a->gameObject()->name());
    return names;
}

struct SaveCase {
    const char* level;
    int powerUp;  ///< what a player holds on arriving there
};

class AutosaveContinue : public ::testing::TestWithParam<SaveCase> {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("gv_autosave_" + std::to_string(::getpid()) + "_" + GetParam().level);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    GameOptions Options(const std::string& script, int frames) {
        GameOptions o;
        o.headless = true;
        o.dataDir = (dir / "data").string();
        o.contentDir = std::string(GV_SOURCE_DIR) + "/content";
        const fs::path p = dir / ("script" + std::to_string(++scripts) + ".txt");
        std::ofstream(p) << script;
        o.inputScript = p.string();
        o.frames = frames;
        return o;
    }
    fs::path dir;
    int scripts = 0;
};

TEST_P(AutosaveContinue, TheContinuedGameIsTheOneSavedAtTheAutosavePoint) {
    const SaveCase& c = GetParam();
    // Play the level's route until the first autosave point has saved, then
    // stand still and let the run end (the game quits as the player's quit does).
    std::string route;
    ASSERT_TRUE(gvtest::ReadFixture(std::string("runs/routes/") + c.level + ".txt", route));
    GameOptions first = Options(route, 6000);
    first.level = c.level;
    first.saveFromLevel = true;
    first.powerUp = c.powerUp;
    Snapshot atSave;
    int savedAt = -1;
    std::set<std::string> before;  // a used disposable point is gone the frame it saved
    first.onFrame = [&](int frame) {
        if (savedAt >= 0) {
            if (frame == savedAt + 30) atSave = Snapshot::Take();  // stood still, the save written
            return;
        }
        LevelManager* lm = LevelManager::Existing();
        if (!lm || lm->isLoadingLevel || lm->currLevelName != c.level) return;
        std::set<std::string> now = StandingDisposableAutosaves();
        bool vanished = false;
        for (const std::string& n : before) vanished = vanished || !now.count(n);
        before = now;
        if (!vanished && !Snapshot::Take().saved) return;
        savedAt = frame;
        if (PlayerController* p = PlayerController::Live()) p->LockInput();
    };
    std::ostringstream out1, err1;
    ASSERT_EQ(RunGame(first, out1, err1), 0) << err1.str();
    ASSERT_GE(savedAt, 0) << c.level << ": the run never reached an autosave point";
    ASSERT_EQ(atSave.level, c.level);

    // Continue from the main menu (its first entry once a game is saved).
    GameOptions second = Options("5 key Return tap\n", 400);
    Snapshot continued;
    std::set<std::string> standing;
    bool seen = false;
    second.onFrame = [&](int frame) {
        GameManager* gm = GameManager::Existing();
        LevelManager* lm = LevelManager::Existing();
        if (seen || !gm || !lm || lm->isLoadingLevel || gm->paused || lm->currLevelName.empty()) return;
        if (frame < 60) return;
        seen = true;
        continued = Snapshot::Take();
        standing = StandingDisposableAutosaves();
        if (PlayerController* p = PlayerController::Live()) {
            continued.respawnX = p->transform().position().x;  // where the player stands
            continued.respawnY = p->transform().position().y;
        }
    };
    std::ostringstream out2, err2;
    ASSERT_EQ(RunGame(second, out2, err2), 0) << err2.str();
    ASSERT_TRUE(seen) << "the continued game never started playing";
    EXPECT_EQ(continued.level, atSave.level);
    EXPECT_EQ(continued.dvds, atSave.dvds);
    EXPECT_EQ(continued.notes, atSave.notes);
    EXPECT_EQ(continued.torches, atSave.torches);
    EXPECT_EQ(continued.deaths, atSave.deaths);
    EXPECT_EQ(continued.pupLevel, atSave.pupLevel);
    EXPECT_NEAR(continued.respawnX, atSave.respawnX, 0.05f) << "the player stands at the saved respawn point";
    EXPECT_NEAR(continued.respawnY, atSave.respawnY, 0.35f);
    EXPECT_EQ(continued.dvdsTaken, atSave.dvdsTaken);
    EXPECT_EQ(continued.torchesLit, atSave.torchesLit);
    EXPECT_EQ(continued.doorsOpen, atSave.doorsOpen);
    EXPECT_EQ(continued.pickupsTaken, atSave.pickupsTaken);
    for (const std::string& n : standing)
        EXPECT_TRUE(atSave.standingDisposable.count(n)) << n << ": a used disposable autosave point came back";
    EXPECT_EQ(standing.size(), atSave.standingDisposable.size());
    EXPECT_GT(atSave.dvds + atSave.torches, 0) << "the run to the autosave point took something to keep";
}

INSTANTIATE_TEST_SUITE_P(MainGame, AutosaveContinue,
                         ::testing::Values(SaveCase{"Level2", 0}, SaveCase{"Level3", 1}, SaveCase{"Level4", 3},
                                           SaveCase{"Level5", 7}, SaveCase{"Level6", 15}),
                         [](const ::testing::TestParamInfo<SaveCase>& i) { return std::string(i.param.level); });

}  // namespace
