#include "world/InteractionsManager.hpp"

#include "platform/PlatformManager.hpp"
#include "world/RegistryCalls.hpp"
#include "world/LevelEntitiesGather.hpp"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/LevelScript.hpp"
#include "engine/object/Layers.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/Reflect.hpp"
#include "player/PlayerController.hpp"
#include "world/saveload/SaveLoad.hpp"

using namespace registry_calls;

namespace {

/// The player controller: the one the game state found, else the registered one.
PlayerController* Player() {
    if (GameManager* gm = GameManager::Existing())
        if (PlayerController* p = gm->PlayerController.Get()) return p;
    return PlayerController::Live();
}

engine::Vec3 PlayerPosition() {
    if (PlayerController* p = Player()) return p->transform().position();
    return {};
}

int32_t PlayerPupLevel() {
    PlayerController* p = Player();
    return p ? p->PupLevel() : 0;
}

template <class T>
T* Live(const engine::Handle<T>& h) {
    T* t = h.Get();
    return (t && !t->IsBeingDestroyed() && t->gameObject() && !t->gameObject()->IsBeingDestroyed()) ? t : nullptr;
}

void DestroyObjectOf(engine::Component* c) {
    if (c && c->gameObject()) engine::Destroy(c->gameObject());
}

/// A stored music theme name becomes a resource path only when it is a plain
/// clip name: no separators, no "..", nothing that climbs out of "Sounds/Level/".
bool IsPlainClipName(const std::string& name) {
    if (name.empty()) return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    if (name.find(':') != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20) return false;
    return true;
}

std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

const char* const kMainLevels[] = {"Level2", "Level3", "Level4", "Level5", "Level6"};

/// 0 for "Level2" ... 4 for "Level6"; -1 for every other name.
int MainLevelIndex(std::string_view name) {
    if (name.size() != 6 || name.compare(0, 5, "Level") != 0 || name[5] < '2' || name[5] > '6') return -1;
    return name[5] - '2';
}

}  // namespace

// ---- Lifecycle -----------------------------------------------------------------

void InteractionsManager::OnEnable() {
    if (!_respawnConnection) _respawnConnection = PlayerController::OnPlayerRespawn.Connect([this] { OnPlayerRespawn(); });
}

void InteractionsManager::OnDisable() {
    _respawnConnection.Disconnect();
}

void InteractionsManager::SetLevelEntities(const LevelEntities& entities) {
    levelEntities = entities;
    LogDoorIdMismatches(levelEntities, CurrLevelName().c_str());
}

std::string InteractionsManager::CurrLevelName() {
    LevelManager* lm = LevelManager::Existing();
    return lm ? lm->currLevelName : std::string();
}

// ---- Set helpers ----------------------------------------------------------------

const std::vector<int32_t>* InteractionsManager::LevelList(const PerLevelIdSet& set) const {
    if (!set) return nullptr;
    auto it = set->find(CurrLevelName());
    return it == set->end() ? nullptr : &it->second;
}

bool InteractionsManager::Contains(const std::vector<int32_t>* list, int32_t id) {
    return list && std::find(list->begin(), list->end(), id) != list->end();
}

void InteractionsManager::PseduoSaveObj(int32_t uid, PerLevelIdSet& set) {
    if (!set) set.emplace();
    std::vector<int32_t>& list = (*set)[CurrLevelName()];
    if (std::find(list.begin(), list.end(), uid) == list.end()) list.push_back(uid);
}

void InteractionsManager::CommitSaveZombie(int32_t enemyId, ZombieBehaviour*) {
    PseduoSaveObj(enemyId, deadZombiesToCommit);
}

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
            PseduoSaveObj(door->doorId, beatenLockedDoorsToCommit);
            ++opened;
        }
    if (opened == 0) {
        Log.Warning("Switch \"{0}\" (door {1}) has no door to open", doorSwitch.gameObject()->Path(), doorId);
        return;
    }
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
    if (wrong) doorSeqSwitch.WrongSwitch();
}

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
        if (auto* sw = dynamic_cast<DoorTimedSwitch*>(Live(pair.doorSwitch))) sw->Lock();
    }
}

void InteractionsManager::ResetSeqDoorSwitches(DoorLockedBaseBehaviour* door) {
    if (!door) return;
    for (const DoorLockPair& pair : levelEntities.seqDoorList)
        if (Live(pair.door) == door)
            if (auto* sw = dynamic_cast<DoorSeqSwitch*>(Live(pair.doorSwitch))) sw->Reset();
}

// ---- Zombies, fireballs, fire tiles ------------------------------------------------

