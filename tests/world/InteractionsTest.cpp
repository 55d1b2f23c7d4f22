// The world-state registry: pseudo-saves, commits, respawn resets, entering
// a level, and the edge cases of doors, zombies and ToCommit sets.

#include <functional>

#include "RegistryFixture.hpp"
#include "player/PlayerController.hpp"

namespace registry_test {
namespace {

using Ids = std::vector<int32_t>;

// Plays kills, door openings, deaths, checkpoints and level changes against the
// InteractionsManager, then checks its sets and the calls made on test objects. A set is an
// optional map from level name to ids; ListOf reads an unset one, or a level without an entry, as
// an empty list. Opened doors and killed zombies wait in a ToCommit set until SaveCommitedObjs
// moves the current level's entries to the lasting set, and a respawn drops them. Notes, torches
// and collectibles go straight into their lasting sets. Level objects are listed in entities and
// take effect at Apply(), and Calls() keeps the recorded calls in order until cleared.
Ids ListOf(const PerLevelIdSet& set, const std::string& level) {
    if (!set) return {};
    auto it = set->find(level);
    return it == set->end() ? Ids{} : it->second;
}

/// What the player's respawn does: the zombie reset, then the respawn event.
void Respawn(InteractionsManager& im) {
    im.ResetZombiesPosition();
    im.ResetZombies();
    // The event is static, so raising it needs no player object.
    PlayerController::OnPlayerRespawn.Raise();
}

class InteractionsTest : public RegistryFixture {};

// In Level3 the ids 7, 3, 7 leave {7, 3}. The same 7 in Level4 is a new entry, since ids are
// compared within one level.
TEST_F(InteractionsTest, PseudoSavesKeepInsertionOrderIgnoreDuplicatesAndKeyByLevel) {
    im->PseudoSaveTorch(7);
    im->PseudoSaveTorch(3);
    im->PseudoSaveTorch(7);
    SetLevel("Level4");
    im->PseudoSaveTorch(7);
    EXPECT_EQ(ListOf(im->torchesLit, "Level3"), (Ids{7, 3}));
    EXPECT_EQ(ListOf(im->torchesLit, "Level4"), (Ids{7}));
    // Each operation fills its own set.
    struct Op {
        std::function<void(int32_t)> fn;
        PerLevelIdSet* set;
    };
    InteractionsManager& m = *im;
    const Op ops[] = {
        {[&m](int32_t id) { m.PseudoSaveNote(id); }, &m.notesRead},
        {[&m](int32_t id) { m.PseudoSaveDvd(id); }, &m.dvdsCollected},
        {[&m](int32_t id) { m.PseudoSaveAutoSave(id); }, &m.usedAutosaves},
        {[&m](int32_t id) { m.PseudoSaveSolidTile(id); }, &m.brokenSolidTiles},
        {[&m](int32_t id) { m.PseudoSaveJumpBubble(id); }, &m.activeJumpBubbles},
    };
    for (const Op& op : ops) {
        // The set must still be unset here, so an earlier operation that wrote into the wrong set
        // is caught as well.
        EXPECT_FALSE(*op.set);
        op.fn(11);
        EXPECT_EQ(ListOf(*op.set, "Level4"), (Ids{11}));
    }
    im->CommitSaveZombie(5);
    EXPECT_EQ(ListOf(im->deadZombiesToCommit, "Level4"), (Ids{5}));
    // A kill alone goes to the waiting set and leaves the lasting one unset.
    EXPECT_FALSE(im->deadZombies);
}

TEST_F(InteractionsTest, ALockedDoorOpenedThenADeathBeforeACommitClosesAgain) {
    TestLockedSwitch* sw = nullptr;
    // AddLockedPair returns the door and hands back its switch through the second argument.
    TestLockedDoor* door = AddLockedPair(1, &sw);
    Apply();
    im->OpenLockedDoor(1, *sw);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"door1.Unlock", "door1.Open(false)", "switch1.0.UnlockDoor(true)"}));
    EXPECT_EQ(StandIns::Count("SoundManager.PlayAndDestroy(Sounds/SFX/dooropening)"), 1);
    EXPECT_EQ(ListOf(im->beatenLockedDoorsToCommit, "Level3"), (Ids{1}));
    // Cleared so that Has() below sees just the calls made by the respawn.
    Calls().clear();
    Respawn(*im);
    EXPECT_TRUE(Has("door1.ResetDoor"));
    EXPECT_TRUE(Has("switch1.0.Reset"));
    EXPECT_TRUE(door->isLocked);
    EXPECT_TRUE(sw->locked);
    // The death drops the waiting entry and does not promote it: both lists end up empty.
    EXPECT_EQ(ListOf(im->beatenLockedDoorsToCommit, "Level3"), Ids{});
    EXPECT_EQ(ListOf(im->beatenLockedDoorsId, "Level3"), Ids{});

    // After a checkpoint the door stays open through deaths and is saved.
    im->OpenLockedDoor(1, *sw);
    // The commit moves id 1 into beatenLockedDoorsId, and that is what spares the door and its
    // switch at the next respawn.
    im->SaveCommitedObjs(true);
    EXPECT_EQ(ListOf(im->beatenLockedDoorsId, "Level3"), (Ids{1}));
    Calls().clear();
    Respawn(*im);
    EXPECT_FALSE(Has("door1.ResetDoor"));
    EXPECT_FALSE(Has("switch1.0.Reset"));
    im->SaveGame();
    // Must hold before the optional is read below.
    ASSERT_TRUE(saves.stored);
    EXPECT_EQ(saves.stored->perLevelSaveDataDictionary->at("Level3").beatenLockedDoorIds, (Ids{1}));
}

