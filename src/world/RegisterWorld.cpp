// Content registration of the world folder: the registry component, the
// persistent-id component and LevelScript's level-entity lists, whose element
// types this folder knows.
//
// LevelScript's "levelEntities" field is an object with the lists below;
// object references are paths, resolved after the scene is built:
//   "levelEntities": {
//     "lockedDoorList": [{"door": "Layout/Door1", "doorSwitch": "Layout/Switch1"}],
//     "seqDoorList": [...], "timedDoorList": [...],
//     "unlockedDoorList": ["Layout/PlainDoor"], "zombies": [...], "autoFireballs": [...],
//     "torches": [...], "notes": [...], "collectibles": [...], "invisble": [...], "fireballTiles": [...],
//     "pup": "Layout/Pickup",
//     "playerSpawners": [{"PlayerSpawnerID": 1, "CameraStartPos": [0, 0], "playerOffsetX": 0,
//                         "spawner": "Layout/Spawner1"}]   // or "position": [x, y]
//   }

#include "core/frame/LevelScript.hpp"
#include "engine/scene/Reflect.hpp"
#include "objects/C2Object.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Movers.hpp"
#include "objects/Portals.hpp"
#include "objects/Zombies.hpp"
#include "world/InteractionsManager.hpp"

namespace {

using engine::FieldTraits;
using engine::LoadContext;
using engine::Value;

template <class C>
bool ReadHandleList(const Value& v, std::vector<engine::Handle<C>>& out, LoadContext& ctx, std::string& err) {
    return FieldTraits<std::vector<engine::Handle<C>>>::Read(v, out, ctx, err);
}

bool ReadPairs(const Value& v, std::vector<DoorLockPair>& out, LoadContext& ctx, std::string& err) {
    out.clear();
    if (v.IsNull()) return true;
    if (!v.IsArray()) {
        err = std::string("expected an array of { \"door\": path, \"doorSwitch\": path }, got ") + v.TypeName();
        return false;
    }
    out.resize(v.size());  // sized once: the deferred reference reads keep their targets
    for (size_t i = 0; i < v.size(); ++i) {
        const Value& item = v[i];
        if (!item.IsObject()) {
            err = "item " + std::to_string(i) + ": expected { \"door\": path, \"doorSwitch\": path }, got " +
                  item.TypeName();
            return false;
        }
        for (const auto& [key, value] : item.members()) {
            bool ok = true;
            if (key == "door")
                ok = FieldTraits<engine::Handle<DoorLockedBaseBehaviour>>::Read(value, out[i].door, ctx, err);
            else if (key == "doorSwitch")
                ok = FieldTraits<engine::Handle<DoorSwitch>>::Read(value, out[i].doorSwitch, ctx, err);
            else {
                err = "item " + std::to_string(i) + ": unknown member \"" + key + "\"";
                return false;
            }
            if (!ok) {
                err = "item " + std::to_string(i) + "." + key + ": " + err;
                return false;
            }
        }
    }
    return true;
}

bool ReadSpawners(const Value& v, std::vector<PlayerSpawnerData>& out, LoadContext& ctx, std::string& err) {
    out.clear();
    if (v.IsNull()) return true;
    if (!v.IsArray()) {
        err = std::string("expected an array of spawners, got ") + v.TypeName();
        return false;
    }
    out.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const Value& item = v[i];
        std::string at = "item " + std::to_string(i);
        if (!item.IsObject()) {
            err = at + ": expected a spawner object, got " + item.TypeName();
            return false;
        }
        PlayerSpawnerData& s = out[i];
        for (const auto& [key, value] : item.members()) {
            bool ok = true;
            if (key == "PlayerSpawnerID")
                ok = FieldTraits<int32_t>::Read(value, s.PlayerSpawnerID, ctx, err);
            else if (key == "CameraStartPos")
                ok = FieldTraits<engine::Vec2>::Read(value, s.CameraStartPos, ctx, err);
            else if (key == "playerOffsetX")
                ok = FieldTraits<float>::Read(value, s.playerOffsetX, ctx, err);
            else if (key == "position")
                ok = FieldTraits<engine::Vec3>::Read(value, s.position, ctx, err);
            else if (key == "spawner") {
                if (!value.IsString()) {
                    err = at + ".spawner: expected an object path, got " + value.TypeName();
                    return false;
                }
                std::string path = value.AsString();
                std::string where = ctx.Where();
                engine::Vec3* target = &s.position;
                ctx.deferred.push_back([target, path, where, &ctx, at](std::string& e) {
                    engine::GameObject* go = ctx.resolve ? ctx.resolve(path) : nullptr;
                    if (!go) {
                        e = where + at + ".spawner: no object at path \"" + path + "\"";
                        return false;
                    }
                    *target = go->transform().position();
                    return true;
                });
            } else {
                err = at + ": unknown member \"" + key + "\"";
                return false;
            }
            if (!ok) {
                err = at + "." + key + ": " + err;
                return false;
            }
        }
    }
    return true;
}