void InteractionsManager::ActivateNearbyZombies(engine::Vec3, const std::string* awakeFireballClip) {
    const std::vector<int32_t>* uncommitted = LevelList(deadZombiesToCommit);
    engine::Vec3 player = PlayerPosition();
    int count = 0;
    for (const auto& h : levelEntities.zombies) {
        ZombieBehaviour* z = Live(h);
        if (!z || Contains(uncommitted, z->enemyId)) continue;
        float d = engine::Vec3::Distance(player, z->transform().position());
        if (d <= kNearbyDistance) {
            if (z->gameObject()->activeInHierarchy() && !z->IsDead()) ++count;
            z->AwakeZombie();
        } else {
            z->DisableZombie();
        }
    }
    if (count > 0 && awakeFireballClip) PlayOneShot(*awakeFireballClip);
}

std::vector<AutoFireballBehaviour*> InteractionsManager::UnsavedFireballs() const {
    std::vector<AutoFireballBehaviour*> out;
    const std::vector<int32_t>* beaten = LevelList(beatenAutoFireballs);
    bool filter = beaten && !beaten->empty();
    for (const auto& h : levelEntities.autoFireballs) {
        AutoFireballBehaviour* f = Live(h);
        if (!filter) {
            out.push_back(f);  // may be none: callers test for existence
            continue;
        }
        if (f && !Contains(beaten, UidOf(*f))) out.push_back(f);
    }
    return out;
}

void InteractionsManager::SetAutofireballState(bool active, const std::string* awakeClip) {
    engine::Vec3 player = PlayerPosition();
    for (AutoFireballBehaviour* f : UnsavedFireballs()) {
        if (!f || engine::Vec3::Distance(player, f->transform().position()) > kNearbyDistance) continue;
        if (active) {
            if (!f->canChasePlayer) {
                f->canChasePlayer = true;
                if (awakeClip) PlayOneShot(*awakeClip);
            }
        } else if (f->canChasePlayer) {
            f->Stop();
            PseduoSaveObj(UidOf(*f), beatenAutoFireballs);
        }
    }
}

void InteractionsManager::ActivateFireTiles(int32_t id) {
    for (const auto& h : levelEntities.fireballTiles) {
        FireballTileId* tile = Live(h);
        if (!tile || tile->id != id) continue;
        if (SineBehaviour* sine = tile->GetComponent<SineBehaviour>()) {
            sine->SetEnabled(true);
            sine->GotoStartingPos();
        } else if (SineTween* tween = tile->GetComponent<SineTween>()) {
            tween->SetEnabled(true);
            tween->GotoStartingPos();
            tween->DoTween();
        }
    }
}

void InteractionsManager::WipeZombies() {
    for (const auto& h : levelEntities.zombies)
        if (ZombieBehaviour* z = Live(h)) {
            PseduoSaveObj(z->enemyId, deadZombiesToCommit);
            DestroyObjectOf(z);
        }
    SaveCommitedObjs(true);
}

void InteractionsManager::KillZombie(ZombieBehaviour& zombie) {
    zombie.isBeaten = true;
    if (zombie.gameObject()) zombie.gameObject()->SetActive(false);
}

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
    for (ZombieBehaviour* z : UnsavedZombies())
        if (z->isActive) z->ResetPosition();
}

void InteractionsManager::ResetZombies() {
    for (const auto& h : levelEntities.zombies)
        if (ZombieBehaviour* z = Live(h)) z->gameObject()->SetActive(false);
    std::string level = CurrLevelName();
    for (ZombieBehaviour* z : UnsavedZombies()) {
        if (!z->isActive) continue;
        if (!z->gameObject()->activeSelf()) z->gameObject()->SetActive(true);
        if (deadZombiesToCommit && !deadZombiesToCommit->empty()) {
            auto it = deadZombiesToCommit->find(level);
            if (it != deadZombiesToCommit->end() && !it->second.empty())
                std::erase(it->second, z->enemyId);
        }
        z->Reset();
    }
}

// ---- Commit and respawn ------------------------------------------------------------

void InteractionsManager::SaveCommitedObjs(bool checkpoint) {
    std::string level = CurrLevelName();
    auto move = [&level](PerLevelIdSet& from, PerLevelIdSet& to) -> std::vector<int32_t>* {
        if (!from) return nullptr;
        auto it = from->find(level);
        if (it == from->end() || it->second.empty()) return nullptr;
        if (!to) to.emplace();
        std::vector<int32_t>& dst = (*to)[level];
        dst.insert(dst.end(), it->second.begin(), it->second.end());
        return &it->second;
    };
    if (auto* l = move(beatenLockedDoorsToCommit, beatenLockedDoorsId)) l->clear();
    if (auto* l = move(beatenSeqDoorsIdToCommit, beatenSeqDoorsId)) l->clear();
    if (!checkpoint) return;
    if (auto* l = move(deadZombiesToCommit, deadZombies)) {
        for (const auto& h : levelEntities.zombies)
            if (ZombieBehaviour* z = Live(h))
                if (std::find(l->begin(), l->end(), z->enemyId) != l->end()) DestroyObjectOf(z);
        l->clear();
    }
}