TEST_F(InteractionsTest, TheSwitchObjectThePlayerTouchedIsLookedUpForItsSwitch) {
    TestLockedSwitch* sw = nullptr;
    AddLockedPair(1, &sw);
    Apply();
    ASSERT_EQ(InteractionsManager::Existing(), im) << "the player finds the registry as the singleton";
    // This overload takes the touched object and finds the switch component on it, with the same
    // result as passing the switch.
    im->OpenLockedDoor(1, *sw->gameObject());
    EXPECT_EQ(ListOf(im->beatenLockedDoorsToCommit, "Level3"), (Ids{1}));
    engine::GameObject* bare = AddObject("NotASwitch");
    // An object without a switch is logged and otherwise ignored. The locked and the sequential
    // call log one error each, which makes two.
    im->OpenLockedDoor(2, *bare);
    im->OpenSequentialDoor(2, *bare);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, "\"NotASwitch\" (door 2) has no"), 2) << capture.Dump();
    // The registry goes on recording normally after the two errors.
    im->PseudoSaveAutoSave(4);
    EXPECT_EQ(ListOf(im->usedAutosaves, "Level3"), (Ids{4}));
}

TEST_F(InteractionsTest, AHiddenSwitchOpensItsDoorsWithoutTheDoorSound) {
    TestLockedSwitch* sw = nullptr;
    AddLockedPair(2, &sw);
    // This component on the switch is what leaves the door sound out; the door itself still opens.
    sw->gameObject()->AddComponent<HideSprite>();
    Apply();
    im->OpenLockedDoor(2, *sw);
    EXPECT_EQ(StandIns::Count("SoundManager.PlayAndDestroy(Sounds/SFX/dooropening)"), 0);
    EXPECT_TRUE(Has("door2.Open(false)"));
}

TEST_F(InteractionsTest, AZombieKilledThenAnAutosaveThenADeathComesBack) {
    TestZombie* z = AddZombie(5, {1, 0, 0});
    Apply();
    // The registry's record and the zombie's own dead state are separate, so the test sets both.
    im->CommitSaveZombie(5);
    z->SetDead(true);
    im->PseudoSaveAutoSave(9);
    im->SaveGame();  // commits doors only
    ASSERT_TRUE(saves.stored);
    const PerLevelSaveData& r = saves.stored->perLevelSaveDataDictionary->at("Level3");
    // The kill is saved under the uncommitted ids, and the beaten list is absent, not merely
    // empty.
    EXPECT_EQ(r.beatenZombieIds, std::nullopt);
    EXPECT_EQ(r.uncommitedDeadZombieIds, (Ids{5}));
    EXPECT_EQ(r.autosavesUsed, (Ids{9}));
    Calls().clear();
    Respawn(*im);
    EXPECT_TRUE(Has("zombie5.ResetPosition"));
    EXPECT_TRUE(Has("zombie5.Reset"));
    // The respawn brings the object back as active, besides resetting its position and state.
    EXPECT_TRUE(z->gameObject()->activeSelf());
    EXPECT_EQ(ListOf(im->deadZombiesToCommit, "Level3"), Ids{});
    EXPECT_EQ(ListOf(im->usedAutosaves, "Level3"), (Ids{9})) << "a used autosave point stays used";
}

