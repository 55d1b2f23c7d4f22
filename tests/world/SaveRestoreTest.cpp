// The save record built from the registry and the game state, and its
// restore: shared fields, per-level fields, carried-over records, the music
// theme, the restore of every kind of object, and the encoding round trip.

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "RegistryFixture.hpp"
#include "core/frame/LevelScript.hpp"
#include "engine/object/Layers.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "world/saveload/SaveDataCodec.hpp"
#include "world/saveload/SaveLoad.hpp"
#include "platform/PlatformManager.hpp"

namespace registry_test {
namespace {

using Ids = std::vector<int32_t>;
const char* const kLevels[] = {"Level2", "Level3", "Level4", "Level5", "Level6"};

// An absent set and a level without an entry both read as an empty list. A test that must tell
// them apart has to look at the set itself.
Ids ListOf(const PerLevelIdSet& set, const std::string& level) {
    if (!set) return {};
    auto it = set->find(level);
    return it == set->end() ? Ids{} : it->second;
}

struct TestSine : SineBehaviour {};

class SaveRestoreTest : public RegistryFixture {
protected:
    /// A fire tile whose sine mover is started (moving) or idle.
    FireballTileId* AddFireTile(int id, float time, bool moving) {
        // The tile only joins `entities`, so Apply must follow. An idle tile gets its time too,
        // which shows that it is left out of a save for not moving and not for lacking a time.
        engine::GameObject* go = AddObject("Fire" + std::to_string(id));
        auto* tile = go->AddComponent<FireballTileId>();
        tile->id = id;
        auto* sine = go->AddComponent<TestSine>();
        if (!moving) {
            sine->StopMovement();
            sine->SetEnabled(false);
        }
        sine->SetTime(time);
        entities.fireballTiles.push_back(tile);
        return tile;
    }
    // Without a stored record the check fails and an empty record is returned, so the caller goes
    // on without reading an empty optional.
    SaveData Saved() {
        EXPECT_TRUE(saves.stored);
        return saves.stored ? *saves.stored : SaveData{};
    }
};

TEST_F(SaveRestoreTest, ASaveWithoutATouchedQuickRespawnerUsesSpawnerOneAndTheCurrentCamera) {
    // Spawner 2 is listed first, so taking the first entry instead of looking for id 1 would give
    // a position near 50.
    AddSpawner(2, {50, 50, 0});
    AddSpawner(1, {10, 2, 0}, 50.f);
    Apply();
    camera->cameraStateData = {true, false, 3.5f, -1.f};
    im->SaveGame();
    SaveData d = Saved();
    ASSERT_TRUE(d.perLevelSaveDataDictionary);
    for (const char* l : kLevels) {
        const PerLevelSaveData& r = d.perLevelSaveDataDictionary->at(l);
        // The spawner stands at x = 10 and its offset of 50 adds 0.5, which gives 10.5; y is taken
        // as it is.
        EXPECT_EQ(r.playerPosition, (SerializableV2{10.5f, 2.f})) << l;
        EXPECT_EQ(r.currCameraState, (CameraStateData{true, false, 3.5f, -1.f})) << l;
        EXPECT_EQ(r.lastQuickRespawner.levelName, "Level3") << "an empty respawn level becomes the current one";
    }
}

TEST_F(SaveRestoreTest, TheFiveRecordsShareTheRespawnStateAndOnlyTheCurrentOneHoldsZombies) {
    AddSpawner(1, {0, 0, 0});
    AddFireTile(3, 1.5f, true);
    AddFireTile(4, 2.5f, false);  // not moving
    AddFireTile(0, 3.5f, true);   // id 0 is no group
    TestZombie* awake = AddZombie(7, {4, 5, 0});
    TestZombie* dead = AddZombie(8, {6, 0, 0});
    dead->SetDead(true);
    TestZombie* sleeping = AddZombie(9, {1, 1, 0});
    sleeping->isActive = false;
    Apply();
    // Despite its name, this call leaves zombie 8 among those waiting for a commit, which is why
    // it is expected in `uncommitedDeadZombieIds` below.
    im->CommitSaveZombie(8);
    im->PseudoSaveTorch(1);
    // The PseudoSave calls file an id under the current level, so the level is switched for one
    // call to place DVD 2 under Level5.
    SetLevel("Level5");
    im->PseudoSaveDvd(2);
    SetLevel("Level3");
    // This respawner has a position, (3, 4), so the records use it and its camera state; spawner
    // one at the origin is not consulted.
    gm->currQuickRespawnerData = {{true, true, 1.f, 2.f}, {3.f, 4.f}, -1.f, std::string("Level3"), 6};
    gm->deathCounter = 12;
    gm->playTime = 345.25f;
    gm->logoShown = true;
    gm->SetDvdsCollected(5);
    player->pupLevel = 5;
    SoundDouble()->currentTheme = "level3intro";
    im->SaveGame();
    SaveData d = Saved();
    EXPECT_EQ(d.currLevel, "Level3");
    EXPECT_EQ(d.deathCount, 12);
    EXPECT_FLOAT_EQ(d.playTime, 345.25f);
    EXPECT_TRUE(d.logoShown);
    EXPECT_EQ(d.collectibleCount, 5);
    EXPECT_EQ(d.powerUpLevel, 5);
    // Stays 0 although torch 1 was saved above: the lit torch is found in the record's list for
    // Level3, not in this counter.
    EXPECT_EQ(d.torchesLit, 0);
    EXPECT_EQ(d.currentMusicTheme, "level3intro");
    ASSERT_EQ(d.perLevelSaveDataDictionary->size(), 5u);
    for (const char* l : kLevels) {
        SCOPED_TRACE(l);
        const PerLevelSaveData& r = d.perLevelSaveDataDictionary->at(l);
        EXPECT_EQ(r.playerPosition, (SerializableV2{3.f, 4.f}));
        EXPECT_EQ(r.currCameraState, (CameraStateData{true, true, 1.f, 2.f}));
        EXPECT_EQ(r.lastQuickRespawner, gm->currQuickRespawnerData);
        if (std::string(l) == "Level3") {
            // Fire-tile ids are unique only within a level: the current level's record only.
            EXPECT_EQ(r.activeFireballTilesId, (Ids{3}));
            ASSERT_TRUE(r.activeFireballTilesData);
            // Tile 4 is idle and tile 0 has no group, so of three tiles only tile 3 is stored,
            // with its time.
            EXPECT_EQ(*r.activeFireballTilesData, (std::vector<MovingFireballSaveData>{{3, 1.5f}}));
            ASSERT_TRUE(r.activeZombiesPos);
            // Zombie 8 is dead and zombie 9 is asleep, so only zombie 7 is stored, at the place
            // where it stands.
            EXPECT_EQ(*r.activeZombiesPos, (std::vector<ActiveZombieSaveData>{{7, {4.f, 5.f}}}));
            EXPECT_EQ(r.uncommitedDeadZombieIds, (Ids{8}));
            EXPECT_EQ(r.litTorches, (Ids{1}));
        } else {
            // The fields must be absent, not present and empty; nullopt and an empty list are
            // different values in the record.
            EXPECT_EQ(r.activeFireballTilesId, std::nullopt);
            EXPECT_EQ(r.activeFireballTilesData, std::nullopt);
            EXPECT_EQ(r.activeZombiesPos, std::nullopt);
            EXPECT_EQ(r.uncommitedDeadZombieIds, std::nullopt);
            EXPECT_EQ(r.litTorches, std::nullopt);
        }
        EXPECT_EQ(r.collectiblesCollected, std::string(l) == "Level5" ? SaveIdArray(Ids{2}) : std::nullopt);
    }
    (void)awake;
}

TEST_F(SaveRestoreTest, NothingIsSavedInTheBonusLevel) {
    Apply();
    SetLevel("Level7");
    im->PseudoSaveTorch(1);
    im->SaveGame();
    EXPECT_FALSE(saves.stored);
    EXPECT_EQ(StandIns::Count("SaveLoad.Save(Level7)"), 0);
    EXPECT_TRUE(StandIns::Calls().empty()) << ::testing::PrintToString(StandIns::Calls());
}

TEST_F(SaveRestoreTest, RecordsOfOtherLevelsAreCarriedOverAndTheFiveAreRebuilt) {
    AddSpawner(1, {});
    Apply();
    PerLevelSaveData other;
    other.litTorches = Ids{9, 8};
    other.playerPosition = {77.f, 66.f};
    other.lastQuickRespawner.levelName = "Level12";
    PerLevelSaveData oldLevel2;
    oldLevel2.notesRead = Ids{1, 2, 3};
    // Stands for the records of an earlier load: one for a level outside the five, and one for
    // Level2 whose notes are not in the registry.
    im->loadedLevelData = PerLevelSaveDataDictionary{{"Level12", other}, {"Level2", oldLevel2}};
    im->SaveGame();
    SaveData d = Saved();
    // The five rebuilt levels plus the carried-over Level12.
    ASSERT_EQ(d.perLevelSaveDataDictionary->size(), 6u);
    EXPECT_EQ(d.perLevelSaveDataDictionary->at("Level12"), other);
    EXPECT_EQ(d.perLevelSaveDataDictionary->at("Level2").notesRead, std::nullopt)
        << "the five levels are written from the registry, not from the old record";
    EXPECT_EQ(im->loadedLevelData->at("Level2"), oldLevel2) << "the save changes its own copy only";
}

TEST_F(SaveRestoreTest, SaveGameCommitsTheCurrentLevelsDoorsButNotItsZombies) {
    TestLockedSwitch* sw = nullptr;
    AddLockedPair(1, &sw);
    AddSpawner(1, {});
    Apply();
    // Opening the door through the registry leaves it waiting for a commit. SaveGame must do that
    // commit itself, since the test never asks for it.
    im->OpenLockedDoor(1, *sw);
    im->CommitSaveZombie(3);
    im->SaveGame();
    SaveData d = Saved();
    const PerLevelSaveData& r = d.perLevelSaveDataDictionary->at("Level3");
    EXPECT_EQ(r.beatenLockedDoorIds, (Ids{1}));
    // The dead zombie takes the other path: saving leaves it uncommitted, so it appears only in
    // the list of uncommitted ones.
    EXPECT_EQ(r.beatenZombieIds, std::nullopt);
    EXPECT_EQ(r.uncommitedDeadZombieIds, (Ids{3}));
}

/// A full registry state in several levels, saved, then restored into a
/// registry that played another game meanwhile.
TEST_F(SaveRestoreTest, ARestoreReplacesEverySetAndRestoresTheLevelsObjects) {
    AddSpawner(1, {});
    TestLockedSwitch* sw = nullptr;
    TestLockedDoor* door = AddLockedPair(1, &sw);
    auto* torch = AddObject("Torch", {}, 22)->AddComponent<TorchBehaviour>();
    entities.torches = {torch};
    TestZombie* beaten = AddZombie(5, {});
    TestZombie* uncommitted = AddZombie(6, {});
    // Created at (2, 3) and recorded at (8, 9) below, so the checks can tell its initial position
    // from its restored one.
    TestZombie* awake = AddZombie(7, {2, 3, 0});
    engine::GameObject* jump = AddObject("Jump");
    jump->SetTag("Jump");
    auto* jb = jump->AddComponent<JumpBehaviour>();
    jb->jumpId = 1;
    auto* autosave = AddObject("Autosave", {}, 40)->AddComponent<AutoSaveTriggerScript>();
    auto* fb = AddObject("Fireball", {}, 51)->AddComponent<AutoFireballBehaviour>();
    entities.autoFireballs = {fb};
    FireballTileId* fire = AddFireTile(3, 0.f, false);
    Apply();

    // The record is written by hand rather than built by the registry, so an error that saving and
    // restoring have in common cannot hide.
    SaveData record;
    record.currLevel = "Level3";
    record.deathCount = 4;
    record.playTime = 99.f;
    record.collectibleCount = 3;
    record.notesShown = 2;
    record.logoShown = true;
    record.powerUpLevel = 1;
    record.perLevelSaveDataDictionary.emplace();
    PerLevelSaveData r3;
    r3.litTorches = Ids{22};
    r3.beatenLockedDoorIds = Ids{1};
    r3.beatenZombieIds = Ids{5};
    r3.uncommitedDeadZombieIds = Ids{6};
    r3.activeZombiesPos = std::vector<ActiveZombieSaveData>{{7, {8.f, 9.f}}};
    r3.autosavesUsed = Ids{40};
    r3.activeJumpBubbles = Ids{1};
    r3.beatenAutoFireballs = Ids{51};
    r3.activeFireballTilesId = Ids{3};
    r3.activeFireballTilesData = std::vector<MovingFireballSaveData>{{3, 4.25f}};
    r3.playerPosition = {1.f, 2.f};
    r3.currCameraState = {false, true, 0.f, 7.f};
    // The position is left at zero on purpose, so that the player's place has to come from
    // `playerPosition` (1, 2). The 9 at the end is a value that the restore must not take over.
    r3.lastQuickRespawner = {{true, false, 1.f, 1.f}, {0.f, 0.f}, 1.f, std::string("Level3"), 9};
    PerLevelSaveData r5;
    r5.notesRead = Ids{11, 12};
    (*record.perLevelSaveDataDictionary)["Level3"] = r3;
    (*record.perLevelSaveDataDictionary)["Level5"] = r5;

    // Another game of the same run left its own state behind.
    im->activeJumpBubbles = PerLevelIds{{"Level3", {99}}, {"Level4", {98}}};
    // Level5's list also has an entry in the record, so a restore that merged instead of replacing
    // would leave note 1 beside 11 and 12.
    im->notesRead = PerLevelIds{{"Level5", {1}}};
    im->deadZombiesToCommit = PerLevelIds{{"Level3", {77}}};
    int loadGameRaised = 0;
    int token = InteractionsManager::OnLoadGame.Add([&] { ++loadGameRaised; });
    // Handles turn false once their object is destroyed. The plain pointers would dangle after the
    // frame below and could not be checked.
    engine::Handle<engine::GameObject> beatenH(beaten->gameObject()), fbH(fb->gameObject());
    engine::Handle<AutoSaveTriggerScript> autosaveH(autosave);

    im->ProcessLoadedSaveData(&record);
    // The event is static and outlives this test, so the handler that counts into a local must be
    // removed.
    InteractionsManager::OnLoadGame.Remove(token);

    // Level3's 99 and the whole Level4 entry are gone. Level5 is in the record without any
    // bubbles, so it gets an empty list.
    EXPECT_EQ(im->activeJumpBubbles, (PerLevelIds{{"Level3", {1}}, {"Level5", {}}}));
    EXPECT_EQ(im->notesRead, (PerLevelIds{{"Level3", {}}, {"Level5", {11, 12}}}));
    // Unlike the sets above, this one gets no empty list for Level5: only the level that has
    // uncommitted zombies is entered.
    EXPECT_EQ(im->deadZombiesToCommit, (PerLevelIds{{"Level3", {6}}}));
    EXPECT_EQ(im->activeActiveMovingFireballs, (PerLevelIds{{"Level3", {3}}, {"Level5", {}}}));
    EXPECT_TRUE(torch->isLit);
    EXPECT_TRUE(Has("door1.ForceOpen"));
    EXPECT_TRUE(Has("switch1.0.ForceOpen"));
    EXPECT_FALSE(door->isLocked);
    EXPECT_TRUE(beaten->isBeaten);
    // An uncommitted dead zombie is only switched off, object and all, whereas the beaten zombie 5
    // is destroyed, as its handle shows after the frame.
    EXPECT_FALSE(uncommitted->isActive);
    EXPECT_FALSE(uncommitted->gameObject()->activeSelf());
    EXPECT_TRUE(awake->modifiedInitialPos);
    // The restore moves the zombie but keeps the initial position it was created with.
    EXPECT_EQ(awake->initialPosition, (engine::Vec3{2, 3, 0}));
    EXPECT_EQ(awake->transform().position(), (engine::Vec3{8, 9, 0}));
    EXPECT_TRUE(Has("zombie7.AwakeZombie"));
    EXPECT_TRUE(jb->active);
    // The tile was idle before the restore. It now runs, and from the stored time 4.25 rather than
    // from 0, so it takes up its old phase.
    EXPECT_TRUE(fire->GetComponent<SineBehaviour>()->enabled());
    EXPECT_FLOAT_EQ(fire->GetComponent<SineBehaviour>()->GetTime(), 4.25f);
    // Counters, respawn record, player and camera.
    EXPECT_EQ(gm->deathCounter, 4);
    EXPECT_FLOAT_EQ(gm->playTime, 99.f);
    EXPECT_EQ(gm->DvdsCollected(), 3);
    EXPECT_EQ(gm->NotesShown(), 2);
    EXPECT_TRUE(gm->logoShown);
    EXPECT_EQ(gm->currQuickRespawnerData.playerFacingDirection, 1.f);
    EXPECT_EQ(gm->currQuickRespawnerData.lastDestSpawner, 0) << "lastDestSpawner is not restored";
    EXPECT_EQ(player->gameObject()->transform().position(), (engine::Vec3{1, 2, 0}))
        << "a zero respawn position falls back to the record's playerPosition";
    EXPECT_EQ(player->pupLevel, 1);
    EXPECT_EQ(camera->transform().position(), (engine::Vec3{1, 2, 0})) << "the camera is centred on the player";
    EXPECT_EQ(camera->cameraStateData, (CameraStateData{false, true, 0.f, 7.f}));
    EXPECT_EQ(loadGameRaised, 1);
    EXPECT_EQ(im->loadedLevelData, record.perLevelSaveDataDictionary);
    // Destroyed objects and components stay in place until a frame ends, so the handles are read
    // only after one.
    rt.RunFrame();
    EXPECT_FALSE(beatenH);
    EXPECT_FALSE(fbH);
    EXPECT_FALSE(autosaveH) << "a used autosave point loses its behaviour";
}

/// Each registry set reaches the save in its own field, and only there, and a
/// restore puts each field back into its own set, and only there. The pairs
/// are listed here on their own, as the stored form names them.
TEST_F(SaveRestoreTest, EachSetIsSavedInItsOwnFieldAndRestoredIntoItsOwnSet) {
    // Pointers to members tie a set of the registry to its field in the record, so the loops below
    // can check each set against all the fields without naming them.
    struct Pair {
        const char* set;
        PerLevelIdSet InteractionsManager::*member;
        SaveIdArray PerLevelSaveData::*field;
    };
    const Pair pairs[] = {
        {"torchesLit", &InteractionsManager::torchesLit, &PerLevelSaveData::litTorches},
        {"beatenSeqDoorsId", &InteractionsManager::beatenSeqDoorsId, &PerLevelSaveData::beatenSeqDoorIds},
        {"beatenLockedDoorsId", &InteractionsManager::beatenLockedDoorsId, &PerLevelSaveData::beatenLockedDoorIds},
        {"deadZombies", &InteractionsManager::deadZombies, &PerLevelSaveData::beatenZombieIds},
        {"notesRead", &InteractionsManager::notesRead, &PerLevelSaveData::notesRead},
        {"goldenNotesRead", &InteractionsManager::goldenNotesRead, &PerLevelSaveData::goldenNotesRead},
        {"dvdsCollected", &InteractionsManager::dvdsCollected, &PerLevelSaveData::collectiblesCollected},
        {"usedAutosaves", &InteractionsManager::usedAutosaves, &PerLevelSaveData::autosavesUsed},
        {"brokenSolidTiles", &InteractionsManager::brokenSolidTiles, &PerLevelSaveData::brokenSolidTiles},
        {"activeJumpBubbles", &InteractionsManager::activeJumpBubbles, &PerLevelSaveData::activeJumpBubbles},
        {"beatenAutoFireballs", &InteractionsManager::beatenAutoFireballs, &PerLevelSaveData::beatenAutoFireballs},
    };
    // These sets hold what still waits for a commit. They are kept out of the pairs because their
    // ids must not come back from the fields of committed ones.
    PerLevelIdSet InteractionsManager::*const toCommit[] = {&InteractionsManager::beatenLockedDoorsToCommit,
                                                             &InteractionsManager::beatenSeqDoorsIdToCommit,
                                                             &InteractionsManager::deadZombiesToCommit};
    AddSpawner(1, {});
    Apply();
    for (std::size_t k = 0; k < std::size(pairs); ++k) {
        SCOPED_TRACE(pairs[k].set);
        // The pair's index goes into its ids, so no two pairs share one. For k = 2 the lists are
        // {102} for Level2 and {202, 302} for Level4; Level5 has an empty list, and Level3 and
        // Level6 have none.
        const int id = static_cast<int>(k);
        const PerLevelIds lists{{"Level2", {100 + id}}, {"Level4", {200 + id, 300 + id}}, {"Level5", {}}};
        // Clears what the previous pass restored, so that exactly one set is filled when the
        // record is built.
        im->ResetPseudoSave();
        im->*pairs[k].member = lists;
        std::shared_ptr<SaveData> d = im->BuildSaveData();
        ASSERT_TRUE(d);
        for (const char* level : kLevels)
            for (const Pair& p : pairs) {
                const SaveIdArray& stored = d->perLevelSaveDataDictionary->at(level).*p.field;
                auto it = lists.find(level);
                // Both loops refer to elements of the same array, so comparing addresses tells
                // whether p is the pair under test. Its empty Level5 list must be stored as an
                // empty list, while Level3 and Level6 must have no value.
                if (&p == &pairs[k] && it != lists.end())
                    EXPECT_EQ(stored, it->second) << level << " " << p.set;
                else
                    EXPECT_FALSE(stored) << level << " " << p.set << " holds what it should not";
            }

        // Emptied again, so that what is found below can come only from the record.
        im->ResetPseudoSave();
        im->ProcessLoadedSaveData(d.get());
        for (const Pair& p : pairs) {
            const PerLevelIdSet& set = im->*p.member;
            ASSERT_TRUE(set) << p.set;
            for (const char* level : kLevels) {
                auto it = lists.find(level);
                Ids expected = &p == &pairs[k] && it != lists.end() ? it->second : Ids{};
                EXPECT_EQ(ListOf(set, level), expected) << level << " " << p.set;
                // ListOf returns an empty list for a missing level too, so the entry itself is
                // checked separately.
                EXPECT_TRUE(set->contains(level)) << level << " " << p.set << ": every level gets a list";
            }
        }
        for (auto member : toCommit) EXPECT_FALSE(im->*member) << "no set waiting for a commit is refilled";
    }
}

TEST_F(SaveRestoreTest, ARecordWithoutTheCurrentLevelRestoresOnlyTheSets) {
    Apply();
    SaveData record;
    record.deathCount = 50;
    // Only Level5 has a record while the current level is Level3. The sets can be filled from it,
    // but there is nothing from which to place the player or restore the level.
    record.perLevelSaveDataDictionary = PerLevelSaveDataDictionary{{"Level5", PerLevelSaveData{}}};
    (*record.perLevelSaveDataDictionary)["Level5"].litTorches = Ids{4};
    int raised = 0;
    int token = InteractionsManager::OnLoadGame.Add([&] { ++raised; });
    im->ProcessLoadedSaveData(&record);
    InteractionsManager::OnLoadGame.Remove(token);
    EXPECT_EQ(ListOf(im->torchesLit, "Level5"), (Ids{4}));
    // The stored 50 deaths are not taken over, since the restore ends before the shared counters.
    EXPECT_EQ(gm->deathCounter, 0);
    EXPECT_EQ(raised, 0);
    // No dictionary: nothing at all.
    SaveData empty;
    // A value that a restore would replace; finding it unchanged shows that a record without a
    // dictionary is ignored as a whole.
    im->torchesLit = PerLevelIds{{"Level3", {1}}};
    im->ProcessLoadedSaveData(&empty);
    EXPECT_EQ(ListOf(im->torchesLit, "Level3"), (Ids{1}));
    EXPECT_FALSE(im->loadedLevelData);
    // Nothing is checked afterwards: the call only has to return when there is no record.
    im->ProcessLoadedSaveData(nullptr);
}

TEST_F(SaveRestoreTest, TheStoredMusicThemeBecomesAPathOnlyWhenItIsAPlainName) {
    auto* script = AddObject("Script")->AddComponent<LevelScript>();
    // The level's own theme is the fallback in the cases below, so a rejected or missing name
    // still leads to music.
    script->levelTheme = {"level3themeintro", "level3themeloop"};
    Apply();
    struct Case {
        std::optional<std::string> theme;
        std::string expected;
        bool warns;
    };
    const std::string own = "SoundManager.PlayMusicTheme(level3themeintro,level3themeloop)";
    // A name that ends in "intro" is played with its loop, found by changing that ending alone:
    // "introcavesintro" pairs with "introcavesloop". A name without the ending, such as "boss", is
    // played as a single clip. Names with path characters, and the empty name, are refused with a
    // warning.
    const Case cases[] = {
        {std::string("cavesintro"), "SoundManager.PlayMusicTheme(Sounds/Level/cavesintro,Sounds/Level/cavesloop)", false},
        {std::string("introcavesintro"),
         "SoundManager.PlayMusicTheme(Sounds/Level/introcavesintro,Sounds/Level/introcavesloop)", false},
        {std::string("lostintro"), own, false},  // its loop is missing
        {std::string("lostboss"), own, false},   // missing altogether
        {std::string("intro"), "SoundManager.PlayMusicTheme(Sounds/Level/intro,Sounds/Level/loop)", false},
        {std::string("boss"), "SoundManager.PlayMusicTheme(Sounds/Level/boss)", false},
        {std::nullopt, own, false},
        {std::string("../../../etc/passwdintro"), own, true},
        {std::string("music/cavesintro"), own, true},
        {std::string("..\\..\\x"), own, true},
        {std::string("/abs/path"), own, true},
        {std::string("C:evil"), own, true},
        {std::string(""), own, true},
    };
    // The intro of "lostintro" is not listed here, so it is the missing loop alone that makes the
    // restore drop the pair.
    SoundDouble()->missingClips = {"Sounds/Level/lostloop", "Sounds/Level/lostboss"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.theme.value_or("<none>"));
        StandIns::Clear();
        capture.Clear();
        SaveData record;
        record.currentMusicTheme = c.theme;
        // An entry for the current level is needed, even an empty one, or the restore would stop
        // before it reaches the music.
        record.perLevelSaveDataDictionary = PerLevelSaveDataDictionary{{"Level3", PerLevelSaveData{}}};
        im->ProcessLoadedSaveData(&record);
        std::vector<std::string> music;
        for (const std::string& s : StandIns::Calls())
            if (s.rfind("SoundManager.PlayMusicTheme", 0) == 0) music.push_back(s);
        // Exactly one request is expected, so the fallback may not follow a theme that has already
        // been started.
        EXPECT_EQ(music, std::vector<std::string>{c.expected});
        EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "is not a plain clip name"), c.warns ? 1 : 0) << capture.Dump();
        // Both names that begin with "lost" are plain names without a complete set of clips. They
        // give the warning about clips and not the one about names.
        const bool missing = c.theme && c.theme->rfind("lost", 0) == 0;
        EXPECT_EQ(capture.Count(engine::LogLevel::Warning, "has no clip"), missing ? 1 : 0) << capture.Dump();
    }
}

