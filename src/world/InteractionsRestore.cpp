// InteractionsManager: restoring a saved game. The registry's sets are
// refilled from every level's record, and the objects of the level just
// loaded, the player, the camera, the counters and the music are put back as
// the record of that level has them.

#include <cmath>

#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/LevelScript.hpp"
#include "engine/object/Layers.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "world/InteractionsSets.hpp"
#include "world/RegistryCalls.hpp"

using namespace interactions;
using namespace registry_calls;

namespace {

/// A stored music theme name becomes a resource path only when it is a plain
/// clip name: no separators, no "..", nothing that climbs out of "Sounds/Level/".
bool IsPlainClipName(const std::string& name) {
    // An empty name would leave just the folder "Sounds/Level/" as the path, so it counts as not
    // plain.
    if (name.empty()) return false;
    if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos) return false;
    if (name.find("..") != std::string::npos) return false;
    // A colon can introduce a drive or a scheme in a path, so it is refused along with the
    // separators.
    if (name.find(':') != std::string::npos) return false;
    // The bytes are read as unsigned because a signed char would make every byte from 0x80 up
    // negative, and an accented UTF-8 name would then fail the control-character test below.
    for (unsigned char c : name)
        if (c < 0x20) return false;
    return true;
}

}  // namespace

// Treats powerUpLevel as a bit mask: the current level's pickup is marked as taken only if the bit
// of its own type is set. A level without a live pickup is left alone.
void InteractionsManager::SetLevelPUPState(int32_t powerUpLevel) {
    PupBaseBehaviour* pup = Live(levelEntities.pup);
    if (pup && (powerUpLevel & PlayerController::PupBit(pup->type)) != 0) pup->PickedUp(false);
}

// Moves a restored position out of a door it would overlap. It tests a square of half side h
// around playerPos and changes only x, in place, so the caller has to use the adjusted value for
// whatever it positions afterwards.
void InteractionsManager::HandleDoorOverlap(engine::Vec3& playerPos) {
    // Half the player's width in world units, with 0.5 standing in when there is no player or no
    // box collider. The absolute scale keeps it positive for a mirrored player: size 0.8 at scale
    // -1 gives 0.4.
    float h = 0.5f;
    if (PlayerController* p = Player())
        if (engine::GameObject* go = p->gameObject())
            if (auto* box = go->GetComponent<engine::BoxCollider2D>())
                h = box->size.x * std::fabs(go->transform().lossyScale().x) * 0.5f;
    uint32_t mask = engine::Layers::GetMask({"Solid", "MovingPlatform"}) & ~engine::Layers::GetMask({"PlayerHitBox", "Default"});
    // A restore runs right after the level was built: bring the colliders up to date first.
    if (engine::PhysicsWorld* pw = engine::PhysicsWorld::Current()) pw->SyncTransforms();
    // At most five colliders are looked at; the unused entries stay null.
    engine::Collider2D* found[5] = {};
    int n = engine::Physics2D::OverlapArea({playerPos.x - h, playerPos.y - h}, {playerPos.x + h, playerPos.y + h}, mask,
                                           found, 5);
    for (int i = 0; i < n; ++i) {
        engine::Collider2D* c = found[i];
        // A door is recognised by "Door" anywhere in its object's name, case-sensitive; other
        // solid colliders are passed over.
        if (!c || !c->gameObject() || c->gameObject()->name().find("Door") == std::string::npos) continue;
        engine::Bounds b = c->bounds();
        // The side is picked by comparing x with the door's own position, and a tie goes left.
        // With h = 0.5 and a door spanning x 3 to 4, a player right of it lands at 4.51 and one
        // left of it at 2.49; the extra 0.01 keeps the two from touching.
        if (playerPos.x > c->transform().position().x) {
            playerPos.x = b.max().x + h + 0.01f;
            Log.Debug("dir");
        } else {
            playerPos.x = b.min().x - h - 0.01f;
            Log.Debug("esq");
        }
        // Only the first door found moves the player; a second one is not tested against the new
        // position.
        return;
    }
}

// Empties the sets that exist, those awaiting a commit included, and leaves absent ones absent.
void InteractionsManager::ClearPseudoSaveDics() {
    for (const RegistrySet& s : kRegistrySets)
        if (PerLevelIdSet& set = this->*s.member) set->clear();
}