TEST_F(InteractionsTest, AZombieKilledBeforeAQuickRespawnerStaysDeadAndItsObjectGoes) {
    TestZombie* z = AddZombie(5, {1, 0, 0});
    TestZombie* other = AddZombie(6, {2, 0, 0});
    Apply();
    // The handle turns false once the zombie is destroyed; the raw pointer z would dangle after
    // the frame below.
    engine::Handle<TestZombie> handle(z);
    im->CommitSaveZombie(5);
    im->SaveCommitedObjs(true);
    EXPECT_EQ(ListOf(im->deadZombies, "Level3"), (Ids{5}));
    EXPECT_EQ(ListOf(im->deadZombiesToCommit, "Level3"), Ids{});
    // The destruction is looked for after a frame has run, not straight after the commit.
    rt.RunFrame();
    EXPECT_FALSE(handle) << "the committed zombie's object is destroyed at the commit";
    Calls().clear();
    Respawn(*im);
    // Zombie 6 proves that the reset ran, so the missing call for zombie 5 means it was left out.
    EXPECT_TRUE(Has("zombie6.Reset"));
    EXPECT_FALSE(Has("zombie5.Reset"));
    (void)other;
}

TEST_F(InteractionsTest, ACollectibleTorchOrNoteTakenBeforeADeathStaysTaken) {
    Apply();
    im->PseudoSaveDvd(1);
    im->PseudoSaveTorch(2);
    im->PseudoSaveNote(3);
    // These three sets have no waiting stage, so the respawn has nothing to drop from them.
    Respawn(*im);
    EXPECT_EQ(ListOf(im->dvdsCollected, "Level3"), (Ids{1}));
    EXPECT_EQ(ListOf(im->torchesLit, "Level3"), (Ids{2}));
    EXPECT_EQ(ListOf(im->notesRead, "Level3"), (Ids{3}));
}

TEST_F(InteractionsTest, SequentialSwitchesOpenTheDoorOnlyInOrder) {
    std::vector<TestSeqSwitch*> sw;
    // Door 4 gets three switches numbered from 1, so sw[1] is switch number 2.
    TestSeqDoor* door = AddSeqDoor(4, 3, sw);
    Apply();
    im->OpenSequentialDoor(4, *sw[1]);  // wrong: expects 1
    // The door's reset of its order resets every switch of the door.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"door4.ResetSwitchOrder", "switch4.1.Reset", "switch4.2.Reset",
                                                 "switch4.3.Reset", "switch4.2.WrongSwitch"}));
    Calls().clear();
    // Pressed as 1, 2, 3. The door unlocks and opens only after the third switch has been
    // accepted.
    for (TestSeqSwitch* s : sw) im->OpenSequentialDoor(4, *s);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"switch4.1.UnlockDoor(true)", "switch4.2.UnlockDoor(true)",
                                                 "switch4.3.UnlockDoor(true)", "door4.Unlock", "door4.Open(true)"}));
    // lastDoorSwitch holds the number expected next: it starts at 1, and three right presses bring
    // it to 4.
    EXPECT_EQ(door->lastDoorSwitch, 4);
    EXPECT_EQ(ListOf(im->beatenSeqDoorsIdToCommit, "Level3"), (Ids{4}));
    Calls().clear();
    Respawn(*im);
    EXPECT_TRUE(Has("door4.ResetDoor"));
    // A door opened but not committed goes back to expecting switch 1.
    EXPECT_EQ(door->lastDoorSwitch, 1);
    EXPECT_EQ(ListOf(im->beatenSeqDoorsIdToCommit, "Level3"), Ids{});
}

