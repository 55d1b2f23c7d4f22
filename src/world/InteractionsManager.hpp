#pragma once
// The memory of the world: for every level, which of its persistent objects
// the player has changed (doors opened, zombies killed, torches lit, notes
// read, DVDs taken, tiles broken, autosaves used, jump bubbles started,
// chasing fireballs stopped). Objects report changes here at once; entering a
// level re-applies them; a death undoes what was not committed; a save
// hands everything to the save record, and a restore refills it.
//
// Two kinds of memory: pseudo-saved sets keep an id for the rest of the game;
// doors and zombies first go into a ToCommit set, which a commit moves into
// the committed set and a death empties (doors close, zombies come back).
// Every set is keyed by level name; an absent set (none) and an absent level
// list both count as empty, and reads never create entries except where an
// operation says so.
//
// Every per-level set is listed once, in the table of InteractionsSets.hpp,
// which the reset, the clear, the restore and the save build loop over.
// The class is split by concern: InteractionsManager.cpp (the registry),
// InteractionsSaveBuild.cpp (the save record), InteractionsRestore.cpp
// (a loaded record put back).
//
// Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/frame/LevelEntities.hpp"
#include "core/frame/Singleton.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Event.hpp"
#include "objects/C2Object.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Movers.hpp"
#include "objects/Portals.hpp"
#include "objects/Zombies.hpp"
#include "world/saveload/SaveData.hpp"

/// One set: level name to the ids of that level, in insertion order.
using PerLevelIds = std::map<std::string, std::vector<int32_t>, std::less<>>;
/// A set that may be absent; created on first use.
using PerLevelIdSet = std::optional<PerLevelIds>;

class InteractionsManager : public Singleton<InteractionsManager> {
public:
    static inline const Hob::LogSystem::HobLog<InteractionsManager> Log{};
    /// Raised at the end of a restore.
    static inline engine::Event<> OnLoadGame;
    /// Within this distance of the player, zombies wake and fireballs start or stop.
    static constexpr float kNearbyDistance = 8.f;

    // ---- State, in declaration order ------------------------------------
    std::optional<PerLevelSaveDataDictionary> loadedLevelData;
    LevelEntities levelEntities;
    PerLevelIdSet beatenLockedDoorsId;
    PerLevelIdSet beatenSeqDoorsId;
    PerLevelIdSet notesRead;
    PerLevelIdSet dvdsCollected;
    PerLevelIdSet torchesLit;
    PerLevelIdSet brokenSolidTiles;
    PerLevelIdSet usedAutosaves;
    PerLevelIdSet goldenNotesRead;
    PerLevelIdSet deadZombies;
    PerLevelIdSet activeJumpBubbles;
    PerLevelIdSet beatenAutoFireballs;
    PerLevelIdSet activeActiveMovingFireballs;
    PerLevelIdSet beatenLockedDoorsToCommit;
    PerLevelIdSet beatenSeqDoorsIdToCommit;
    PerLevelIdSet deadZombiesToCommit;

    static void Register();

    void OnEnable() override;
    void OnDisable() override;

    // ---- The level loader's calls ----------------------------------------
    virtual void SetLevelEntities(const LevelEntities& entities);
    virtual void ResetPseudoSave();
    virtual void ProcessLoadedSaveData(const SaveData* saveData);
    virtual void PseudoLoad();
    virtual void SetPlayerStartingPosition(int destinationSpawner);
    virtual void SaveGame();
    /// Set once an ending has started: SaveGame stores nothing from then on
    /// (a suspend during the end slides or the credits must not save a
    /// finished game).
    bool savesSuppressed = false;

    // ---- Pseudo-saves ------------------------------------------------------
    // Each answers true when the id was new to the current level's list:
    // the object's counter rises only then.
    bool PseudoSaveNote(int32_t index) { return PseduoSaveObj(index, notesRead); }
    /// Golden notes are kept apart from the plain ones (a save stores them as goldenNotesRead).
    bool PseudoSaveGoldenNote(int32_t index) { return PseduoSaveObj(index, goldenNotesRead); }
    bool PseudoSaveDvd(int32_t uid) { return PseduoSaveObj(uid, dvdsCollected); }
    bool PseudoSaveTorch(int32_t uid) { return PseduoSaveObj(uid, torchesLit); }
    /// The number of lit torches over every level's list: the torch counter
    /// after a restore (the save stores the lists, not the count).
    int32_t LitTorchTotal() const;
    virtual void PseudoSaveAutoSave(int32_t uid) { PseduoSaveObj(uid, usedAutosaves); }
    /// 0 is no tile's id (an object without one) and is not saved.
    virtual void PseudoSaveSolidTile(int32_t uid) {
        if (uid != 0) PseduoSaveObj(uid, brokenSolidTiles);
    }
    virtual void PseudoSaveJumpBubble(int32_t jumpId) { PseduoSaveObj(jumpId, activeJumpBubbles); }
    /// The zombie argument is not used.
    void CommitSaveZombie(int32_t enemyId, ZombieBehaviour* zombie = nullptr);
    /// Adds `uid` to the current level's list of `set` unless it is there.
    bool PseduoSaveObj(int32_t uid, PerLevelIdSet& set);
    /// The current level's list in `set`, made from a spare node if absent.
    std::vector<int32_t>& LevelListToWrite(PerLevelIdSet& set);

