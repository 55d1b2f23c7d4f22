// InteractionsManager: the registry itself. Pseudo-saves, the doors,
// zombies, fireballs and fire tiles it drives, commits at checkpoints and
// saves, what a respawn undoes, and re-applying a level's sets when the
// level is entered. The save record is built in InteractionsSaveBuild.cpp,
// a loaded one restored in InteractionsRestore.cpp.

#include <algorithm>
#include <cmath>

#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/World.hpp"
#include "player/PlayerController.hpp"
#include "world/InteractionsSets.hpp"
#include "world/LevelEntitiesGather.hpp"
#include "world/RegistryCalls.hpp"

using namespace interactions;
using namespace registry_calls;

// The GameManager's handle comes first; PlayerController::Live() answers when there is no manager
// or its handle is empty. The callers here still test the result for null.
PlayerController* interactions::Player() {
    if (GameManager* gm = GameManager::Existing())
        if (PlayerController* p = gm->PlayerController.Get()) return p;
    return PlayerController::Live();
}

// With no player this is a default Vec3, and the distance tests below then measure from that point
// instead of failing.
engine::Vec3 interactions::PlayerPosition() {
    if (PlayerController* p = Player()) return p->transform().position();
    return {};
}

int32_t interactions::PlayerPupLevel() {
    PlayerController* p = Player();
    return p ? p->PupLevel() : 0;
}

// ---- Lifecycle -----------------------------------------------------------------

void InteractionsManager::OnEnable() {
    // The test keeps a second enable from adding a second connection, which would run the whole
    // respawn reset twice.
    if (!_respawnConnection) _respawnConnection = PlayerController::OnPlayerRespawn.Connect([this] { OnPlayerRespawn(); });
}

void InteractionsManager::OnDisable() {
    _respawnConnection.Disconnect();
}

// Call this once LevelManager already names the new level: both the mismatch log and the prepared
// lists use CurrLevelName(). The entities are copied, and every per-level method below works
// through this copy.
void InteractionsManager::SetLevelEntities(const LevelEntities& entities) {
    levelEntities = entities;
    LogDoorIdMismatches(levelEntities, CurrLevelName().c_str());
    PrepareLevelLists();
}

namespace {
constexpr size_t kLevelListRoom = 64;  // ids a level's list takes without growing
}  // namespace

// Does the allocations for a level's id lists at its entry, so that recording an id during play
// seldom needs one. One spare map node is made per set, but a spare belongs to no particular set:
// LevelListToWrite gives the next one to whichever set first needs a list.
void InteractionsManager::PrepareLevelLists() {
    const std::string level = CurrLevelName();
    PerLevelIdSet* sets[] = {&beatenLockedDoorsId, &beatenSeqDoorsId, &notesRead, &dvdsCollected, &torchesLit, &brokenSolidTiles, &usedAutosaves, &goldenNotesRead, &deadZombies, &activeJumpBubbles, &beatenAutoFireballs, &activeActiveMovingFireballs, &beatenLockedDoorsToCommit, &beatenSeqDoorsIdToCommit, &deadZombiesToCommit};
    // Spares left from the last level carry its name as their key and would no longer match.
    _spareLevelNodes.clear();
    for (PerLevelIdSet* set : sets) {
        // A throwaway map is the way to get a node: the entry is made and given its room there,
        // then extracted whole, key and reserved vector included.
        PerLevelIds scratch;
        auto made = scratch.emplace(level, std::vector<int32_t>{}).first;
        made->second.reserve(kLevelListRoom);
        _spareLevelNodes.push_back(scratch.extract(made));
        // A set that knows this level already needs room, not a node. A list of 10 ids gets a
        // capacity of at least 74.
        if (*set)
            if (auto it = (*set)->find(level); it != (*set)->end()) it->second.reserve(it->second.size() + kLevelListRoom);
    }
}

// Without a LevelManager the name is empty, and ids are then looked up and filed under that empty
// key.
std::string InteractionsManager::CurrLevelName() {
    LevelManager* lm = LevelManager::Existing();
    return lm ? lm->currLevelName : std::string();
}

// ---- Set helpers ----------------------------------------------------------------

const std::vector<int32_t>* InteractionsManager::LevelList(const PerLevelIdSet& set) const {
    // Null stands both for a set that was never made and for a set with no list for this level.
    // Reading creates neither, unlike LevelListToWrite.
    if (!set) return nullptr;
    auto it = set->find(CurrLevelName());
    return it == set->end() ? nullptr : &it->second;
}