TEST_F(InteractionsTest, TimedDoorsOpenWithOneSoundAndTheirSwitchesLockAgain) {
    auto* d1 = AddObject("TimedDoor1")->AddComponent<TestTimedDoor>();
    auto* d2 = AddObject("TimedDoor2")->AddComponent<TestTimedDoor>();
    d1->doorId = 8;
    d2->doorId = 9;
    auto* sw = AddObject("TimedSwitch")->AddComponent<TestTimedSwitch>();
    sw->doorId = 8;
    sw->doorsToOpen = {d1, d2};
    // One switch is paired with both doors, though its own doorId matches just the first.
    entities.timedDoorList = {{d1, sw}, {d2, sw}};
    Apply();
    // Door 9 opens too, though the id passed is 8, because the switch's doorsToOpen list decides.
    // Only the first door gets true as the second argument of _Open, which keeps it to one sound.
    im->OpenTimedDoor(8, *sw);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"door8.Unlock", "door8._Open(false,true)", "door9.Unlock",
                                                 "door9._Open(false,false)", "switch8.0.UnlockDoor(false)"}));
    Calls().clear();
    // Asked for door 9, this locks a switch whose own id is 8: the pairs in the timed door list
    // are matched, not the switch's id.
    im->LockTimedDoorSwitches(9);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"switch8.0.Lock"}));
    EXPECT_FALSE(im->beatenLockedDoorsToCommit) << "timed doors are never saved";
}

TEST_F(InteractionsTest, ToCommitEntriesLeftThroughAPortalWaitForTheNextCommitInTheirLevel) {
    TestLockedSwitch* sw = nullptr;
    AddLockedPair(1, &sw);
    Apply();
    im->OpenLockedDoor(1, *sw);
    // No zombie 5 is in this level's lists; recording and committing need only the id.
    im->CommitSaveZombie(5);
    SetLevel("Level4");  // through a portal: no commit, no save
    // The commit handles the current level's entries alone. Level4 has none, and those of Level3
    // stay where they are.
    im->SaveCommitedObjs(true);
    EXPECT_EQ(ListOf(im->beatenLockedDoorsToCommit, "Level3"), (Ids{1}));
    EXPECT_EQ(ListOf(im->deadZombiesToCommit, "Level3"), (Ids{5}));
    EXPECT_EQ(ListOf(im->beatenLockedDoorsId, "Level3"), Ids{});
    SetLevel("Level3");
    // Back in Level3, the same call now moves both waiting entries.
    im->SaveCommitedObjs(true);
    EXPECT_EQ(ListOf(im->beatenLockedDoorsId, "Level3"), (Ids{1}));
    EXPECT_EQ(ListOf(im->deadZombies, "Level3"), (Ids{5}));
    EXPECT_EQ(ListOf(im->beatenLockedDoorsToCommit, "Level3"), Ids{});
}

TEST_F(InteractionsTest, ANewGameAfterAnotherGameStartsWithEverySetEmpty) {
    Apply();
    im->PseudoSaveAutoSave(1);
    im->PseudoSaveTorch(2);
    im->CommitSaveZombie(3);
    im->SaveCommitedObjs(true);
    // Filled by hand, so that the last check can show it is kept.
    im->loadedLevelData = PerLevelSaveDataDictionary{{"Level2", PerLevelSaveData{}}};
    im->ResetPseudoSave();
    // The check is on the optional itself, so a set that holds an empty map would fail.
    for (const PerLevelIdSet* s : {&im->beatenLockedDoorsId, &im->beatenSeqDoorsId, &im->notesRead, &im->dvdsCollected,
                                   &im->torchesLit, &im->brokenSolidTiles, &im->usedAutosaves, &im->goldenNotesRead,
                                   &im->deadZombies, &im->activeJumpBubbles, &im->beatenAutoFireballs,
                                   &im->activeActiveMovingFireballs, &im->beatenLockedDoorsToCommit,
                                   &im->beatenSeqDoorsIdToCommit, &im->deadZombiesToCommit})
        EXPECT_FALSE(*s);
    EXPECT_TRUE(im->loadedLevelData) << "a new game leaves the last restore's records";
}

