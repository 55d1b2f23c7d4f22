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

using engine::Error;
using engine::FieldTraits;
using engine::LoadContext;
using engine::Result;
using engine::Value;

// Deduces the component type from the list, so ReadLevelEntities can make the same call for lists
// of different element types.
template <class C>
Result<void> ReadHandleList(const Value& v, std::vector<engine::Handle<C>>& out, LoadContext& ctx) {
    return FieldTraits<std::vector<engine::Handle<C>>>::Read(v, out, ctx);
}

// Null gives an empty list. A member left out of an item leaves that handle as resize made it,
// while an unknown member stops the read with an error.
Result<void> ReadPairs(const Value& v, std::vector<DoorLockPair>& out, LoadContext& ctx) {
    out.clear();
    if (v.IsNull()) return {};
    if (!v.IsArray())
        return Error{"", std::string("expected an array of { \"door\": path, \"doorSwitch\": path }, got ") + v.TypeName()};
    out.resize(v.size());  // sized once: the deferred reference reads keep their targets
    for (size_t i = 0; i < v.size(); ++i) {
        const Value& item = v[i];
        // Counts from zero: a bad door in the second pair is reported at "item 1.door", and
        // ReadLevelEntities puts the list's name around that.
        const std::string at = "item " + std::to_string(i);
        if (!item.IsObject())
            return Error{at, std::string("expected { \"door\": path, \"doorSwitch\": path }, got ") + item.TypeName()};
        for (const auto& [key, value] : item.members()) {
            Result<void> r;
            if (key == "door")
                r = FieldTraits<engine::Handle<DoorLockedBaseBehaviour>>::Read(value, out[i].door, ctx);
            else if (key == "doorSwitch")
                r = FieldTraits<engine::Handle<DoorSwitch>>::Read(value, out[i].doorSwitch, ctx);
            else
                return Error{at, "unknown member \"" + key + "\""};
            if (!r) return std::move(r).error().Within(at + "." + key);
        }
    }
    return {};
}

// Reads the spawners in two stages: plain members are written at once, while "spawner" is a path
// whose object may not exist yet and is looked up later. If an item gives both "position" and
// "spawner", the later lookup overwrites the position, whatever their order in the item.
Result<void> ReadSpawners(const Value& v, std::vector<PlayerSpawnerData>& out, LoadContext& ctx) {
    out.clear();
    if (v.IsNull()) return {};
    if (!v.IsArray()) return Error{"", std::string("expected an array of spawners, got ") + v.TypeName()};
    // Sized before the loop because the deferred lookups below keep pointers into these elements;
    // growing the vector afterwards would move the elements and leave those pointers dangling.
    out.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i) {
        const Value& item = v[i];
        const std::string at = "item " + std::to_string(i);
        if (!item.IsObject()) return Error{at, std::string("expected a spawner object, got ") + item.TypeName()};
        PlayerSpawnerData& s = out[i];
        for (const auto& [key, value] : item.members()) {
            Result<void> r;
            if (key == "PlayerSpawnerID")
                r = FieldTraits<int32_t>::Read(value, s.PlayerSpawnerID, ctx);
            else if (key == "CameraStartPos")
                r = FieldTraits<engine::Vec2>::Read(value, s.CameraStartPos, ctx);
            else if (key == "playerOffsetX")
                r = FieldTraits<float>::Read(value, s.playerOffsetX, ctx);
            else if (key == "position")
                r = FieldTraits<engine::Vec3>::Read(value, s.position, ctx);
            else if (key == "spawner") {
                // The type is checked now, while the item is being read; only the lookup of the
                // path has to wait.
                if (!value.IsString())
                    return Error{at + ".spawner", std::string("expected an object path, got ") + value.TypeName()};
                // The spawner object's position, once every object exists.
                std::string path = value.AsString();
                // Copied now for the error text, since the lambda runs after the reading has moved
                // on from this field.
                std::string where = ctx.Place();
                // Points into the output vector, so the list must be neither resized nor destroyed
                // before the deferred reads have run.
                engine::Vec3* target = &s.position;
                // The strings and the pointer are captured by value because the locals are gone
                // when this runs. The context is captured by reference and must outlive its own
                // deferred list.
                ctx.deferred.push_back([target, path, where, &ctx, at]() -> Result<void> {
                    // A context without a resolver ends in the same "no object" error as a path
                    // that leads nowhere.
                    engine::GameObject* go = ctx.resolve ? ctx.resolve(path) : nullptr;
                    if (!go) return Error{where, at + ".spawner: no object at path \"" + path + "\""};
                    *target = go->transform().position();
                    return {};
                });
            } else {
                return Error{at, "unknown member \"" + key + "\""};
            }
            // For "spawner" r is still the untouched success here; a failed lookup comes out of
            // the deferred call instead.
            if (!r) return std::move(r).error().Within(at + "." + key);
        }
    }
    return {};
}

