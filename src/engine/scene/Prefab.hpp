#pragma once
// Building objects from content: scene files and prefabs.
//
// Object definition (JSON):
//   { "name": "Door", "tag": "DoorUnlocked", "layer": "Solid" | 8, "active": true,
//     "position": [x, y, z], "rotation": degrees, "scale": [x, y, z],
//     "components": [ { "type": "DoorBehaviour", "doorId": 3, ... } ],
//     "children": [ ... ],
//     "prefab": "prefabs/Zombie",                   // optional: instance of a prefab
//     "overrides": { "ZombieBehaviour": { "enemyId": 7 } } }   // its field overrides
// Scene file: { "objects": [ ... ] }. Prefab file: one object definition.
//
// Any error (unknown component, unknown field, wrong type, missing
// reference) names file, object path and field; the build then creates
// nothing (objects built so far are discarded without running a handler).

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Reflect.hpp"

namespace engine {

class Scene;

struct Prefabs {
    /// Loads (and caches) "<name>.json" from the content root, or a prefab
    /// registered from code under that name.
    static PrefabAsset Load(const std::string& name, std::string* error = nullptr);
    /// Registers a definition from code (tests, generated content).
    static void Register(const std::string& name, Value def);
    static void ClearCache();
};

/// The result of a build: every created object, parents before children.
struct BuildResult {
    std::vector<GameObject*> objects;
    std::vector<GameObject*> roots;
};

/// Builds the objects of `defs` (an array of object definitions) into
/// `scene` under `parent`, in building state (no handler has run). On error
/// nothing is left behind. `file` names the content for messages.
bool BuildObjects(const Value& defs, Scene* scene, Transform* parent, const std::string& file, BuildResult& out,
                  std::string& error);

/// Applies field overrides { "Component": { "field": value } } (or
/// "Component.field": value) to an object tree's components.
bool ApplyOverrides(GameObject* root, const Value& overrides, LoadContext& ctx, std::string& error);

/// Sets authored fields of one component from a definition object (every
/// member but "type"). Used by the loaders and by Tiled object properties.
bool SetFields(Component& c, const ComponentType& type, const Value& fields, LoadContext& ctx, std::string& error,
               bool ignoreUnknown = false);

/// Instantiates a prefab. Awake (and OnEnable) of its active objects run
/// before this returns. Returns nullptr (and logs/sets `error`) on failure.
GameObject* Instantiate(const PrefabAsset& prefab, Transform* parent = nullptr, std::optional<Vec3> position = {},
                        const Value* overrides = nullptr, std::string* error = nullptr);
GameObject* Instantiate(const std::string& prefabName, Transform* parent = nullptr, std::optional<Vec3> position = {},
                        const Value* overrides = nullptr, std::string* error = nullptr);

/// Discards objects of a failed build (no handler runs).
void DiscardBuilt(const BuildResult& r);

}  // namespace engine