TEST_F(InteractionsTest, EnteringALevelReappliesItsSets) {
    TestLockedSwitch* sw = nullptr;
    TestLockedDoor* door = AddLockedPair(1, &sw);
    auto* note = AddObject("Note")->AddComponent<NotesBehaviour>();
    note->index = 4;
    // The third argument is the object's uid, by which collectibles, torches, tiles and autosave
    // points are matched. Notes and golden notes go by their index.
    auto* dvd = AddObject("Dvd", {}, 21)->AddComponent<CollectibleScript>();
    auto* torch = AddObject("Torch", {}, 22)->AddComponent<TorchBehaviour>();
    // The golden note, the tiles and the autosave points are not in the entities lists filled
    // below, so PseudoLoad has to find them in another way.
    auto* golden = AddObject("Golden")->AddComponent<NotesGoldenBehaviour>();
    golden->index = 2;
    engine::GameObject* tile = AddObject("Tile", {}, 30);
    tile->SetTag("SolidTileBreakable");
    engine::GameObject* keptTile = AddObject("Tile2", {}, 31);
    keptTile->SetTag("SolidTileBreakable");
    auto* autosave = AddObject("Autosave", {}, 40)->AddComponent<AutoSaveTriggerScript>();
    autosave->isDisposble = true;
    auto* keptAutosave = AddObject("Autosave2", {}, 41)->AddComponent<AutoSaveTriggerScript>();
    keptAutosave->isDisposble = false;
    TestZombie* z = AddZombie(5, {});
    auto* pup = AddObject("Pickup")->AddComponent<PupBaseBehaviour>();
    pup->type = PUP_TYPE::JetPack;
    entities.notes = {note};
    entities.collectibles = {dvd};
    entities.torches = {torch};
    entities.pup = pup;
    Apply();
    // The sets are written directly, as if the level had been played before.
    im->beatenLockedDoorsId = PerLevelIds{{"Level3", {1}}};
    im->notesRead = PerLevelIds{{"Level3", {4}}};
    im->goldenNotesRead = PerLevelIds{{"Level3", {2}}};
    im->dvdsCollected = PerLevelIds{{"Level3", {21}}};
    im->torchesLit = PerLevelIds{{"Level3", {22}}};
    im->brokenSolidTiles = PerLevelIds{{"Level3", {30}}};
    // Both points count as used; only isDisposble decides that 40 goes and 41 stays.
    im->usedAutosaves = PerLevelIds{{"Level3", {40, 41}}};
    im->deadZombies = PerLevelIds{{"Level3", {5}}};
    // pupLevel holds the power-up bit, not the pickup's type number.
    player->pupLevel = static_cast<int>(PowerUpLevels::JetPack);
    // Taken before the load, because some of these objects are destroyed and their raw pointers
    // can't be tested afterwards.
    engine::Handle<engine::GameObject> tileH(tile), keptTileH(keptTile), autosaveH(autosave->gameObject()),
        keptAutosaveH(keptAutosave->gameObject()), zombieH(z->gameObject());
    im->PseudoLoad();
    EXPECT_TRUE(Has("door1.ForceOpen"));
    EXPECT_TRUE(Has("switch1.0.ForceOpen"));
    EXPECT_FALSE(door->isLocked);
    EXPECT_TRUE(note->wasRead);
    EXPECT_TRUE(golden->wasRead);
    EXPECT_TRUE(dvd->collected);
    EXPECT_TRUE(torch->isLit);
    // Read before the frame below, after which the zombie's object is gone.
    EXPECT_TRUE(z->isBeaten);
    EXPECT_TRUE(pup->pickedUp) << "a pickup whose power-up is held is taken silently";
    rt.RunFrame();
    EXPECT_FALSE(tileH);
    // Tile 31 has the same tag but is not in the set, so it stays.
    EXPECT_TRUE(keptTileH);
    EXPECT_FALSE(autosaveH);
    EXPECT_TRUE(keptAutosaveH) << "a non-disposable autosave point stays";
    EXPECT_FALSE(zombieH);
}

TEST_F(InteractionsTest, APickupIsTakenOnlyWhenItsOwnPowerUpBitIsHeld) {
    // Pickup kinds and power-up bits are numbered differently.
    struct Case {
        PUP_TYPE type;
        PowerUpLevels held;
        bool taken;
    };
    const Case cases[] = {
        {PUP_TYPE::BalletSuit, PowerUpLevels::BalletSuit, true},
        {PUP_TYPE::JetPack, PowerUpLevels::JetPack, true},
        {PUP_TYPE::JetPack, PowerUpLevels::InvisibleGauntlets, false},
        {PUP_TYPE::InvisbleGauntlets, PowerUpLevels::InvisibleGauntlets, true},
        {PUP_TYPE::InvisbleGauntlets, PowerUpLevels::JetPack, false},
        {PUP_TYPE::Armor, PowerUpLevels::ArmoredSuit, true},
        {PUP_TYPE::EndlessJetpack, PowerUpLevels::EndlessJetpack, true},
        {PUP_TYPE::EndlessJetpack, PowerUpLevels::None, false},
    };
    for (const Case& c : cases) {
        auto* pup = AddObject("Pickup")->AddComponent<PupBaseBehaviour>();
        pup->type = c.type;
        // There is one pickup slot, so each case puts its own pickup there and applies the lists
        // again.
        entities.pup = pup;
        Apply();
        // The argument is the held power-up bits. JetPack held takes the JetPack pickup and leaves
        // InvisbleGauntlets, which would go wrong if the type number were compared directly.
        im->SetLevelPUPState(static_cast<int32_t>(c.held));
        EXPECT_EQ(pup->pickedUp, c.taken) << static_cast<int>(c.type) << " with " << static_cast<int>(c.held);
    }
}