bool ReadLevelEntities(LevelScript& ls, const Value& v, LoadContext& ctx, std::string& err) {
    LevelEntities& e = ls.levelEntities;
    if (v.IsNull()) return true;
    if (!v.IsObject()) {
        err = std::string("expected an object of level lists, got ") + v.TypeName();
        return false;
    }
    for (const auto& [key, value] : v.members()) {
        bool ok;
        if (key == "lockedDoorList") ok = ReadPairs(value, e.lockedDoorList, ctx, err);
        else if (key == "seqDoorList") ok = ReadPairs(value, e.seqDoorList, ctx, err);
        else if (key == "timedDoorList") ok = ReadPairs(value, e.timedDoorList, ctx, err);
        else if (key == "unlockedDoorList") ok = ReadHandleList(value, e.unlockedDoorList, ctx, err);
        else if (key == "zombies") ok = ReadHandleList(value, e.zombies, ctx, err);
        else if (key == "autoFireballs") ok = ReadHandleList(value, e.autoFireballs, ctx, err);
        else if (key == "torches") ok = ReadHandleList(value, e.torches, ctx, err);
        else if (key == "playerSpawners") ok = ReadSpawners(value, e.playerSpawners, ctx, err);
        else if (key == "pup") ok = FieldTraits<engine::Handle<PupBaseBehaviour>>::Read(value, e.pup, ctx, err);
        else if (key == "notes") ok = ReadHandleList(value, e.notes, ctx, err);
        else if (key == "collectibles") ok = ReadHandleList(value, e.collectibles, ctx, err);
        else if (key == "invisble") ok = ReadHandleList(value, e.invisble, ctx, err);
        else if (key == "fireballTiles") ok = ReadHandleList(value, e.fireballTiles, ctx, err);
        else {
            err = "unknown list \"" + key + "\"";
            return false;
        }
        if (!ok) {
            err = key + ": " + err;
            return false;
        }
    }
    return true;
}

}  // namespace

void InteractionsManager::Register() {
    engine::ComponentRegistry::Get().Register<InteractionsManager>("InteractionsManager");
}

void RegisterWorldComponents() {
    InteractionsManager::Register();
    C2Object::Register();
    // The level objects: made by the level build in code, named for the logs.
    engine::ComponentRegistry& reg = engine::ComponentRegistry::Get();
    reg.Name<DoorBehaviour>("DoorBehaviour");
    reg.Name<DoorLockedBaseBehaviour>("DoorLockedBaseBehaviour");
    reg.Name<DoorLockedBehaviour>("DoorLockedBehaviour");
    reg.Name<DoorSeqBehaviour>("DoorSeqBehaviour");
    reg.Name<DoorTimedBehaviour>("DoorTimedBehaviour");
    reg.Name<HideSprite>("HideSprite");
    reg.Name<DoorSwitch>("DoorSwitch");
    reg.Name<DoorLockedSwitch>("DoorLockedSwitch");
    reg.Name<DoorSeqSwitch>("DoorSeqSwitch");
    reg.Name<DoorTimedSwitch>("DoorTimedSwitch");
    reg.Name<ZombieBehaviour>("ZombieBehaviour");
    reg.Name<AutoFireballBehaviour>("AutoFireballBehaviour");
    reg.Name<TorchBehaviour>("TorchBehaviour");
    reg.Name<PupBaseBehaviour>("PupBaseBehaviour");
    reg.Name<NotesBehaviour>("NotesBehaviour");
    reg.Name<NotesGoldenBehaviour>("NotesGoldenBehaviour");
    reg.Name<CollectibleScript>("CollectibleScript");
    reg.Name<FireballTileId>("FireballTileId");
    reg.Name<SineBehaviour>("SineBehaviour");
    reg.Name<SineTween>("SineTween");
    reg.Name<AutoSaveTriggerScript>("AutoSaveTriggerScript");
    reg.Name<JumpBehaviour>("JumpBehaviour");
    reg.Name<JumpMoveActivator>("JumpMoveActivator");
    reg.Name<AutoFireballPauser>("AutoFireballPauser");
    reg.Name<PortalScript>("PortalScript");
    reg.Name<GloomwarpScript>("GloomwarpScript");
    reg.Name<TractorRayData>("TractorRayData");
    engine::ComponentRegistry::Get()
        .Extend<LevelScript>("LevelScript")
        .Custom("levelEntities", "LevelEntities", ReadLevelEntities);
}