TEST_F(SaveRestoreTest, ARestoredPositionInsideADoorIsMovedOutOfIt) {
    // Layer names belong to the whole process, so they are set from a known state here and reset
    // at the end for the tests that follow.
    engine::Layers::ResetToDefaults();
    engine::Layers::SetName(8, "Solid");
    engine::Layers::SetName(9, "MovingPlatform");
    engine::Layers::SetName(10, "PlayerHitBox");
    engine::PhysicsWorld physics(&rt);
    // Half of the width, 0.5, is the distance that the player's centre has to keep from the door's
    // edge.
    player->gameObject()->AddComponent<engine::BoxCollider2D>()->size = {1.f, 2.f};
    player->gameObject()->SetLayer(10);
    engine::GameObject* door = AddObject("LockedDoor3", {5, 0, 0});
    door->SetLayer(8);
    // Centred at x = 5 and 2 wide, the door covers x from 4 to 6.
    door->AddComponent<engine::BoxCollider2D>()->size = {2.f, 4.f};
    Apply();
    struct Case {
        float x;
        float expected;
        const char* diag;
    };
    // From 5.5 the right edge is nearer: 6 + 0.5 + 0.01 = 6.51. From 4.8 it is the left one: 4 -
    // 0.5 - 0.01 = 3.49. The 0.01 is a gap that keeps the boxes from touching. At 20 there is no
    // overlap and x stays.
    const Case cases[] = {{5.5f, 6.f + 0.5f + 0.01f, "dir"}, {4.8f, 4.f - 0.5f - 0.01f, "esq"}, {20.f, 20.f, nullptr}};
    for (const Case& c : cases) {
        capture.Clear();
        engine::Vec3 p{c.x, 0.f, 0.f};
        // The position is passed by reference and corrected in place; the player object itself is
        // not moved by the test.
        im->HandleDoorOverlap(p);
        EXPECT_NEAR(p.x, c.expected, 1e-5f) << c.x;
        EXPECT_EQ(p.y, 0.f);
        if (c.diag) {
            EXPECT_TRUE(capture.Contains(std::string("- ") + c.diag)) << capture.Dump();
        }
    }
    engine::Layers::ResetToDefaults();
}