bool InteractionsManager::Contains(const std::vector<int32_t>* list, int32_t id) {
    return list && std::find(list->begin(), list->end(), id) != list->end();
}

// Finds the current level's list in a set, making the set and the list when they are absent. The
// reference points into the map entry, so it must not be kept past a ResetPseudoSave.
std::vector<int32_t>& InteractionsManager::LevelListToWrite(PerLevelIdSet& set) {
    if (!set) set.emplace();
    LevelManager* lm = LevelManager::Existing();
    // A view of the manager's own string, so the usual case, a list that exists, copies no name.
    const std::string_view level = lm ? std::string_view(lm->currLevelName) : std::string_view();
    auto at = set->find(level);
    if (at == set->end()) {
        // Looking at the last spare is enough, since one PrepareLevelLists call gives them all the
        // same key.
        if (!_spareLevelNodes.empty() && _spareLevelNodes.back().key() == level) {
            at = set->insert(std::move(_spareLevelNodes.back())).position;
            _spareLevelNodes.pop_back();
        } else {
            // Reached when the spares are used up or were made under another level name; this path
            // allocates.
            at = set->emplace(std::string(level), std::vector<int32_t>{}).first;
        }
    }
    return at->second;
}

// Files an id under the current level and returns true if it was new. A repeat is refused, so
// calling this again for the same object is harmless to the list.
bool InteractionsManager::PseduoSaveObj(int32_t uid, PerLevelIdSet& set) {
    std::vector<int32_t>& list = LevelListToWrite(set);
    if (std::find(list.begin(), list.end(), uid) != list.end()) return false;
    list.push_back(uid);
    return true;
}

// Counts over every level in the set, not just the current one.
int32_t InteractionsManager::LitTorchTotal() const {
    size_t n = 0;
    if (torchesLit)
        for (const auto& [level, ids] : *torchesLit) n += ids.size();
    return static_cast<int32_t>(n);
}

// Records the death as waiting only. It reaches deadZombies with SaveCommitedObjs(true), and a
// respawn before that forgets it.
void InteractionsManager::CommitSaveZombie(int32_t enemyId, ZombieBehaviour*) {
    PseduoSaveObj(enemyId, deadZombiesToCommit);
}

// A pair whose door is gone counts as not committed, so the resets below still reach its switch.
bool InteractionsManager::IsCommitted(const DoorLockPair& pair, const PerLevelIdSet& committed) const {
    DoorLockedBaseBehaviour* door = Live(pair.door);
    return door && Contains(LevelList(committed), door->doorId);
}

// ---- Doors ----------------------------------------------------------------------

void InteractionsManager::OpenLockedDoor(int32_t doorId, DoorSwitch& doorSwitch) {
    // Each door that actually opens is remembered under its own id (the id
    // the reset and the restore look for); a switch with no live door opens
    // and remembers nothing.
    int opened = 0;
    for (const auto& h : doorSwitch.doorsToOpen)
        if (DoorLockedBaseBehaviour* door = Live(h)) {
            door->Unlock();
            door->Open(false);
            // Goes to the waiting set: SaveCommitedObjs moves it to the committed one, while a
            // respawn before that closes the door and drops the id.
            PseduoSaveObj(door->doorId, beatenLockedDoorsToCommit);
            ++opened;
        }
    if (opened == 0) {
        Log.Warning("Switch \"{0}\" (door {1}) has no door to open", doorSwitch.gameObject()->Path(), doorId);
        return;
    }
    // A switch that is out of view still opens its doors, but without the sound.
    if (doorSwitch.IsVisible())
        if (GameManager* gm = GameManager::Existing()) gm->PlayDoorOpenAudio();
    doorSwitch.UnlockDoor(true);
}

void InteractionsManager::OpenSequentialDoor(int32_t, DoorSeqSwitch& doorSeqSwitch) {
    // One press, one look and one sound, however many doors the switch serves.
    bool advanced = false, wrong = false;
    for (const auto& h : doorSeqSwitch.doorsToOpen) {
        auto* door = dynamic_cast<DoorSeqBehaviour*>(Live(h));
        if (!door) continue;
        // The door holds the seqOrder it expects next. With a switchAmount of 3 and lastDoorSwitch
        // at 3, pressing switch 3 raises it to 4, which equals 3 + 1, and the door opens. Pressing
        // switch 2 at that point takes the other branch and resets the door's order.
        if (door->lastDoorSwitch == doorSeqSwitch.seqOrder) {
            ++door->lastDoorSwitch;
            if (!advanced) doorSeqSwitch.UnlockDoor(true);
            advanced = true;
            if (door->lastDoorSwitch == doorSeqSwitch.switchAmount + 1) {
                door->Unlock();
                door->Open(true);
                PseduoSaveObj(door->doorId, beatenSeqDoorsIdToCommit);
            }
        } else {
            door->ResetSwitchOrder();
            wrong = true;
        }
    }
    // Left until after the loop, so a switch that was right for one door and wrong for another
    // ends with the wrong look, and shows it once.
    if (wrong) doorSeqSwitch.WrongSwitch();
}