void InteractionsManager::ResetAllUnsavedSeqDoors() {
    for (const DoorLockPair& pair : levelEntities.seqDoorList) {
        if (IsCommitted(pair, beatenSeqDoorsId)) continue;
        DoorLockedBaseBehaviour* door = Live(pair.door);
        if (auto* seq = dynamic_cast<DoorSeqBehaviour*>(door)) seq->ResetDoor();
        if (DoorSwitch* sw = Live(pair.doorSwitch)) sw->Reset();
        ResetSeqDoorSwitches(door);
        if (auto* seq = dynamic_cast<DoorSeqBehaviour*>(door)) seq->ResetSwitchOrder();
    }
    if (beatenSeqDoorsIdToCommit)
        if (auto it = beatenSeqDoorsIdToCommit->find(CurrLevelName()); it != beatenSeqDoorsIdToCommit->end())
            it->second.clear();
}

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

void InteractionsManager::OnPlayerRespawn() {
    for (const auto& h : levelEntities.unlockedDoorList)
        if (DoorBehaviour* d = Live(h)) d->ForceClose();
    // The lists always exist here (an empty list stands for an absent one).
    ResetAllUnsavedSeqDoors();
    ResetAllSeqDoorSwitches();
    ResetAllUnsavedLockedDoors();
    if (!levelEntities.timedDoorList.empty()) ResetAllTimedDoors();
    if (!levelEntities.autoFireballs.empty())
        for (AutoFireballBehaviour* f : UnsavedFireballs())
            if (f) f->Reset();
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
    engine::Vec3 p = spawner->position + engine::Vec3{spawner->playerOffsetX * 0.01f, 0.f, 0.f};
    GameManager* gm = GameManager::Existing();
    if (gm) gm->SetPlayerPosition(p);
    engine::Vec3 camera = p + engine::Vec3{spawner->CameraStartPos.x * 0.01f * 0.89f,
                                           spawner->CameraStartPos.y * 0.01f * 0.89f, 0.f};
    if (gm) gm->CenterCamera(camera);
    CameraController* cam = Camera();
    if (cam) {
        cam->ResetCamera();
        cam->SetHaltX(true);
        cam->cameraOffset.x = spawner->CameraStartPos.x * 0.01f * -0.89f;
    }
    if (gm) {
        gm->currQuickRespawnerData.currentRespawnPos = {p.x, p.y};
        gm->currQuickRespawnerData.cameraState = CameraState(cam);
        gm->currQuickRespawnerData.levelName = CurrLevelName();
    }
}