TEST_F(SaveRestoreTest, ASaveThroughTheSaveHandlerRestoresToTheSameRegistry) {
    PlatformManager* pm = PlatformManager::Existing();
    ASSERT_NE(pm, nullptr);
    auto ownHandler = std::make_unique<Hob::SaveLoadSystem::SaveLoad>();
    // Taken before the pointer is moved away; the move hands over ownership and leaves the object
    // where it is, so the reference stays valid.
    Hob::SaveLoadSystem::SaveLoad& handler = *ownHandler;
    // The memory handler is kept rather than destroyed, because the fixture's `saves` refers to it
    // and it is put back at the end.
    std::unique_ptr<IPlatformSaveLoadHandler> memory = std::exchange(pm->PlatformSaveLoad, std::move(ownHandler));
    auto hook = rt.AddHook(engine::Phase::Update, 0, [&] { handler.RunUpdate(); });
    AddSpawner(1, {3, 4, 0});
    AddZombie(3, {});
    Apply();
    im->PseudoSaveTorch(1);
    im->PseudoSaveNote(2);
    im->CommitSaveZombie(3);
    // Puts the bubble under a level other than the current one, so the round trip also covers ids
    // of another level.
    SetLevel("Level6");
    im->PseudoSaveJumpBubble(4);
    SetLevel("Level3");
    gm->deathCounter = 3;
    im->SaveGame();
    RunUntil([&] { return !handler.IsBusy(); });
    // Copied now because the registry is emptied before the restore, and these are what the
    // restored lists are compared with.
    PerLevelIdSet torches = im->torchesLit, notes = im->notesRead, jumps = im->activeJumpBubbles;
    std::optional<SaveData> loaded;
    handler.Load([&](const SaveData* d) {
        if (d) loaded = *d;
    });
    ASSERT_TRUE(loaded);
    // Without this the ids would still be in the registry, and the checks would pass even if the
    // restore did nothing.
    im->ResetPseudoSave();
    im->ProcessLoadedSaveData(&*loaded);
    // Every level of the five now has a (possibly empty) list; the ids are the saved ones.
    EXPECT_EQ(ListOf(im->torchesLit, "Level3"), ListOf(torches, "Level3"));
    EXPECT_EQ(ListOf(im->notesRead, "Level3"), ListOf(notes, "Level3"));
    EXPECT_EQ(ListOf(im->activeJumpBubbles, "Level6"), ListOf(jumps, "Level6"));
    EXPECT_EQ(ListOf(im->deadZombiesToCommit, "Level3"), (Ids{3}));
    EXPECT_EQ(gm->deathCounter, 3);
    // The hook must go before the next line destroys the handler it refers to.
    rt.RemoveHook(hook);
    pm->PlatformSaveLoad = std::move(memory);
}