// Records nothing in any set: a timed door is neither committed nor restored, which is why
// ResetAllTimedDoors makes no exceptions.
void InteractionsManager::OpenTimedDoor(int32_t, DoorSwitch& doorSwitch) {
    // The ticking sound belongs to the first timed door that opens.
    bool soundDue = true;
    for (const auto& h : doorSwitch.doorsToOpen) {
        DoorLockedBaseBehaviour* door = Live(h);
        if (!door) continue;
        door->Unlock();
        if (auto* timed = dynamic_cast<DoorTimedBehaviour*>(door)) {
            timed->_Open(false, soundDue);
            soundDue = false;
        }
    }
    doorSwitch.UnlockDoor(false);
}

// Adapter for callers that hold only the object. The id does not choose the doors, which come from
// the switch's doorsToOpen; for a locked door it serves the log, and the sequential and timed
// versions ignore it.
void InteractionsManager::OpenLockedDoor(int doorId, engine::GameObject& doorSwitch) {
    if (DoorSwitch* sw = doorSwitch.GetComponent<DoorSwitch>())
        OpenLockedDoor(doorId, *sw);
    else
        Log.Error("Switch object \"{0}\" (door {1}) has no DoorSwitch; nothing opens", doorSwitch.Path(), doorId);
}

void InteractionsManager::OpenSequentialDoor(int doorId, engine::GameObject& doorSeqSwitch) {
    if (DoorSeqSwitch* sw = doorSeqSwitch.GetComponent<DoorSeqSwitch>())
        OpenSequentialDoor(doorId, *sw);
    else
        Log.Error("Switch object \"{0}\" (door {1}) has no DoorSeqSwitch; nothing opens", doorSeqSwitch.Path(), doorId);
}

void InteractionsManager::OpenTimedDoor(int doorId, engine::GameObject& doorSwitch) {
    if (DoorSwitch* sw = doorSwitch.GetComponent<DoorSwitch>())
        OpenTimedDoor(doorId, *sw);
    else
        Log.Error("Switch object \"{0}\" (door {1}) has no DoorSwitch; nothing opens", doorSwitch.Path(), doorId);
}

// An empty clip name becomes null, which the pointer version takes as silence. The position passed
// here is not used there either: distances are measured from PlayerPosition().
void InteractionsManager::ActivateNearbyZombies(engine::Vec3 playerPos, const std::string& awakeFireballClip) {
    ActivateNearbyZombies(playerPos, awakeFireballClip.empty() ? nullptr : &awakeFireballClip);
}

void InteractionsManager::SetAutofireballState(bool active, const std::string& awakeClip) {
    SetAutofireballState(active, awakeClip.empty() ? nullptr : &awakeClip);
}

void InteractionsManager::LockTimedDoorSwitches(int32_t doorId) {
    for (const DoorLockPair& pair : levelEntities.timedDoorList) {
        DoorLockedBaseBehaviour* door = Live(pair.door);
        if (!door || door->doorId != doorId) continue;
        // Several pairs may carry the same door id, so the loop goes on after a match and locks
        // each timed switch among them.
        if (auto* sw = dynamic_cast<DoorTimedSwitch*>(Live(pair.doorSwitch))) sw->Lock();
    }
}

void InteractionsManager::ResetSeqDoorSwitches(DoorLockedBaseBehaviour* door) {
    // Needed for the comparison below: Live gives null for a door that is gone, so a null argument
    // would match every such pair and reset its switch.
    if (!door) return;
    for (const DoorLockPair& pair : levelEntities.seqDoorList)
        if (Live(pair.door) == door)
            if (auto* sw = dynamic_cast<DoorSeqSwitch*>(Live(pair.doorSwitch))) sw->Reset();
}

// ---- Zombies, fireballs, fire tiles ------------------------------------------------