void InteractionsManager::PseudoLoad() {
    // 1-2. Committed locked and sequential doors stay open, and so do the
    // ones opened before the level was left and still waiting for a commit
    // (a death in this level closes those again).
    auto openBeaten = [this](const std::vector<DoorLockPair>& pairs, const PerLevelIdSet& committed,
                             const PerLevelIdSet& toCommit) {
        const std::vector<int32_t>* ids = LevelList(committed);
        const std::vector<int32_t>* waiting = LevelList(toCommit);
        if ((!ids || ids->empty()) && (!waiting || waiting->empty())) return;
        for (const DoorLockPair& pair : pairs) {
            DoorLockedBaseBehaviour* door = Live(pair.door);
            if (!door || !(Contains(ids, door->doorId) || Contains(waiting, door->doorId))) continue;
            door->ForceOpen();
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
    engine::World* world = engine::World::Current();
    // 4. Golden notes, wherever they are in the loaded scenes.
    if (const auto* ids = LevelList(goldenNotesRead); ids && world) {
        std::vector<NotesGoldenBehaviour*> golden;
        world->FindObjectsOfType<NotesGoldenBehaviour>(golden);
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
        world->FindObjectsOfType<AutoSaveTriggerScript>(triggers);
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
        const std::vector<int32_t>& ids = (*deadZombies)[CurrLevelName()];
        for (const auto& h : levelEntities.zombies)
            if (ZombieBehaviour* z = Live(h))
                if (Contains(&ids, z->enemyId)) {
                    KillZombie(*z);
                    DestroyObjectOf(z);
                }
    }
    // 10. The level's pickup, when its power-up is held already.
    SetLevelPUPState(PlayerPupLevel());
}

void InteractionsManager::SetLevelPUPState(int32_t powerUpLevel) {
    PupBaseBehaviour* pup = Live(levelEntities.pup);
    if (pup && (powerUpLevel & PlayerController::PupBit(pup->type)) != 0) pup->PickedUp(false);
}

void InteractionsManager::HandleDoorOverlap(engine::Vec3& playerPos) {
    float h = 0.5f;
    if (PlayerController* p = Player())
        if (engine::GameObject* go = p->gameObject())
            if (auto* box = go->GetComponent<engine::BoxCollider2D>())
                h = box->size.x * std::fabs(go->transform().lossyScale().x) * 0.5f;
    uint32_t mask = engine::Layers::GetMask({"Solid", "MovingPlatform"}) & ~engine::Layers::GetMask({"PlayerHitBox", "Default"});
    // A restore runs right after the level was built: bring the colliders up to date first.
    if (engine::PhysicsWorld* pw = engine::PhysicsWorld::Current()) pw->SyncTransforms();
    engine::Collider2D* found[5] = {};
    int n = engine::Physics2D::OverlapArea({playerPos.x - h, playerPos.y - h}, {playerPos.x + h, playerPos.y + h}, mask,
                                           found, 5);
    for (int i = 0; i < n; ++i) {
        engine::Collider2D* c = found[i];
        if (!c || !c->gameObject() || c->gameObject()->name().find("Door") == std::string::npos) continue;
        engine::Bounds b = c->bounds();
        if (playerPos.x > c->transform().position().x) {
            playerPos.x = b.max().x + h + 0.01f;
            Log.Debug("dir");
        } else {
            playerPos.x = b.min().x - h - 0.01f;
            Log.Debug("esq");
        }
        return;
    }
}

void InteractionsManager::ResetPseudoSave() {
    for (PerLevelIdSet* s : {&beatenLockedDoorsId, &beatenSeqDoorsId, &notesRead, &dvdsCollected, &torchesLit,
                             &brokenSolidTiles, &usedAutosaves, &goldenNotesRead, &deadZombies, &activeJumpBubbles,
                             &beatenAutoFireballs, &activeActiveMovingFireballs, &beatenLockedDoorsToCommit,
                             &beatenSeqDoorsIdToCommit, &deadZombiesToCommit})
        s->reset();
}

// ---- Save ----------------------------------------------------------------------------------

SaveIdArray InteractionsManager::GetBeatenObjects(std::string_view levelName, const PerLevelIdSet& set) {
    if (!set) return std::nullopt;
    auto it = set->find(levelName);
    if (it == set->end()) return std::nullopt;
    return it->second;
}

std::vector<MovingFireballSaveData> InteractionsManager::GetActiveMovingFireballs(std::vector<int32_t>& outIds) const {
    std::vector<MovingFireballSaveData> out;
    CollectActiveMovingFireballs(out, outIds);
    return out;
}

void InteractionsManager::CollectActiveMovingFireballs(std::vector<MovingFireballSaveData>& out,
                                                       std::vector<int32_t>& outIds) const {
    out.clear();
    outIds.clear();
    const auto& tiles = levelEntities.fireballTiles;
    _fireMovers.resize(tiles.size());
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        FireballTileId* tile = Live(tiles[i]);
        if (!tile || tile->id == 0) continue;
        // The tile's mover is looked up once and kept while it lives on the
        // same object (a save walks every tile).
        SineBehaviour* sine = _fireMovers[i].Get();
        if (!sine || sine->gameObject() != tile->gameObject()) {
            sine = tile->GetComponent<SineBehaviour>();
            _fireMovers[i] = sine;
        }
        if (!sine || !sine->enabled()) continue;
        out.push_back({tile->id, sine->GetTime()});
        outIds.push_back(tile->id);
    }
}

std::vector<ActiveZombieSaveData> InteractionsManager::GetActiveZombiesPos() const {
    std::vector<ActiveZombieSaveData> out;
    CollectActiveZombiesPos(out);
    return out;
}

void InteractionsManager::CollectActiveZombiesPos(std::vector<ActiveZombieSaveData>& out) const {
    out.clear();
    for (const auto& h : levelEntities.zombies)
        if (ZombieBehaviour* z = Live(h))
            if (!z->IsDead() && z->isActive) {
                engine::Vec3 p = z->transform().position();
                out.push_back({z->enemyId, {p.x, p.y}});
            }
}

SaveIdArray InteractionsManager::GetUncommitedDeadZombies(std::string_view levelName) const {
    if (!deadZombiesToCommit || deadZombiesToCommit->empty()) return std::nullopt;
    return GetBeatenObjects(levelName, deadZombiesToCommit);
}

namespace {

// Building a save rewrites the last save's record in place. The encoding
// thread has just read that record, so every cache line written here must
// first be taken back from that core; a line left as it is costs only a read.
// The helpers below therefore write only what differs from the last save.

/// Whether a stored value would be written with the same bits (a float
/// compares by its bits: -0 is not 0, a NaN is itself).
template <class T>
bool Same(const T& a, const T& b) {
    return a == b;
}
bool Same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }
bool Same(const SerializableV2& a, const SerializableV2& b) { return Same(a.x, b.x) && Same(a.y, b.y); }
bool Same(const CameraStateData& a, const CameraStateData& b) {
    return a.haltX == b.haltX && a.haltY == b.haltY && Same(a.fixedXPos, b.fixedXPos) && Same(a.fixedYPos, b.fixedYPos);
}
bool Same(const QuickRespawnerData& a, const QuickRespawnerData& b) {
    return Same(a.cameraState, b.cameraState) && Same(a.currentRespawnPos, b.currentRespawnPos) &&
           Same(a.playerFacingDirection, b.playerFacingDirection) && a.levelName == b.levelName &&
           a.lastDestSpawner == b.lastDestSpawner;
}

/// Assigns `from` to `to` unless `to` already holds the same bits.
template <class T>
void SetIfChanged(T& to, const T& from) {
    if (!Same(to, from)) to = from;
}

/// Makes `to` hold `from`, reusing the array `to` already holds and writing
/// only the 64-byte blocks whose bytes differ. Elements are compared as
/// bytes, so a -0 or a NaN is copied as the bits it has; padding bytes could
/// only make a block look changed (and be copied), never hide a change.
template <class T>
void CopyChanged(std::optional<std::vector<T>>& to, const std::vector<T>& from) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (!to) {
        to.emplace(from);
        return;
    }
    std::vector<T>& v = *to;
    const std::size_t bytes = from.size() * sizeof(T);
    if (v.size() == from.size() && (bytes == 0 || std::memcmp(v.data(), from.data(), bytes) == 0)) return;
    v.resize(from.size());
    if (bytes == 0) return;
    auto* dst = reinterpret_cast<unsigned char*>(v.data());
    const auto* src = reinterpret_cast<const unsigned char*>(from.data());
    // Blocks follow the cache lines of the destination.
    constexpr std::size_t kLine = 64;
    std::size_t at = 0;
    std::size_t n = (kLine - reinterpret_cast<std::uintptr_t>(dst) % kLine) % kLine;
    if (n == 0) n = kLine;
    while (at < bytes) {
        n = std::min(n, bytes - at);
        if (std::memcmp(dst + at, src + at, n) != 0) std::memcpy(dst + at, src + at, n);
        at += n;
        n = kLine;
    }
}

}  // namespace