TEST_F(SaveRestoreTest, QuittingTheGameWritesItsLastSaveBeforeTheProcessGoesOn) {
    // The settings-store save handler the game has, in place of the memory one.
    PlatformManager* pm = PlatformManager::Existing();
    ASSERT_NE(pm, nullptr);
    // This replaces the memory handler, which `saves` refers to, so `saves` must not be used in
    // the rest of this test. No hook drives the new handler either, which leaves the quit path to
    // finish the write.
    pm->PlatformSaveLoad = std::make_unique<Hob::SaveLoadSystem::SaveLoad>(
        [pm](engine::Routine r) { return pm->ProxyStartCoroutine(std::move(r)); });
    AddSpawner(1, {});
    Apply();
    im->PseudoSaveTorch(31);
    gm->deathCounter = 8;
    rt.SendApplicationQuit();  // GameManager saves in its quit handler; no frame follows
    auto disk = ReopenStore();
    // The key is spelled out rather than taken from the handler, so a change of the name under
    // which players' games are stored makes this test fail.
    auto stored = Hob::SaveLoadSystem::DecodeSaveDataText(disk->GetString("GloomvaultSaveData"));
    ASSERT_TRUE(stored) << stored.error().message << "\n" << capture.Dump();
    EXPECT_EQ(stored->deathCount, 8);
    EXPECT_EQ(stored->perLevelSaveDataDictionary->at("Level3").litTorches, (Ids{31}));
}