void InteractionsManager::ActivateNearbyZombies(engine::Vec3, const std::string* awakeFireballClip) {
    // Zombies killed since the last commit are left out altogether, so walking near one does not
    // wake it again.
    const std::vector<int32_t>* uncommitted = LevelList(deadZombiesToCommit);
    engine::Vec3 player = PlayerPosition();
    int count = 0;
    for (const auto& h : levelEntities.zombies) {
        ZombieBehaviour* z = Live(h);
        if (!z || Contains(uncommitted, z->enemyId)) continue;
        float d = engine::Vec3::Distance(player, z->transform().position());
        // The limit itself counts as near. Zombies beyond it are put to sleep by the same call, so
        // this both wakes and disables as the player moves.
        if (d <= kNearbyDistance) {
            // Counted before AwakeZombie, on the state the zombie was in until now.
            if (z->gameObject()->activeInHierarchy() && !z->IsDead()) ++count;
            z->AwakeZombie();
        } else {
            z->DisableZombie();
        }
    }
    // One sound for the whole group, however many zombies were counted.
    if (count > 0 && awakeFireballClip) PlayOneShot(*awakeFireballClip);
}

template <class F>
void InteractionsManager::ForEachUnsavedFireball(F&& f) const {
    // Visited in place (no list made): the filter is decided once, as the
    // beaten list stood when the visit began.
    const std::vector<int32_t>* beaten = LevelList(beatenAutoFireballs);
    // A callback may add to the beaten list while the visit runs, as SetAutofireballState does.
    // The flag keeps the choice of branch fixed, and the pointer stays good because growing the
    // vector does not move the vector object itself.
    const bool filter = beaten && !beaten->empty();
    for (const auto& h : levelEntities.autoFireballs) {
        AutoFireballBehaviour* fireball = Live(h);
        if (!filter) {
            f(fireball);  // may be none: callers test for existence
            continue;
        }
        // In this branch the callback gets live fireballs only, since the id has to be read from
        // the object.
        if (fireball && !Contains(beaten, UidOf(*fireball))) f(fireball);
    }
}

void InteractionsManager::SetAutofireballState(bool active, const std::string* awakeClip) {
    engine::Vec3 player = PlayerPosition();
    ForEachUnsavedFireball([&](AutoFireballBehaviour* f) {
        // Fireballs out of range keep their state, whether the call starts or stops the chase.
        if (!f || engine::Vec3::Distance(player, f->transform().position()) > kNearbyDistance) return;
        if (active) {
            // One that is already chasing is passed over, so a repeated call does not replay its
            // sound. Unlike the zombies' sound, this one plays for each fireball that starts.
            if (!f->canChasePlayer) {
                f->canChasePlayer = true;
                if (awakeClip) PlayOneShot(*awakeClip);
            }
        } else if (f->canChasePlayer) {
            f->Stop();
            // Goes straight into the beaten set with no waiting stage. From then on
            // ForEachUnsavedFireball skips this fireball, so a respawn does not reset it, and
            // PseudoLoad removes it when the level is entered again.
            PseduoSaveObj(UidOf(*f), beatenAutoFireballs);
        }
    });
}

void InteractionsManager::ActivateFireTiles(int32_t id) {
    for (const auto& h : levelEntities.fireballTiles) {
        FireballTileId* tile = Live(h);
        if (!tile || tile->id != id) continue;
        // A group already running keeps its phase: crossing its activator
        // again restarts nothing.
        if (SineBehaviour* sine = tile->GetComponent<SineBehaviour>()) {
            if (!sine->started()) sine->StartMovement();
        } else if (SineTween* tween = tile->GetComponent<SineTween>(); tween && !tween->started()) {
            // Used only when the tile has no SineBehaviour. The tile is put at its starting
            // position before the tween begins.
            tween->SetEnabled(true);
            tween->GotoStartingPos();
            tween->DoTween();
        }
    }
}

// Kills every live zombie of the level and commits at once, so a respawn cannot undo it. The
// commit is a full checkpoint: locked and sequential doors waiting at that moment are committed
// with it.
void InteractionsManager::WipeZombies() {
    for (const auto& h : levelEntities.zombies)
        if (ZombieBehaviour* z = Live(h)) {
            // The id is recorded before the object goes, as it is read from the zombie itself.
            PseduoSaveObj(z->enemyId, deadZombiesToCommit);
            DestroyObjectOf(z);
        }
    SaveCommitedObjs(true);
}