TEST_F(InteractionsTest, NearbyZombiesWakeAndTheRestSleep) {
    player->gameObject()->transform().SetPosition({0, 0, 0});
    TestZombie* near = AddZombie(1, {5, 0, 0});
    // Exactly 8 units away, and straight up: the limit includes 8, and height counts as well. The
    // next zombie, at 8.5, is beyond it.
    TestZombie* edge = AddZombie(2, {0, 8, 0});
    TestZombie* far = AddZombie(3, {8.5f, 0, 0});
    TestZombie* uncommitted = AddZombie(4, {1, 0, 0});
    Apply();
    // Zombie 4 is only 1 unit away, but a kill waiting for its commit takes it out of both waking
    // and sleeping.
    im->CommitSaveZombie(4);
    std::string clip = "Sounds/SFX/zombieawake";
    // Measured from this point, zombies 1 and 2 would be out of range; they wake because the
    // player stands at the origin.
    im->ActivateNearbyZombies({100, 100, 0}, &clip);  // the position argument is not used
    EXPECT_TRUE(Has("zombie1.AwakeZombie"));
    EXPECT_TRUE(Has("zombie2.AwakeZombie"));
    EXPECT_TRUE(Has("zombie3.DisableZombie"));
    EXPECT_FALSE(Has("zombie4.AwakeZombie"));
    EXPECT_FALSE(Has("zombie4.DisableZombie"));
    // Two zombies wake, yet the clip plays once per call.
    EXPECT_EQ(StandIns::Count("SoundManager.PlayAndDestroy(Sounds/SFX/zombieawake)"), 1);
    StandIns::Clear();
    // Now 1 is dead, 2 is inactive, 3 is too far away and 4 is waiting for its commit, so none is
    // left to cause the sound.
    near->SetDead(true);
    edge->gameObject()->SetActive(false);
    im->ActivateNearbyZombies({}, &clip);
    EXPECT_EQ(StandIns::Count("SoundManager.PlayAndDestroy(Sounds/SFX/zombieawake)"), 0)
        << "dead or inactive zombies do not count for the sound";
    (void)far;
    (void)uncommitted;
}

TEST_F(InteractionsTest, WipingZombiesKillsAndCommitsEveryOne) {
    AddZombie(1, {});
    AddZombie(2, {});
    Apply();
    im->WipeZombies();
    // WipeZombies commits by itself, with no SaveCommitedObjs call here, and leaves nothing
    // waiting.
    EXPECT_EQ(ListOf(im->deadZombies, "Level3"), (Ids{1, 2}));
    EXPECT_EQ(ListOf(im->deadZombiesToCommit, "Level3"), Ids{});
    rt.RunFrame();
    // The list keeps its handles, but they no longer lead to an object.
    for (const auto& h : im->levelEntities.zombies) EXPECT_FALSE(h);
}