// Reads the lists by key into the script's existing LevelEntities. A null value, or a key that is
// absent, leaves what is there untouched, whereas null for a list of pairs or spawners empties
// that list. The first error ends the read, and lists read before it keep their new contents.
Result<void> ReadLevelEntities(LevelScript& ls, const Value& v, LoadContext& ctx) {
    LevelEntities& e = ls.levelEntities;
    if (v.IsNull()) return {};
    if (!v.IsObject()) return Error{"", std::string("expected an object of level lists, got ") + v.TypeName()};
    for (const auto& [key, value] : v.members()) {
        Result<void> r;
        // Each key must be spelled exactly as here, "invisble" included. An unknown key is an
        // error, so a mistyped list name shows up at load instead of as a level with objects
        // silently left out.
        if (key == "lockedDoorList") r = ReadPairs(value, e.lockedDoorList, ctx);
        else if (key == "seqDoorList") r = ReadPairs(value, e.seqDoorList, ctx);
        else if (key == "timedDoorList") r = ReadPairs(value, e.timedDoorList, ctx);
        else if (key == "unlockedDoorList") r = ReadHandleList(value, e.unlockedDoorList, ctx);
        else if (key == "zombies") r = ReadHandleList(value, e.zombies, ctx);
        else if (key == "autoFireballs") r = ReadHandleList(value, e.autoFireballs, ctx);
        else if (key == "torches") r = ReadHandleList(value, e.torches, ctx);
        else if (key == "playerSpawners") r = ReadSpawners(value, e.playerSpawners, ctx);
        else if (key == "pup") r = FieldTraits<engine::Handle<PupBaseBehaviour>>::Read(value, e.pup, ctx);
        else if (key == "notes") r = ReadHandleList(value, e.notes, ctx);
        else if (key == "collectibles") r = ReadHandleList(value, e.collectibles, ctx);
        else if (key == "invisble") r = ReadHandleList(value, e.invisble, ctx);
        else if (key == "fireballTiles") r = ReadHandleList(value, e.fireballTiles, ctx);
        else return Error{"", "unknown list \"" + key + "\""};
        // Adds the list's name to the place, so that a bad pair reads as list, item and member.
        if (!r) return std::move(r).error().Within(key);
    }
    return {};
}

}  // namespace

void InteractionsManager::Register() {
    engine::ComponentRegistry::Get().Register<InteractionsManager>("InteractionsManager");
}

// The registry and the persistent id register through their own static functions; the level
// objects after them are only given names.
void RegisterWorldComponents() {
    InteractionsManager::Register();
    C2Object::Register();
    // The level objects: made by the level build in code, named for the logs.
    engine::ComponentRegistry& reg = engine::ComponentRegistry::Get();
    // Base and derived classes are each named separately. For the types declared in
    // LevelObjects.hpp the string equals what TypeName() returns, so a renamed class needs both
    // changed together.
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
    // Adds the field to LevelScript's entry from here and gives the whole value to
    // ReadLevelEntities, because one object holding lists of several element types needs its own
    // reader.
    engine::ComponentRegistry::Get()
        .Extend<LevelScript>("LevelScript")
        .Custom("levelEntities", "LevelEntities", ReadLevelEntities);
}