// Marks and hides, but records no id. PseudoLoad uses it for zombies whose deaths are committed
// already.
void InteractionsManager::KillZombie(ZombieBehaviour& zombie) {
    zombie.isBeaten = true;
    if (zombie.gameObject()) zombie.gameObject()->SetActive(false);
}

// Unsaved means not in the committed deadZombies list. A zombie whose death still waits for a
// commit is included, which lets ResetZombies bring it back. With no committed ids the search is
// skipped.
std::vector<ZombieBehaviour*> InteractionsManager::UnsavedZombies() const {
    std::vector<ZombieBehaviour*> out;
    const std::vector<int32_t>* dead = LevelList(deadZombies);
    bool filter = dead && !dead->empty();
    for (const auto& h : levelEntities.zombies)
        if (ZombieBehaviour* z = Live(h))
            if (!filter || !Contains(dead, z->enemyId)) out.push_back(z);
    return out;
}

void InteractionsManager::ResetZombiesPosition() {
    // Zombies that are asleep and alive are left where they are.
    for (ZombieBehaviour* z : UnsavedZombies())
        if (z->isActive || z->IsDead()) z->ResetPosition();
}

void InteractionsManager::ResetZombies() {
    // Hides every live zombie first, committed or not; the loop below switches on again only those
    // that are awake and unsaved.
    for (const auto& h : levelEntities.zombies)
        if (ZombieBehaviour* z = Live(h)) z->gameObject()->SetActive(false);
    std::string level = CurrLevelName();
    for (ZombieBehaviour* z : UnsavedZombies()) {
        // A sleeping zombie a hazard killed comes back too, asleep (its
        // object stays inactive until it is woken).
        if (!z->isActive && !z->IsDead()) continue;
        if (z->isActive && !z->gameObject()->activeSelf()) z->gameObject()->SetActive(true);
        if (deadZombiesToCommit && !deadZombiesToCommit->empty()) {
            auto it = deadZombiesToCommit->find(level);
            // A revived zombie must leave the waiting list, or the next checkpoint would commit
            // its death and destroy it. With 4 and 7 waiting, reviving 7 leaves 4.
            if (it != deadZombiesToCommit->end() && !it->second.empty())
                std::erase(it->second, z->enemyId);
        }
        z->Reset();
    }
}

// ---- Commit and respawn ------------------------------------------------------------

void InteractionsManager::SaveCommitedObjs(bool checkpoint) {
    std::string level = CurrLevelName();
    // The committed list takes the level's spare node (made at the level's
    // entry with room for its ids): a checkpoint's commit makes no node.
    auto move = [this, &level](PerLevelIdSet& from, PerLevelIdSet& to) -> std::vector<int32_t>* {
        // Appends the waiting ids to the committed list and returns the waiting list uncleared, or
        // null when there was nothing to move. The caller clears it, since the zombie branch still
        // needs the ids. With 3 committed and 5 and 8 waiting, the committed list becomes 3, 5, 8.
        if (!from) return nullptr;
        auto it = from->find(level);
        if (it == from->end() || it->second.empty()) return nullptr;
        std::vector<int32_t>& dst = LevelListToWrite(to);
        dst.insert(dst.end(), it->second.begin(), it->second.end());
        return &it->second;
    };
    if (auto* l = move(beatenLockedDoorsToCommit, beatenLockedDoorsId)) l->clear();
    if (auto* l = move(beatenSeqDoorsIdToCommit, beatenSeqDoorsId)) l->clear();
    // A save that is not a checkpoint commits doors only; zombie deaths go on waiting and can
    // still be undone.
    if (!checkpoint) return;
    if (auto* l = move(deadZombiesToCommit, deadZombies)) {
        // The bodies are removed now that the deaths are final. This must come before the clear,
        // which empties the list being searched.
        for (const auto& h : levelEntities.zombies)
            if (ZombieBehaviour* z = Live(h))
                if (std::find(l->begin(), l->end(), z->enemyId) != l->end()) DestroyObjectOf(z);
        l->clear();
    }
}