TEST_F(InteractionsTest, ChasingFireballsNearThePlayerStartAndStop) {
    auto* f1 = AddObject("Fireball1", {1, 0, 0}, 51)->AddComponent<AutoFireballBehaviour>();
    auto* f2 = AddObject("Fireball2", {20, 0, 0}, 52)->AddComponent<AutoFireballBehaviour>();
    for (AutoFireballBehaviour* f : {f1, f2}) {  // waiting for a release
        f->startsPaused = true;
        f->canChasePlayer = false;
    }
    entities.autoFireballs = {f1, f2};
    Apply();
    std::string clip = "Sounds/SFX/fireball";
    // The fireball at x = 1 is within reach and starts; the one at x = 20 is not.
    im->SetAutofireballState(true, &clip);
    EXPECT_TRUE(f1->canChasePlayer);
    EXPECT_FALSE(f2->canChasePlayer);
    EXPECT_EQ(StandIns::Count("SoundManager.PlayAndDestroy(Sounds/SFX/fireball)"), 1);
    // A null clip stops without a sound. Only the fireball that was chasing is recorded, by its
    // uid 51.
    im->SetAutofireballState(false, nullptr);
    EXPECT_TRUE(f1->stoping()) << "on its way to the halt";
    EXPECT_EQ(ListOf(im->beatenAutoFireballs, "Level3"), (Ids{51}));
    // Stopping takes time, so the test sets the end state by hand instead of running frames.
    f1->canChasePlayer = false;  // arrived: halted
    // Fireball 51 is now in beatenAutoFireballs, which keeps it from starting again. The sound
    // count was not cleared, so 1 means that this call was silent.
    im->SetAutofireballState(true, &clip);
    EXPECT_FALSE(f1->canChasePlayer) << "a stopped fireball is not started again";
    EXPECT_EQ(StandIns::Count("SoundManager.PlayAndDestroy(Sounds/SFX/fireball)"), 1);
}

TEST_F(InteractionsTest, FireTilesWithTheIdStart) {
    // The overrides record the call instead of moving anything, so the order of calls can be
    // compared.
    struct TestSine : SineBehaviour {
        void GotoStartingPos() override { Rec("sine.GotoStartingPos"); }
    };
    struct TestTween : SineTween {
        void GotoStartingPos() override { Rec("tween.GotoStartingPos"); }
        void DoTween() override { Rec("tween.DoTween"); }
    };
    engine::GameObject* a = AddObject("TileA");
    a->AddComponent<FireballTileId>()->id = 3;
    auto* sine = a->AddComponent<TestSine>();
    sine->StopMovement();  // idle until its group starts, as the content leaves it
    // Disabled first, so that the check below shows the start enabled it.
    sine->SetEnabled(false);
    engine::GameObject* b = AddObject("TileB");
    b->AddComponent<FireballTileId>()->id = 3;
    b->AddComponent<TestTween>()->SetEnabled(false);
    engine::GameObject* c = AddObject("TileC");
    c->AddComponent<FireballTileId>()->id = 4;
    // Same set-up as TileA but with id 4, so it must stay disabled.
    c->AddComponent<TestSine>()->StopMovement();
    c->GetComponent<TestSine>()->SetEnabled(false);
    entities.fireballTiles = {a->GetComponent<FireballTileId>(), b->GetComponent<FireballTileId>(),
                              c->GetComponent<FireballTileId>()};
    Apply();
    Calls().clear();
    im->ActivateFireTiles(3);
    // TileA carries the sine and TileB the tween. The tween is put at its starting position before
    // it runs.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"sine.GotoStartingPos", "tween.GotoStartingPos", "tween.DoTween"}));
    EXPECT_TRUE(sine->enabled());
    EXPECT_FALSE(c->GetComponent<TestSine>()->enabled());
}

TEST_F(InteractionsTest, TheStartingPositionComesFromTheSpawnerWithItsOffsetsAndCameraRules) {
    AddSpawner(1, {0, 0, 0});
    // The 50 is the player's x offset in hundredths of a unit: 10 + 50/100 gives the 10.5 expected
    // below.
    AddSpawner(2, {10, 4, 0}, 50.f, {100.f, 200.f});
    Apply();
    // It left the last level facing left, and its last respawn record too.
    player->transform().SetLocalScale({-1.f, 1.f, 1.f});
    // Both the player and the respawn record start out facing left, so each has to be turned on
    // its own.
    gm->currQuickRespawnerData.playerFacingDirection = -1.f;
    im->SetPlayerStartingPosition(2);
    engine::Vec3 p = player->gameObject()->transform().position();
    EXPECT_FLOAT_EQ(p.x, 10.5f);
    EXPECT_FLOAT_EQ(p.y, 4.f);
    EXPECT_FLOAT_EQ(player->transform().localScale().x, 1.f) << "facing right, into the level";
    EXPECT_FLOAT_EQ(gm->currQuickRespawnerData.playerFacingDirection, 1.f) << "and so after a death";
    EXPECT_TRUE(camera->cameraStateData.haltX) << "reset, then halted in x";
    EXPECT_FALSE(camera->cameraStateData.haltY);
    EXPECT_FLOAT_EQ(camera->cameraOffset.x, -0.89f);
    // The respawn record takes the camera state as it is after the spawner's rules, so a death
    // brings back the same halt.
    EXPECT_EQ(gm->currQuickRespawnerData.cameraState, camera->cameraStateData);
    EXPECT_FLOAT_EQ(gm->currQuickRespawnerData.currentRespawnPos.x, 10.5f);
    EXPECT_EQ(gm->currQuickRespawnerData.levelName, "Level3");
}