// Copies the stored id arrays of every level, not just the current one, so that levels entered
// later find their changes too.
void InteractionsManager::LoadPseudoDics(const PerLevelSaveDataDictionary& dictionary) {
    for (const auto& [name, r] : dictionary) {
        // LoadSinglePseudoDic: a level list already there stays as it is.
        for (const RegistrySet& s : kRegistrySets) {
            // Sets without a record field have nothing to read, and those waiting for a commit are
            // not filled here: ProcessLoadedSaveData puts the uncommitted zombies back itself, for
            // the current level only.
            if (!s.field || s.waitsForCommit) continue;
            PerLevelIdSet& set = this->*s.member;
            if (!set) set.emplace();
            const SaveIdArray& array = r.*s.field;
            // An array stored as none becomes an empty list, so each level in the dictionary ends
            // up with an entry in each set handled here.
            if (!set->contains(name)) set->emplace(name, array ? *array : std::vector<int32_t>{});
        }
        // SetMovingFireballPosition: the current level's tiles take the time
        // stored in the current level's record (ids are unique per level).
        if (name == CurrLevelName() && r.activeFireballTilesData)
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
            // The loop is named by the intro's trailing "intro" alone
            // ("introcavesintro" loops "introcavesloop").
            const std::string intro = "Sounds/Level/" + name;
            const std::optional<std::string> loop = SoundManager::LoopNameOf(intro);
            // Without a loop name this is the intro itself, so the check below then tests the same
            // clip twice.
            const std::string& looped = loop ? *loop : intro;
            // Both clips are checked before either is played, so a missing loop also falls back to
            // the level's own theme.
            if (registry_calls::ClipExists(intro) && registry_calls::ClipExists(looped)) {
                if (loop)
                    PlayMusicTheme(intro, *loop);
                else
                    PlayMusicTheme(intro);
                return;
            }
            Log.Warning("The saved music theme \"{0}\" has no clip \"{1}\"; the level's own theme plays", name,
                        registry_calls::ClipExists(intro) ? looped : intro);
        } else {
            Log.Warning("The saved music theme \"{0}\" is not a plain clip name; the level's own theme plays", name);
        }
    }
    engine::World* world = engine::World::Current();
    LevelScript* script = nullptr;
    if (world) {
        std::vector<LevelScript*> scripts;
        world->FindObjectsOfType<LevelScript>(scripts, true);
        std::string level = CurrLevelName();
        // The script whose scene bears the current level's name is preferred, since other scenes
        // may be loaded too; failing that, the first one found is used.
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
    // Kept after the restore because BuildSaveData starts from this copy, which carries over
    // levels it does not rebuild. A save without a dictionary resets it to none and ends the
    // restore here.
    loadedLevelData = saveData->perLevelSaveDataDictionary;
    if (!loadedLevelData) return;
    const PerLevelSaveDataDictionary& dict = *loadedLevelData;
    // Must come before LoadPseudoDics, which keeps any list already present: ids from the game
    // played before the restore would otherwise survive.
    ClearPseudoSaveDics();
    LoadPseudoDics(dict);
    const std::string level = CurrLevelName();
    auto found = dict.find(level);
    // With no record for the current level, the sets are refilled but objects, player, counters
    // and music stay untouched, and OnLoadGame is not raised.
    if (found == dict.end()) return;
    const PerLevelSaveData& record = found->second;
    // Gives a pointer into the record, or null for none, without copying. The pointers rely on
    // loadedLevelData staying unchanged during the restore.
    auto ids = [](const SaveIdArray& a) { return a ? &*a : nullptr; };
    engine::World* world = engine::World::Current();

    // 1. Torches.
    for (const auto& h : levelEntities.torches)
        if (TorchBehaviour* t = Live(h))
            if (Contains(ids(record.litTorches), UidOf(*t))) t->LoadLightUp();
    // 2-3. Committed doors.
    auto restoreDoors = [&](const std::vector<DoorLockPair>& pairs, const SaveIdArray& beaten) {
        // A door whose id is stored opens even if its switch is gone; the switch is forced open
        // only when it is still live.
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
                    // Committed kills are final, so the object is destroyed as well, unlike the
                    // uncommitted ones below.
                    KillZombie(*z);
                    DestroyObjectOf(z);
                }
        if (record.uncommitedDeadZombieIds) {
            // These zombies are only switched off and their ids go back into the ToCommit set, so
            // a death before the next commit can still bring them back.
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
                        // The position from the level build has to be stored before the next line
                        // overwrites it with the saved one.
                        z->initialPosition = z->transform().position();
                        z->transform().SetPosition({a.position.x, a.position.y, 0.f});
                        z->modifiedInitialPos = true;
                        z->AwakeZombie();
                    }
    }
    // 5. Used autosave points lose their autosave behaviour (the object stays).
    if (world && record.autosavesUsed) {
        std::vector<AutoSaveTriggerScript*> triggers;
        world->FindObjectsOfType<AutoSaveTriggerScript>(triggers, true);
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
                        if (SineBehaviour* sine = tile->GetComponent<SineBehaviour>()) sine->ResumeAt(m.time);
    // 10. The pickup.
    SetLevelPUPState(saveData->powerUpLevel);

    GameManager* gm = GameManager::Existing();
    // 11. The quick-respawn record (its lastDestSpawner is not restored).
    if (gm) {
        // The fields are copied singly to leave lastDestSpawner as it is. BuildSaveData later
        // reads this same record for the position and camera it saves.
        QuickRespawnerData& qr = gm->currQuickRespawnerData;
        qr.currentRespawnPos = record.lastQuickRespawner.currentRespawnPos;
        qr.cameraState = record.lastQuickRespawner.cameraState;
        qr.playerFacingDirection = record.lastQuickRespawner.playerFacingDirection;
        qr.levelName = record.lastQuickRespawner.levelName;
    }
    // 12. Where the player stands.
    engine::Vec3 p{record.lastQuickRespawner.currentRespawnPos.x, record.lastQuickRespawner.currentRespawnPos.y, 0.f};
    // A respawn position of practically (0, 0) counts as unset, and the stored player position is
    // used instead. Both coordinates must be near zero: (0, 3) is kept.
    if (std::fabs(p.x) < 0.00001f && std::fabs(p.y) < 0.00001f) p = {record.playerPosition.x, record.playerPosition.y, 0.f};
    // Done before the camera and the player are placed, so both get the position already moved
    // clear of a door.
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
        // The count is stored as 0: it is what the restored lists hold.
        gm->SetTorchesLitCount(LitTorchTotal());
        gm->playTime = saveData->playTime;
        gm->deathCounter = saveData->deathCount;
    } else {
        // The remaining steps still run: nearby zombies wake, the music starts and OnLoadGame is
        // raised.
        Log.Error("No game state (GameManager missing): the restored player position and counters are not applied");
    }
    // 15. Zombies near the player wake, silently.
    ActivateNearbyZombies(p, nullptr);
    // 16. Music.
    PlayRestoredMusic(*saveData);
    // 17.
    OnLoadGame.Raise();
}