// Closes every sequential door that is not committed. One that was opened and still waits counts
// as not committed, so it closes as well, and its id is dropped at the end so that a later save
// does not commit a closed door.
void InteractionsManager::ResetAllUnsavedSeqDoors() {
    for (const DoorLockPair& pair : levelEntities.seqDoorList) {
        if (IsCommitted(pair, beatenSeqDoorsId)) continue;
        DoorLockedBaseBehaviour* door = Live(pair.door);
        if (auto* seq = dynamic_cast<DoorSeqBehaviour*>(door)) seq->ResetDoor();
        if (DoorSwitch* sw = Live(pair.doorSwitch)) sw->Reset();
        // The line above resets this pair's switch; this one resets all the sequential switches
        // paired with the same door, and the door's own order follows.
        ResetSeqDoorSwitches(door);
        if (auto* seq = dynamic_cast<DoorSeqBehaviour*>(door)) seq->ResetSwitchOrder();
    }
    if (beatenSeqDoorsIdToCommit)
        if (auto it = beatenSeqDoorsIdToCommit->find(CurrLevelName()); it != beatenSeqDoorsIdToCommit->end())
            it->second.clear();
}

// Resets the same uncommitted pairs but leaves the waiting list alone, so a caller that also wants
// the ids forgotten needs ResetAllUnsavedSeqDoors.
void InteractionsManager::ResetAllSeqDoorSwitches() {
    for (const DoorLockPair& pair : levelEntities.seqDoorList) {
        if (IsCommitted(pair, beatenSeqDoorsId)) continue;
        if (DoorSwitch* sw = Live(pair.doorSwitch)) sw->Reset();
        DoorLockedBaseBehaviour* door = Live(pair.door);
        if (door) door->ResetDoor();
        if (auto* seq = dynamic_cast<DoorSeqBehaviour*>(door)) seq->ResetSwitchOrder();
    }
}

void InteractionsManager::ResetAllUnsavedLockedDoors() {
    for (const DoorLockPair& pair : levelEntities.lockedDoorList) {
        // Committed doors stay open through a death, together with their switches.
        if (IsCommitted(pair, beatenLockedDoorsId)) continue;
        if (auto* door = dynamic_cast<DoorLockedBehaviour*>(Live(pair.door))) door->ResetDoor();
        if (DoorSwitch* sw = Live(pair.doorSwitch)) sw->Reset();
    }
    if (beatenLockedDoorsToCommit)
        if (auto it = beatenLockedDoorsToCommit->find(CurrLevelName()); it != beatenLockedDoorsToCommit->end())
            it->second.clear();
}

void InteractionsManager::ResetAllTimedDoors() {
    for (const DoorLockPair& pair : levelEntities.timedDoorList) {
        if (DoorLockedBaseBehaviour* door = Live(pair.door)) door->ResetDoor();
        if (DoorSwitch* sw = Live(pair.doorSwitch)) sw->Reset();
    }
}

// Undoes what was done since the last commit. Doors go first, then the fireballs not yet beaten,
// then the zombies. Committed ids are not touched.
void InteractionsManager::OnPlayerRespawn() {
    for (const auto& h : levelEntities.unlockedDoorList)
        if (DoorBehaviour* d = Live(h)) d->ForceClose();
    // The lists always exist here (an empty list stands for an absent one).
    ResetAllUnsavedSeqDoors();
    ResetAllSeqDoorSwitches();
    ResetAllUnsavedLockedDoors();
    if (!levelEntities.timedDoorList.empty()) ResetAllTimedDoors();
    if (!levelEntities.autoFireballs.empty())
        ForEachUnsavedFireball([](AutoFireballBehaviour* f) {
            if (f) f->Reset();
        });
    // Active zombies are stopped and waiting deaths forgotten, but nothing is revived or moved
    // here; ResetZombies and ResetZombiesPosition do that.
    if (!levelEntities.zombies.empty()) {
        for (const auto& h : levelEntities.zombies)
            if (ZombieBehaviour* z = Live(h))
                if (z->isActive) z->Stop();
        if (deadZombiesToCommit)
            if (auto it = deadZombiesToCommit->find(CurrLevelName()); it != deadZombiesToCommit->end())
                it->second.clear();
    }
}

// ---- Entering a level ----------------------------------------------------------------

