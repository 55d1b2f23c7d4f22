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
    static Result<PrefabAsset> Load(const std::string& name);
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
Result<BuildResult> BuildObjects(const Value& defs, Scene* scene, Transform* parent, const std::string& file);

/// Applies field overrides { "Component": { "field": value } } (or
/// "Component.field": value) to an object tree's components.
Result<void> ApplyOverrides(GameObject* root, const Value& overrides, LoadContext& ctx);

/// Sets authored fields of one component from a definition object (every
/// member but "type"). Used by the loaders and by Tiled object properties.
/// Errors are placed at file, object and field.
Result<void> SetFields(Component& c, const ComponentType& type, const Value& fields, LoadContext& ctx,
                       bool ignoreUnknown = false);

/// Instantiates a prefab. Awake (and OnEnable) of its active objects run
/// before this returns. A failure is logged and answered with the error.
Result<GameObject*> TryInstantiate(const PrefabAsset& prefab, Transform* parent = nullptr,
                                   std::optional<Vec3> position = {}, const Value* overrides = nullptr);
Result<GameObject*> TryInstantiate(const std::string& prefabName, Transform* parent = nullptr,
                                   std::optional<Vec3> position = {}, const Value* overrides = nullptr);
/// The same for callers that only need the object: nullptr on failure
/// (which is logged).
GameObject* Instantiate(const PrefabAsset& prefab, Transform* parent = nullptr, std::optional<Vec3> position = {},
                        const Value* overrides = nullptr);
GameObject* Instantiate(const std::string& prefabName, Transform* parent = nullptr, std::optional<Vec3> position = {},
                        const Value* overrides = nullptr);

/// Discards objects of a failed build (no handler runs).
void DiscardBuilt(const BuildResult& r);

}  // namespace engine