/// Property: every record the registry builds encodes and decodes to the same
/// content, a second build from the same state gives the same record, and a
/// record already handed out keeps its content when the state changes and
/// the next one is built.
TEST_F(SaveRestoreTest, EveryBuiltRecordSurvivesTheEncodingRoundTrip) {
    // The seed is fixed, so a failing round fails again on the next run with the same standard
    // library; the trace gives its number.
    std::mt19937 rng(20240607);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // Each round starts from an empty registry, so a failure does not depend on the rounds
        // before it.
        im->ResetPseudoSave();
        im->loadedLevelData.reset();
        entities = LevelEntities{};
        // One round in four, on average, has no spawner at all, so building a record without
        // spawner one is covered too.
        if (pick(0, 3)) AddSpawner(1, {static_cast<float>(pick(-500, 500)) / 7.f, static_cast<float>(pick(-50, 50)), 0},
                                   static_cast<float>(pick(-100, 100)));
        Apply();
        PerLevelIdSet* sets[] = {&im->torchesLit, &im->beatenSeqDoorsIdToCommit, &im->beatenLockedDoorsToCommit,
                                 &im->deadZombies, &im->notesRead, &im->goldenNotesRead, &im->dvdsCollected,
                                 &im->usedAutosaves, &im->brokenSolidTiles, &im->activeJumpBubbles,
                                 &im->beatenAutoFireballs, &im->deadZombiesToCommit, &im->beatenLockedDoorsId};
        for (PerLevelIdSet* s : sets) {
            // About a third of the sets stay absent, which is different from present but empty.
            if (pick(0, 2) == 0) continue;
            s->emplace();
            for (int l = pick(0, 4); l > 0; --l) {
                // Levels 1, 7 and 8 lie outside the five that are saved, so sets may hold entries
                // for which the record has no place. A level drawn twice just gets a longer list.
                std::string level = "Level" + std::to_string(pick(1, 8));
                auto& list = (**s)[level];
                // Covers the whole int32 range without overflow: the lowest draw gives -1073741824
                // * 2 = -2147483648, and the highest gives 1073741823 * 2 + 1 = 2147483647.
                for (int n = pick(0, 30); n > 0; --n) list.push_back(pick(INT32_MIN / 2, INT32_MAX / 2) * 2 + pick(0, 1));
            }
        }
        // Half of the rounds carry over a record of a level from 7 to 20, which none of the five
        // rebuilt ones can replace.
        if (pick(0, 1)) {
            im->loadedLevelData.emplace();
            (*im->loadedLevelData)["Level" + std::to_string(pick(7, 20))].litTorches = Ids{pick(0, 9)};
        }
        // Thirds and ninths mostly have no exact binary form, so a float that lost digits in the
        // stored text would show up as a difference.
        gm->currQuickRespawnerData = {{pick(0, 1) == 1, pick(0, 1) == 1, static_cast<float>(pick(-9, 9)) / 3.f, 0.25f},
                                      {static_cast<float>(pick(-99, 99)) / 9.f, static_cast<float>(pick(-1, 1))},
                                      static_cast<float>(pick(-1, 1)),
                                      pick(0, 1) ? std::optional<std::string>("Level" + std::to_string(pick(2, 6)))
                                                 : std::nullopt,
                                      pick(0, 5)};
        gm->deathCounter = pick(0, 100000);
        // Dividing by 64 is exact for these values, which reach up to 16384.
        gm->playTime = static_cast<float>(pick(0, 1 << 20)) / 64.f;
        SoundDouble()->currentTheme =
            pick(0, 1) ? std::optional<std::string>("theme" + std::to_string(pick(0, 9)) + "intro") : std::nullopt;
        SetLevel(kLevels[pick(0, 4)]);
        std::shared_ptr<SaveData> built = im->BuildSaveData();
        ASSERT_TRUE(built);
        // A copy by value, against which the shared record is compared once the game state has
        // moved on.
        const SaveData copy = *built;
        std::shared_ptr<SaveData> again = im->BuildSaveData();
        ASSERT_TRUE(again);
        EXPECT_NE(again.get(), built.get()) << "each save gets a record of its own";
        EXPECT_EQ(*again, *built);
        // The game goes on while the first record is being encoded.
        const std::string level = LevelManager::Existing()->currLevelName;
        // The id may already be in the list, so the expected content is read from the registry
        // afterwards instead of being worked out here.
        im->PseudoSaveTorch(pick(0, 1000));
        im->PseudoSaveNote(pick(0, 9));
        ++gm->deathCounter;
        std::shared_ptr<SaveData> next = im->BuildSaveData();
        ASSERT_TRUE(next);
        EXPECT_EQ(*built, copy) << "a record handed out is not changed by a later save";
        EXPECT_EQ(next->deathCount, copy.deathCount + 1);
        const PerLevelSaveData& changed = next->perLevelSaveDataDictionary->at(level);
        // An optional equals a list only if it holds one, so this also requires the field to be
        // present.
        EXPECT_EQ(changed.litTorches, ListOf(im->torchesLit, level)) << "the next record has the changes";
        EXPECT_EQ(changed.notesRead, ListOf(im->notesRead, level));
        auto decoded = Hob::SaveLoadSystem::DecodeSaveDataText(Hob::SaveLoadSystem::EncodeSaveDataText(*built));
        ASSERT_TRUE(decoded) << decoded.error().message;
        EXPECT_EQ(*decoded, *built);
    }
}