const PlayerSpawnerData* InteractionsManager::FindSpawnerOrFallback(int32_t spawnerId, const char* purpose) const {
    // Tries the wanted id, then spawner 1, then the first in the list, and gives null only when
    // the level has none. With spawners 2 and 3 and a request for 5, the answer is 2. The pointer
    // leads into levelEntities, so it lasts only until the next SetLevelEntities.
    const auto& spawners = levelEntities.playerSpawners;
    auto byId = [&spawners](int32_t id) -> const PlayerSpawnerData* {
        for (const PlayerSpawnerData& s : spawners)
            if (s.PlayerSpawnerID == id) return &s;
        return nullptr;
    };
    if (const PlayerSpawnerData* s = byId(spawnerId)) return s;
    const PlayerSpawnerData* fallback = byId(1);
    if (!fallback && !spawners.empty()) fallback = &spawners.front();
    if (fallback)
        Log.Error("Level \"{0}\" has no spawner {1} ({2}); the player is placed at spawner {3} instead",
                  CurrLevelName(), spawnerId, purpose, fallback->PlayerSpawnerID);
    else
        Log.Error("Level \"{0}\" has no spawner {1} ({2}) and no spawner at all; the player stays where it is",
                  CurrLevelName(), spawnerId, purpose);
    return fallback;
}

void InteractionsManager::SetPlayerStartingPosition(int destinationSpawner) {
    const PlayerSpawnerData* spawner = FindSpawnerOrFallback(destinationSpawner, "destination");
    if (!spawner) return;
    // The offset is scaled by 0.01: a playerOffsetX of 50 moves the player 0.5 to the side.
    engine::Vec3 p = spawner->position + engine::Vec3{spawner->playerOffsetX * 0.01f, 0.f, 0.f};
    GameManager* gm = GameManager::Existing();
    if (gm) gm->SetPlayerPosition(p);
    // Facing right, into the level, however it left the last one.
    PlayerController* player = gm ? gm->PlayerController.Get() : nullptr;
    if (player) {
        engine::Vec3 s = player->transform().localScale();
        // The sign of x holds the facing, so a player who left at -1 enters at 1 with the size
        // unchanged.
        s.x = std::fabs(s.x);
        player->transform().SetLocalScale(s);
    }
    engine::Vec3 camera = p + engine::Vec3{spawner->CameraStartPos.x * 0.01f * 0.89f,
                                           spawner->CameraStartPos.y * 0.01f * 0.89f, 0.f};
    if (gm) gm->CenterCamera(camera);
    CameraController* cam = Camera();
    if (cam) {
        cam->ResetCamera();
        cam->SetHaltX(true);
        // The same product as the camera's shift, with the sign turned: a CameraStartPos.x of 200
        // centres the camera 1.78 to the right of the player and sets the offset to -1.78. It is
        // written after ResetCamera so that this value is the one that stands.
        cam->cameraOffset.x = spawner->CameraStartPos.x * 0.01f * -0.89f;
    }
    if (gm) {
        // The quick respawn data is filled from the entry just made. This has to follow the facing
        // and camera steps above, because it reads the results of both.
        gm->currQuickRespawnerData.currentRespawnPos = {p.x, p.y};
        // Facing as the character enters, not as it left the last level.
        if (player) gm->currQuickRespawnerData.playerFacingDirection = player->transform().localScale().x;
        gm->currQuickRespawnerData.cameraState = CameraState(cam);
        gm->currQuickRespawnerData.levelName = CurrLevelName();
    }
}