std::shared_ptr<SaveData> InteractionsManager::BuildSaveData() {
    const std::string level = CurrLevelName();
    if (level == "Level7") return nullptr;
    GameManager* gm = GameManager::Existing();
    if (!gm) {
        Log.Error("No game state to save (GameManager missing); nothing was saved");
        return nullptr;
    }
    // The last record is reused when we hold the only reference: the handler
    // drops its reference on the encoding thread, and the acquire fence pairs
    // with the release of that count decrement, so the encoder's reads of the
    // record happen before the writes below. A record anyone still holds
    // stays as it is.
    std::shared_ptr<SaveData> data;
    if (_lastSaveRecord && _lastSaveRecord.use_count() == 1) {
        std::atomic_thread_fence(std::memory_order_acquire);
        data = _lastSaveRecord;
    } else {
        data = std::make_shared<SaveData>();
        _lastSaveRecord = data;
    }
    if (!data->perLevelSaveDataDictionary) data->perLevelSaveDataDictionary.emplace();
    PerLevelSaveDataDictionary& dict = *data->perLevelSaveDataDictionary;
    // Records of other levels (not written by this game) are carried over; the
    // five main levels are rebuilt below, so they are not copied first.
    for (auto it = dict.begin(); it != dict.end();)
        it = MainLevelIndex(it->first) < 0 ? dict.erase(it) : std::next(it);
    if (loadedLevelData)
        for (const auto& [name, record] : *loadedLevelData)
            if (MainLevelIndex(name) < 0) dict.emplace(name, record);

    QuickRespawnerData& qr = gm->currQuickRespawnerData;
    if (!qr.levelName || qr.levelName->empty()) qr.levelName = level;

    SetIfChanged(data->currLevel, std::optional<std::string>(level));
    SetIfChanged(data->powerUpLevel, PlayerPupLevel());
    SetIfChanged(data->collectibleCount, static_cast<std::uint16_t>(gm->DvdsCollected()));
    SetIfChanged(data->notesShown, static_cast<std::uint16_t>(gm->NotesShown()));
    SetIfChanged(data->logoShown, gm->logoShown);
    SetIfChanged(data->deathCount, gm->deathCounter);
    SetIfChanged(data->playTime, gm->playTime);
    SetIfChanged(data->currentMusicTheme, CurrentMusicTheme());
    SetIfChanged(data->torchesLit, std::uint16_t{0});

    SerializableV2 pos = qr.currentRespawnPos;
    CameraStateData cam = qr.cameraState;
    if (pos.x == 0.f && pos.y == 0.f) {
        if (const PlayerSpawnerData* s = FindSpawnerOrFallback(1, "save position")) {
            pos = {s->position.x + s->playerOffsetX * 0.01f, s->position.y};
        }
        cam = CameraState(Camera());
    }

    SaveCommitedObjs(false);

    // The five records are made (or found, when reused) in the dictionary,
    // then each set is walked once and its lists of the five levels copied
    // into them; a list a set does not hold for a level is absent.
    PerLevelSaveData* records[5];
    for (int i = 0; i < 5; ++i) records[i] = &dict.try_emplace(kMainLevels[i]).first->second;
    struct SetField {
        const PerLevelIdSet* set;
        SaveIdArray PerLevelSaveData::*field;
    };
    const SetField fields[] = {
        {&torchesLit, &PerLevelSaveData::litTorches},
        {&beatenSeqDoorsId, &PerLevelSaveData::beatenSeqDoorIds},
        {&beatenLockedDoorsId, &PerLevelSaveData::beatenLockedDoorIds},
        {&deadZombies, &PerLevelSaveData::beatenZombieIds},
        {&notesRead, &PerLevelSaveData::notesRead},
        {&goldenNotesRead, &PerLevelSaveData::goldenNotesRead},
        {&dvdsCollected, &PerLevelSaveData::collectiblesCollected},
        {&usedAutosaves, &PerLevelSaveData::autosavesUsed},
        {&brokenSolidTiles, &PerLevelSaveData::brokenSolidTiles},
        {&activeJumpBubbles, &PerLevelSaveData::activeJumpBubbles},
        {&beatenAutoFireballs, &PerLevelSaveData::beatenAutoFireballs},
    };
    static_assert(std::size(fields) <= 32);
    std::uint32_t present[5] = {};
    for (std::size_t k = 0; k < std::size(fields); ++k)
        if (*fields[k].set)
            for (const auto& [name, list] : **fields[k].set)
                if (int i = MainLevelIndex(name); i >= 0) {
                    CopyChanged(records[i]->*fields[k].field, list);
                    present[i] |= 1u << k;
                }
    for (int i = 0; i < 5; ++i)
        for (std::size_t k = 0; k < std::size(fields); ++k)
            if (!(present[i] & (1u << k))) (records[i]->*fields[k].field).reset();

    CollectActiveMovingFireballs(_fireData, _fireIds);
    CollectActiveZombiesPos(_zombieData);
    const int current = MainLevelIndex(level);
    const std::vector<int32_t>* uncommited = nullptr;
    if (deadZombiesToCommit && !deadZombiesToCommit->empty())
        if (auto it = deadZombiesToCommit->find(level); it != deadZombiesToCommit->end()) uncommited = &it->second;
    for (int i = 0; i < 5; ++i) {
        PerLevelSaveData& r = *records[i];
        SetIfChanged(r.playerPosition, pos);
        SetIfChanged(r.currCameraState, cam);
        SetIfChanged(r.lastQuickRespawner, qr);
        CopyChanged(r.activeFireballTilesData, _fireData);
        CopyChanged(r.activeFireballTilesId, _fireIds);
        if (i == current) {
            CopyChanged(r.activeZombiesPos, _zombieData);
            if (uncommited)
                CopyChanged(r.uncommitedDeadZombieIds, *uncommited);
            else
                r.uncommitedDeadZombieIds.reset();
        } else {
            r.activeZombiesPos.reset();
            r.uncommitedDeadZombieIds.reset();
        }
    }
    return data;
}