/// Each save builds a record of its own from the state of that moment. After
/// each change below the next record holds the change (its stored text differs
/// from the last record's, to the bit: a -0 written over a 0 counts), and the
/// last record, still held as by a save in flight, keeps the text it had.
TEST_F(SaveRestoreTest, EachChangeBetweenSavesReachesTheNextRecordAndLeavesTheLastAsItWas) {
    AddSpawner(1, {2, 3, 0});
    FireballTileId* fire = AddFireTile(5, 0.5f, true);
    AddFireTile(6, 1.5f, true);
    TestZombie* zombie = AddZombie(40, {1, 1, 0});
    AddZombie(41, {2, 2, 0});
    Apply();
    // Long lists, with the ids 1000 to 1099 in each of the five levels, let a step change one id
    // among many and leave the lengths alone.
    for (PerLevelIdSet* set : {&im->torchesLit, &im->notesRead, &im->deadZombies}) {
        set->emplace();
        for (const char* l : kLevels)
            for (int i = 0; i < 100; ++i) (**set)[l].push_back(1000 + i);
    }
    // A reference into the set: it stays valid because the steps change this list in place. A step
    // that reset `torchesLit` or removed its Level3 entry would leave it dangling.
    auto& torches3 = (*im->torchesLit)["Level3"];
    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<void(const SaveData&)> check = nullptr;
        // False for steps after which the record must come out the same, bit for bit.
        bool changes = true;  ///< whether the stored record changes
    };
    // Tile data is stored for the current level only, so this may be used just in the steps before
    // the level changes to Level5.
    auto fireOf = [](const SaveData& d) { return *d.perLevelSaveDataDictionary->at("Level3").activeFireballTilesData; };
    const Step steps[] = {
        {"nothing", [] {}, nullptr, false},
        {"one id in the middle", [&] { torches3[50] = 7; }},
        {"the last id", [&] { torches3.back() = -1; }},
        {"an id appended", [&] { torches3.push_back(77); }},
        {"the first id removed", [&] { torches3.erase(torches3.begin()); }},
        {"ids of another level", [&] { (*im->notesRead)["Level6"][99] = 5; }},
        {"a list emptied", [&] { (*im->notesRead)["Level4"].clear(); }},
        {"a list refilled", [&] { (*im->notesRead)["Level4"] = {9, 8, 7}; }},
        {"a set made absent", [&] { im->deadZombies.reset(); }},
        {"a zombie moved", [&] { zombie->transform().SetPosition({-4, 0.5f, 0}); }},
        {"a zombie asleep", [&] { zombie->isActive = false; }},
        {"an uncommitted dead zombie", [&] { im->deadZombiesToCommit.emplace()["Level3"] = {41}; }},
        {"a fire tile stopped", [&] { fire->GetComponent<SineBehaviour>()->StopMovement(); }},
        {"the fire tile's mover replaced",
         [&] {
             // The destroyed mover was already stopped by the step before. While it is still the
             // one found on the tile, tile 5 stays out of the record, so nothing changes yet.
             engine::Destroy(fire->GetComponent<SineBehaviour>());
             fire->gameObject()->AddComponent<TestSine>()->SetTime(9.25f);
         },
         nullptr, false},  // the old mover stays on the tile until the frame ends
        {"a frame ends the old mover", [&] { rt.RunFrame(); },
         [&](const SaveData& d) {
             EXPECT_EQ(fireOf(d), (std::vector<MovingFireballSaveData>{{5, 9.25f}, {6, 1.5f}})) << "the new mover";
         }},
        {"the tiles listed in another order",
         [&] {
             // Reversing the tiles moves each tile's place in the list. A time remembered by place
             // instead of by tile would now be written under the wrong id.
             std::reverse(entities.fireballTiles.begin(), entities.fireballTiles.end());
             Apply();
         },
         [&](const SaveData& d) {
             EXPECT_EQ(fireOf(d), (std::vector<MovingFireballSaveData>{{6, 1.5f}, {5, 9.25f}})) << "each tile's own mover";
         }},
        {"the facing turned to -0", [&] { gm->currQuickRespawnerData.playerFacingDirection = -0.f; }},
        {"the respawn camera", [&] { gm->currQuickRespawnerData.cameraState.fixedYPos = 2.5f; }},
        {"the play time and deaths", [&] { gm->playTime = 99.5f, gm->deathCounter = 4; }},
        {"the current level", [&] { SetLevel("Level5"); }},
    };
    // Records are compared as stored text because == treats 0 and -0 as equal and would miss the
    // step that changes only the sign.
    auto text = [](const SaveData& d) { return Hob::SaveLoadSystem::EncodeSaveDataText(d); };
    std::shared_ptr<SaveData> last = im->BuildSaveData();
    ASSERT_TRUE(last);
    std::string lastText = text(*last);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        std::shared_ptr<SaveData> next = im->BuildSaveData();
        ASSERT_TRUE(next);
        const std::string nextText = text(*next);
        // The old record is encoded anew after the change and after the next build, so a list
        // shared between the two records would show here.
        EXPECT_EQ(text(*last), lastText) << "the record handed out before is as it was";
        EXPECT_EQ(nextText != lastText, step.changes) << "the next record has the change";
        if (step.check) step.check(*next);
        // Becomes the record to watch in the next step, so each one is checked against exactly one
        // later change.
        last = std::move(next);
        lastText = nextText;
    }
    // The last steps left their marks in the record the game would store.
    std::shared_ptr<SaveData> d = im->BuildSaveData();
    const PerLevelSaveData& r = d->perLevelSaveDataDictionary->at("Level5");
    // The sign bit has to be read, since -0 compares equal to 0. Level5 serves as well as any of
    // the five, because they share the respawn state.
    EXPECT_TRUE(std::signbit(r.lastQuickRespawner.playerFacingDirection));
    // One id was appended and one removed, so the 100 remain. They are stored although Level3 is
    // no longer the current level.
    EXPECT_EQ(d->perLevelSaveDataDictionary->at("Level3").litTorches->size(), 100u);
}

}  // namespace
}  // namespace registry_test