// Applies the recorded sets to a freshly loaded level. It needs SetLevelEntities first, since most
// steps walk levelEntities, and the level name must match the one the ids were filed under. It
// mostly reads the sets, so running it does not commit anything.
void InteractionsManager::PseudoLoad() {
    // 1-2. Committed locked and sequential doors stay open, and so do the
    // ones opened before the level was left and still waiting for a commit
    // (a death in this level closes those again).
    auto openBeaten = [this](const std::vector<DoorLockPair>& pairs, const PerLevelIdSet& committed,
                             const PerLevelIdSet& toCommit) {
        const std::vector<int32_t>* ids = LevelList(committed);
        const std::vector<int32_t>* waiting = LevelList(toCommit);
        // With neither committed nor waiting ids the pairs are not walked at all.
        if ((!ids || ids->empty()) && (!waiting || waiting->empty())) return;
        for (const DoorLockPair& pair : pairs) {
            DoorLockedBaseBehaviour* door = Live(pair.door);
            if (!door || !(Contains(ids, door->doorId) || Contains(waiting, door->doorId))) continue;
            door->ForceOpen();
            // The switch is forced along with its door, so that the two agree.
            if (DoorSwitch* sw = Live(pair.doorSwitch)) sw->ForceOpen();
        }
    };
    openBeaten(levelEntities.lockedDoorList, beatenLockedDoorsId, beatenLockedDoorsToCommit);
    openBeaten(levelEntities.seqDoorList, beatenSeqDoorsId, beatenSeqDoorsIdToCommit);
    // 3. Notes.
    if (const auto* ids = LevelList(notesRead))
        for (const auto& h : levelEntities.notes)
            if (NotesBehaviour* n = Live(h))
                if (Contains(ids, n->index)) n->loadRead();
    // May be null; the steps that search the whole world, golden notes and autosave points, are
    // then skipped.
    engine::World* world = engine::World::Current();
    // 4. Golden notes, wherever they are in the loaded scenes.
    if (const auto* ids = LevelList(goldenNotesRead); ids && world) {
        std::vector<NotesGoldenBehaviour*> golden;
        world->FindObjectsOfType<NotesGoldenBehaviour>(golden, true);  // golden notes are often inactive
        for (NotesGoldenBehaviour* g : golden)
            if (Contains(ids, g->index)) g->loadRead();
    }
    // 5. DVDs.
    if (const auto* ids = LevelList(dvdsCollected))
        for (const auto& h : levelEntities.collectibles)
            if (CollectibleScript* c = Live(h))
                if (Contains(ids, UidOf(*c))) c->loadRead();
    // 6. Torches.
    if (const auto* ids = LevelList(torchesLit))
        for (const auto& h : levelEntities.torches)
            if (TorchBehaviour* t = Live(h))
                if (Contains(ids, UidOf(*t))) t->LoadLightUp();
    // 7. Used disposable autosave points go.
    if (const auto* ids = LevelList(usedAutosaves); ids && world) {
        std::vector<AutoSaveTriggerScript*> triggers;
        world->FindObjectsOfType<AutoSaveTriggerScript>(triggers, true);
        // Triggers that are not disposable stay even when their id is in the list.
        for (AutoSaveTriggerScript* t : triggers)
            if (t->isDisposble && Contains(ids, UidOf(*t))) DestroyObjectOf(t);
    }
    // 8. Broken tiles.
    if (const auto* ids = LevelList(brokenSolidTiles)) {
        std::vector<engine::GameObject*> tiles;
        engine::GameObject::FindGameObjectsWithTag("SolidTileBreakable", tiles);
        for (engine::GameObject* t : tiles)
            if (Contains(ids, UidOf(*t))) engine::Destroy(t);
    }
    // 9. Committed dead zombies (the level's list is created here).
    if (deadZombies) {
        // The index operator adds an empty list when the level has none, so after this step
        // LevelList(deadZombies) is no longer null here.
        const std::vector<int32_t>& ids = (*deadZombies)[CurrLevelName()];
        for (const auto& h : levelEntities.zombies)
            if (ZombieBehaviour* z = Live(h))
                if (Contains(&ids, z->enemyId)) {
                    KillZombie(*z);
                    DestroyObjectOf(z);
                }
    }
    // Zombies that died in this level and wait for a commit are dead in the
    // new scene too (a death here brings them back, a commit removes them).
    if (const std::vector<int32_t>* waiting = LevelList(deadZombiesToCommit))
        for (const auto& h : levelEntities.zombies)
            if (ZombieBehaviour* z = Live(h))
                if (Contains(waiting, z->enemyId)) z->LoadDead();
    // 10. The level's pickup, when its power-up is held already.
    SetLevelPUPState(PlayerPupLevel());
    // 11. Halted chasing fireballs stay gone; 12. started bubbles move again.
    if (const auto* ids = LevelList(beatenAutoFireballs))
        for (const auto& h : levelEntities.autoFireballs)
            if (AutoFireballBehaviour* f = Live(h))
                if (Contains(ids, UidOf(*f))) DestroyObjectOf(f);
    if (const auto* ids = LevelList(activeJumpBubbles)) {
        std::vector<engine::GameObject*> jumps;
        engine::GameObject::FindGameObjectsWithTag("Jump", jumps);
        // The tag alone is not enough: an object needs a JumpBehaviour with a recorded jumpId. One
        // that is active already is not activated twice.
        for (engine::GameObject* j : jumps)
            if (JumpBehaviour* jb = j->GetComponent<JumpBehaviour>(); jb && !jb->active && Contains(ids, jb->jumpId))
                jb->Activate();
    }
}

// Drops every set named in kRegistrySets, for all levels and with the waiting sets it lists. A set
// missing from that table would survive, so a new one has to be added there. The sets become
// absent rather than empty, and LevelListToWrite makes each again at its first new id.
void InteractionsManager::ResetPseudoSave() {
    for (const RegistrySet& s : kRegistrySets) (this->*s.member).reset();
}