    // ---- Doors ------------------------------------------------------------
    void OpenLockedDoor(int32_t doorId, DoorSwitch& doorSwitch);
    void OpenSequentialDoor(int32_t doorId, DoorSeqSwitch& doorSeqSwitch);
    void OpenTimedDoor(int32_t doorId, DoorSwitch& doorSwitch);
    void LockTimedDoorSwitches(int32_t doorId);
    // The player's contacts name the touched switch object; its switch
    // component is looked up here (a switch object without one is logged).
    virtual void OpenLockedDoor(int doorId, engine::GameObject& doorSwitch);
    virtual void OpenSequentialDoor(int doorId, engine::GameObject& doorSeqSwitch);
    virtual void OpenTimedDoor(int doorId, engine::GameObject& doorSwitch);
    void ResetSeqDoorSwitches(DoorLockedBaseBehaviour* door);

    // ---- Zombies, fireballs, fire tiles -------------------------------------
    /// `awakeFireballClip` none plays nothing. The position argument is not
    /// used: distances are measured from the player's current position.
    void ActivateNearbyZombies(engine::Vec3 playerPos, const std::string* awakeFireballClip);
    void SetAutofireballState(bool active, const std::string* awakeClip);
    /// The same with an empty clip name for no clip.
    virtual void ActivateNearbyZombies(engine::Vec3 playerPos, const std::string& awakeFireballClip);
    virtual void SetAutofireballState(bool active, const std::string& awakeClip);
    virtual void ActivateFireTiles(int32_t id);
    virtual void WipeZombies();
    void KillZombie(ZombieBehaviour& zombie);
    virtual void ResetZombies();
    virtual void ResetZombiesPosition();

    // ---- Commit and respawn --------------------------------------------------
    virtual void SaveCommitedObjs(bool checkpoint);
    void OnPlayerRespawn();

    // ---- Restore helpers ------------------------------------------------------
    void SetLevelPUPState(int32_t powerUpLevel);
    void HandleDoorOverlap(engine::Vec3& playerPos);
    void ClearPseudoSaveDics();
    void LoadPseudoDics(const PerLevelSaveDataDictionary& dictionary);

    // ---- Save helpers ---------------------------------------------------------
    /// The level's list of `set` as an array, or none.
    static SaveIdArray GetBeatenObjects(std::string_view levelName, const PerLevelIdSet& set);
    std::vector<MovingFireballSaveData> GetActiveMovingFireballs(std::vector<int32_t>& outIds) const;
    std::vector<ActiveZombieSaveData> GetActiveZombiesPos() const;
    SaveIdArray GetUncommitedDeadZombies(std::string_view levelName) const;
    /// The record SaveGame hands to the save handler, built for that save
    /// alone (it commits the current level's doors first); none while
    /// "Level7" is loaded or without a game state. The registry never
    /// touches a record again once it has returned it.
    std::shared_ptr<SaveData> BuildSaveData();

    /// The current level (LevelManager.currLevelName); empty without a level loader.
    static std::string CurrLevelName();

private:
    void ResetAllUnsavedSeqDoors();
    void ResetAllSeqDoorSwitches();
    void ResetAllUnsavedLockedDoors();
    void ResetAllTimedDoors();
    /// `f(fireball)` for each of the level's fireballs not beaten (every
    /// entry, none included, when none is beaten yet).
    template <class F> void ForEachUnsavedFireball(F&& f) const;
    std::vector<ZombieBehaviour*> UnsavedZombies() const;
    const std::vector<int32_t>* LevelList(const PerLevelIdSet& set) const;
    static bool Contains(const std::vector<int32_t>* list, int32_t id);
    bool IsCommitted(const DoorLockPair& pair, const PerLevelIdSet& committed) const;
    void PlayRestoredMusic(const SaveData& saveData);
    const PlayerSpawnerData* FindSpawnerOrFallback(int32_t spawnerId, const char* purpose) const;
    /// At a level's entry: a level entry with room for its ids made ready for
    /// each set (taken by the set's first id of the level) and room in the
    /// level's lists already held, so a pseudo-save during play allocates nothing.
    void PrepareLevelLists();

    engine::Connection _respawnConnection;
    std::vector<PerLevelIds::node_type> _spareLevelNodes;
};

/// Registers the world folder's components (InteractionsManager, C2Object)
/// and LevelScript's level-entity lists. The game binary calls this once.
void RegisterWorldComponents();