void InteractionsManager::SaveGame() {
    std::shared_ptr<SaveData> data = BuildSaveData();
    if (!data) return;
    IPlatformSaveLoadHandler* handler = PlatformManager::SaveLoadHandler();
    if (!handler) return;
    // Our own handler takes the record as it is (built for this save alone);
    // any other copies it.
    if (auto* own = dynamic_cast<Hob::SaveLoadSystem::SaveLoad*>(handler))
        own->Save(std::shared_ptr<const SaveData>(std::move(data)), nullptr);
    else
        handler->Save(data.get(), nullptr);
}

// ---- Restore -------------------------------------------------------------------------------

void InteractionsManager::ClearPseudoSaveDics() {
    for (PerLevelIdSet* s : {&torchesLit, &beatenLockedDoorsId, &beatenSeqDoorsId, &notesRead, &goldenNotesRead,
                             &dvdsCollected, &brokenSolidTiles, &usedAutosaves, &deadZombies, &activeJumpBubbles,
                             &beatenAutoFireballs, &activeActiveMovingFireballs, &deadZombiesToCommit,
                             &beatenLockedDoorsToCommit, &beatenSeqDoorsIdToCommit})
        if (*s) (*s)->clear();
}

void InteractionsManager::LoadPseudoDics(const PerLevelSaveDataDictionary& dictionary) {
    auto load = [](const std::string& name, const SaveIdArray& array, PerLevelIdSet& set) {
        if (!set) set.emplace();
        if (set->find(name) != set->end()) return;
        set->emplace(name, array ? *array : std::vector<int32_t>{});
    };
    const std::string level = CurrLevelName();
    for (const auto& [name, r] : dictionary) {
        load(name, r.litTorches, torchesLit);
        load(name, r.beatenLockedDoorIds, beatenLockedDoorsId);
        load(name, r.beatenSeqDoorIds, beatenSeqDoorsId);
        load(name, r.notesRead, notesRead);
        load(name, r.goldenNotesRead, goldenNotesRead);
        load(name, r.collectiblesCollected, dvdsCollected);
        load(name, r.brokenSolidTiles, brokenSolidTiles);
        load(name, r.autosavesUsed, usedAutosaves);
        load(name, r.beatenAutoFireballs, beatenAutoFireballs);
        load(name, r.beatenZombieIds, deadZombies);
        load(name, r.activeJumpBubbles, activeJumpBubbles);
        load(name, r.activeFireballTilesId, activeActiveMovingFireballs);
        // SetMovingFireballPosition: the current level's tiles take the stored time.
        if (r.activeFireballTilesData)
            for (const MovingFireballSaveData& m : *r.activeFireballTilesData)
                for (const auto& h : levelEntities.fireballTiles)
                    if (FireballTileId* tile = Live(h); tile && tile->id == m.id)
                        if (SineBehaviour* sine = tile->GetComponent<SineBehaviour>()) sine->SetTime(m.time);
    }
}

