/*
 * Searches a scene's object trees for components by type and sorts what it finds into the lists of
 * a LevelEntities. All does the search for one type, Fill copies a whole result into a list, and
 * GatherLevelEntities sorts by hand where the concrete class decides the list. Nothing is cleared
 * first, so gathering twice into the same lists would double their entries. LogDoorIdMismatches
 * only reads the door pairs and therefore has to run after the lists are filled.
 */
#include "world/LevelEntitiesGather.hpp"

#include <algorithm>

#include "engine/object/GameObject.hpp"
#include "engine/object/Scene.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Fireballs.hpp"
#include "objects/Zombies.hpp"
#include "world/InteractionsManager.hpp"

namespace {

template <class T>
std::vector<T*> All(const engine::Scene& scene) {
    // One vector is handed to each root in turn, so the results of all trees add up in it.
    std::vector<T*> out;
    for (engine::GameObject* root : scene.rootObjects()) root->GetComponentsInChildren(out, true);
    return out;
}

// U is the element type of the list's handles; it differs from T only when a derived type is to
// fill a list of base handles.
template <class T, class U = T>
void Fill(const engine::Scene& scene, std::vector<engine::Handle<U>>& list) {
    for (T* c : All<T>(scene)) list.emplace_back(c);
}

}  // namespace

bool HasNoObjectLists(const LevelEntities& e) {
    // A single entry in any list, or a set pup, is enough to make this false.
    return e.lockedDoorList.empty() && e.seqDoorList.empty() && e.timedDoorList.empty() && e.unlockedDoorList.empty() &&
           e.zombies.empty() && e.autoFireballs.empty() && e.torches.empty() && !e.pup && e.notes.empty() &&
           e.collectibles.empty() && e.invisble.empty() && e.fireballTiles.empty();
}

void GatherLevelEntities(const engine::Scene& scene, LevelEntities& e) {
    for (DoorSwitch* sw : All<DoorSwitch>(scene)) {
        // The sequential and timed kinds are tested first; every other switch, a plain DoorSwitch
        // included, falls through to the locked list.
        std::vector<DoorLockPair>& list = dynamic_cast<DoorSeqSwitch*>(sw)     ? e.seqDoorList
                                          : dynamic_cast<DoorTimedSwitch*>(sw) ? e.timedDoorList
                                                                               : e.lockedDoorList;
        // Empty handles are skipped: three entries with one empty give two pairs. A switch without
        // doors gives no pair at all, so LogDoorIdMismatches never sees it.
        for (const auto& door : sw->doorsToOpen)
            if (door) list.push_back({door, sw});
    }
    // Locked kinds enter the lists through their switches only; one that no switch names ends up
    // in no list.
    for (DoorBehaviour* d : All<DoorBehaviour>(scene))
        if (!dynamic_cast<DoorLockedBaseBehaviour*>(d)) e.unlockedDoorList.emplace_back(d);
    Fill<ZombieBehaviour>(scene, e.zombies);
    Fill<AutoFireballBehaviour>(scene, e.autoFireballs);
    Fill<TorchBehaviour>(scene, e.torches);
    for (NotesBehaviour* n : All<NotesBehaviour>(scene))
        if (!dynamic_cast<NotesGoldenBehaviour*>(n)) e.notes.emplace_back(n);
    Fill<CollectibleScript>(scene, e.collectibles);
    Fill<HideSprite>(scene, e.invisble);
    Fill<FireballTileId>(scene, e.fireballTiles);
    if (auto pups = All<PupBaseBehaviour>(scene); !pups.empty()) e.pup = pups.front();
}

void LogDoorIdMismatches(const LevelEntities& e, const char* levelName) {
    // A switch may open doors of other ids (each is saved under its own); a
    // switch none of whose doors carries its id is the authoring slip.
    for (const auto* list : {&e.lockedDoorList, &e.seqDoorList, &e.timedDoorList})
        for (const DoorLockPair& pair : *list) {
            const DoorSwitch* sw = pair.doorSwitch.Get();
            // The search returns the first pair holding this switch, and comparing addresses lets
            // only that pair go on. It cannot run off the end, because the current pair itself
            // matches.
            if (!sw || &pair != &*std::find_if(list->begin(), list->end(),
                                               [sw](const DoorLockPair& p) { return p.doorSwitch.Get() == sw; }))
                continue;  // each switch once
            bool matched = false, any = false;
            for (const DoorLockPair& p : *list)
                if (p.doorSwitch.Get() == sw)
                    if (const DoorLockedBaseBehaviour* door = p.door.Get()) {
                        // Stays false when every door handle is empty; there is then no id to
                        // compare and no warning.
                        any = true;
                        // One match settles it: switch 4 with doors 7 and 4 passes, with doors 7
                        // and 9 it is logged.
                        matched = matched || door->doorId == sw->doorId;
                    }
            if (any && !matched)
                InteractionsManager::Log.Warning(
                    "Level \"{0}\": switch \"{1}\" has door id {2} but none of its doors has that id; each door "
                    "is saved under its own id",
                    levelName, sw->gameObject()->Path(), sw->doorId);
        }
}