TEST_F(InteractionsTest, AMissingSpawnerIsAnErrorAndThePlayerGoesToSpawnerOne) {
    // Spawner 3 is listed first so that the two fallbacks differ: spawner 1 is at x = 10, the
    // first in the list at x = 30.
    AddSpawner(3, {30, 0, 0});
    AddSpawner(1, {10, 2, 0});
    Apply();
    im->SetPlayerStartingPosition(7);
    EXPECT_TRUE(capture.Contains("Level \"Level3\" has no spawner 7")) << capture.Dump();
    EXPECT_FLOAT_EQ(player->gameObject()->transform().position().x, 10.f);
    // Without spawner 1, the level's first spawner.
    entities.playerSpawners.erase(entities.playerSpawners.begin() + 1);
    // The edited list takes effect only when it is applied again.
    Apply();
    im->SetPlayerStartingPosition(7);
    EXPECT_FLOAT_EQ(player->gameObject()->transform().position().x, 30.f);
    // Without any spawner: an error, and the player stays.
    entities.playerSpawners.clear();
    Apply();
    // The earlier misses logged the same words, which would satisfy the next check.
    capture.Clear();
    im->SetPlayerStartingPosition(7);
    EXPECT_TRUE(capture.Contains("has no spawner 7")) << capture.Dump();
    // Still 30 from the fallback before, so the player was not moved.
    EXPECT_FLOAT_EQ(player->gameObject()->transform().position().x, 30.f);
}

TEST_F(InteractionsTest, DestroyedObjectsOfTheListsAreSkipped) {
    TestZombie* z = AddZombie(1, {});
    auto* door = AddObject("Plain")->AddComponent<TestPlainDoor>();
    entities.unlockedDoorList = {door};
    TestLockedSwitch* sw = nullptr;
    AddLockedPair(2, &sw);
    Apply();
    engine::Destroy(z->gameObject());
    engine::Destroy(door->gameObject());
    // Only the door of the pair is destroyed; its switch stays, so the pair is half alive.
    engine::Destroy(im->levelEntities.lockedDoorList[0].door.Get()->gameObject());
    rt.RunFrame();
    // From here to the save, the calls meet lists whose objects are gone. Getting through them is
    // the test, and the stored save shows that the end was reached.
    Respawn(*im);
    im->ActivateNearbyZombies({}, nullptr);
    im->WipeZombies();
    im->PseudoLoad();
    im->SaveGame();
    EXPECT_TRUE(saves.stored);
}

}  // namespace
TEST_F(InteractionsTest, ASwitchNoneOfWhoseDoorsHasItsIdIsLoggedAtLoad) {
    struct Case {
        int switchId;
        bool logged;
    };
    // The switch opens doors 1 and 2, so ids 1 and 2 each match a door, while 7 matches neither
    // and is logged.
    for (const Case c : {Case{1, false}, Case{2, false}, Case{7, true}}) {
        SCOPED_TRACE(c.switchId);
        // Empties the lists, or the pairs of the earlier cases would be checked again.
        entities = {};
        TestLockedSwitch* sw = nullptr;
        AddLockedPair(1, &sw);
        // The same switch opens a second door with its own id.
        auto* second = AddObject("Door2")->AddComponent<TestLockedDoor>();
        second->doorId = 2;
        // The second door goes both into the switch's own list and into the level's list of pairs.
        sw->doorsToOpen.push_back(second);
        entities.lockedDoorList.push_back({second, sw});
        // Replaces the id that came with the pair, and has to be set before Apply, where the check
        // runs.
        sw->doorId = c.switchId;
        capture.Clear();
        Apply();
        // Compared with the expected flag, so a needless message fails as well as a missing one.
        EXPECT_EQ(capture.Dump().find("none of its doors has that id") != std::string::npos, c.logged)
            << capture.Dump();
    }
}

}  // namespace registry_test