void InteractionsManager::PlayRestoredMusic(const SaveData& saveData) {
    if (saveData.currentMusicTheme) {
        const std::string& name = *saveData.currentMusicTheme;
        if (IsPlainClipName(name)) {
            if (name.ends_with("intro"))
                PlayMusicTheme("Sounds/Level/" + name, "Sounds/Level/" + ReplaceAll(name, "intro", "loop"));
            else
                PlayMusicTheme("Sounds/Level/" + name);
            return;
        }
        Log.Warning("The saved music theme \"{0}\" is not a plain clip name; the level's own theme plays", name);
    }
    engine::World* world = engine::World::Current();
    LevelScript* script = nullptr;
    if (world) {
        std::vector<LevelScript*> scripts;
        world->FindObjectsOfType<LevelScript>(scripts, true);
        std::string level = CurrLevelName();
        for (LevelScript* s : scripts)
            if (s->gameObject()->scene() && s->gameObject()->scene()->name() == level) script = s;
        if (!script && !scripts.empty()) script = scripts.front();
    }
    if (script)
        PlayMusicTheme(script->levelTheme.intro, script->levelTheme.loop);
    else
        Log.Warning("Level \"{0}\" has no LevelScript; no music theme to play", CurrLevelName());
}

void InteractionsManager::ProcessLoadedSaveData(const SaveData* saveData) {
    if (!saveData) return;
    loadedLevelData = saveData->perLevelSaveDataDictionary;
    if (!loadedLevelData) return;
    const PerLevelSaveDataDictionary& dict = *loadedLevelData;
    ClearPseudoSaveDics();
    LoadPseudoDics(dict);
    const std::string level = CurrLevelName();
    auto found = dict.find(level);
    if (found == dict.end()) return;
    const PerLevelSaveData& record = found->second;
    auto ids = [](const SaveIdArray& a) { return a ? &*a : nullptr; };
    engine::World* world = engine::World::Current();

    // 1. Torches.
    for (const auto& h : levelEntities.torches)
        if (TorchBehaviour* t = Live(h))
            if (Contains(ids(record.litTorches), UidOf(*t))) t->LoadLightUp();
    // 2-3. Committed doors.
    auto restoreDoors = [&](const std::vector<DoorLockPair>& pairs, const SaveIdArray& beaten) {
        for (const DoorLockPair& pair : pairs) {
            DoorLockedBaseBehaviour* door = Live(pair.door);
            if (!door || !Contains(ids(beaten), door->doorId)) continue;
            door->ForceOpen();
            if (DoorSwitch* sw = Live(pair.doorSwitch)) sw->ForceOpen();
        }
    };
    restoreDoors(levelEntities.seqDoorList, record.beatenSeqDoorIds);
    restoreDoors(levelEntities.lockedDoorList, record.beatenLockedDoorIds);
    // 4. Zombies.
    if (!levelEntities.zombies.empty()) {
        for (const auto& h : levelEntities.zombies)
            if (ZombieBehaviour* z = Live(h))
                if (Contains(ids(record.beatenZombieIds), z->enemyId)) {
                    KillZombie(*z);
                    DestroyObjectOf(z);
                }
        if (record.uncommitedDeadZombieIds) {
            if (!deadZombiesToCommit) deadZombiesToCommit.emplace();
            (*deadZombiesToCommit)[level] = *record.uncommitedDeadZombieIds;
            for (const auto& h : levelEntities.zombies)
                if (ZombieBehaviour* z = Live(h))
                    if (Contains(&*record.uncommitedDeadZombieIds, z->enemyId)) {
                        z->isActive = false;
                        z->gameObject()->SetActive(false);
                    }
        }
        if (record.activeZombiesPos)
            for (const ActiveZombieSaveData& a : *record.activeZombiesPos)
                for (const auto& h : levelEntities.zombies)
                    if (ZombieBehaviour* z = Live(h); z && z->enemyId == a.id) {
                        z->initialPosition = z->transform().position();
                        z->transform().SetPosition({a.position.x, a.position.y, 0.f});
                        z->modifiedInitialPos = true;
                        z->AwakeZombie();
                    }
    }
    // 5. Used autosave points lose their autosave behaviour (the object stays).
    if (world && record.autosavesUsed) {
        std::vector<AutoSaveTriggerScript*> triggers;
        world->FindObjectsOfType<AutoSaveTriggerScript>(triggers);
        for (AutoSaveTriggerScript* t : triggers)
            if (Contains(ids(record.autosavesUsed), UidOf(*t))) engine::Destroy(t);
    }
    // 6. Broken tiles.
    if (record.brokenSolidTiles) {
        std::vector<engine::GameObject*> tiles;
        engine::GameObject::FindGameObjectsWithTag("SolidTileBreakable", tiles);
        for (engine::GameObject* t : tiles)
            if (Contains(ids(record.brokenSolidTiles), UidOf(*t))) engine::Destroy(t);
    }
    // 7. Started jump bubbles.
    if (record.activeJumpBubbles) {
        std::vector<engine::GameObject*> jumps;
        engine::GameObject::FindGameObjectsWithTag("Jump", jumps);
        for (engine::GameObject* j : jumps)
            if (JumpBehaviour* jb = j->GetComponent<JumpBehaviour>())
                if (Contains(ids(record.activeJumpBubbles), jb->jumpId)) jb->Activate();
    }
    // 8. Stopped chasing fireballs.
    for (const auto& h : levelEntities.autoFireballs)
        if (AutoFireballBehaviour* f = Live(h))
            if (Contains(ids(record.beatenAutoFireballs), UidOf(*f))) DestroyObjectOf(f);
    // 9. Moving fire tiles.
    if (record.activeFireballTilesData)
        for (const auto& h : levelEntities.fireballTiles)
            if (FireballTileId* tile = Live(h))
                for (const MovingFireballSaveData& m : *record.activeFireballTilesData)
                    if (m.id == tile->id)
                        if (SineBehaviour* sine = tile->GetComponent<SineBehaviour>()) {
                            sine->SetEnabled(true);
                            sine->SetTime(m.time);
                        }
    // 10. The pickup.
    SetLevelPUPState(saveData->powerUpLevel);

    GameManager* gm = GameManager::Existing();
    // 11. The quick-respawn record (its lastDestSpawner is not restored).
    if (gm) {
        QuickRespawnerData& qr = gm->currQuickRespawnerData;
        qr.currentRespawnPos = record.lastQuickRespawner.currentRespawnPos;
        qr.cameraState = record.lastQuickRespawner.cameraState;
        qr.playerFacingDirection = record.lastQuickRespawner.playerFacingDirection;
        qr.levelName = record.lastQuickRespawner.levelName;
    }
    // 12. Where the player stands.
    engine::Vec3 p{record.lastQuickRespawner.currentRespawnPos.x, record.lastQuickRespawner.currentRespawnPos.y, 0.f};
    if (std::fabs(p.x) < 0.00001f && std::fabs(p.y) < 0.00001f) p = {record.playerPosition.x, record.playerPosition.y, 0.f};
    HandleDoorOverlap(p);
    // 13. Camera.
    if (CameraController* cam = Camera()) {
        cam->CenterCamera(p);
        cam->cameraStateData = record.currCameraState;
    }
    // 14. Player and counters.
    if (gm) {
        gm->SetPlayerPosition(p);
        gm->SetPlayerPupLevel(saveData->powerUpLevel);
        gm->logoShown = saveData->logoShown;
        gm->SetDvdsCollected(saveData->collectibleCount);
        gm->SetNotesShown(saveData->notesShown);
        gm->playTime = saveData->playTime;
        gm->deathCounter = saveData->deathCount;
    } else {
        Log.Error("No game state (GameManager missing): the restored player position and counters are not applied");
    }
    // 15. Zombies near the player wake, silently.
    ActivateNearbyZombies(p, nullptr);
    // 16. Music.
    PlayRestoredMusic(*saveData);
    // 17.
    OnLoadGame.Raise();
}
