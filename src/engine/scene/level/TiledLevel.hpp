#pragma once
// Tiled maps as level scenes.
//
// A map becomes two root objects of the scene:
//   "Tiles":  one child per tile layer that has a "physicsLayer" property,
//             named after the layer (groups are flattened away), tagged with its "tag" property,
//             on that physics layer, carrying a TilemapCollider2D whose grid
//             holds the layer's cells (full squares; slopes: tiles with the
//             bool property "slope" (or class "Slope") and a collision
//             polygon; tiles with "collider" = "none" are left empty).
//             Breakable tiles (bool property "breakable") are their own
//             child objects of the layer's object, each with a BreakableTile
//             component (uid, cell) and a TileCellCollider2D that makes its
//             cell a destroyable cell of the layer's grid (no Box2D body),
//             tagged with the tile's "tag" property or "SolidTileBreakable".
//   "Layout": every map object as a direct child, at its place in world
//             units. A factory registered for the object's class builds it;
//             otherwise a plain object with the object's name, tag (property
//             "tag", else "Untagged"), layer (property "layer") and a TiledObjectData component that
//             keeps class, shape, size and properties, with its object
//             references resolved to the placed objects. Property "collider"
//             ("trigger" or "solid") adds a collider of the object's shape.
//             A rotated object is turned about its Tiled origin (top-left of
//             a rectangle, bottom-left of a tile object, a polygon's first
//             point) and stands where Tiled draws it; a plain tile object
//             draws its tile (the "sprite" property) on a child "Sprite".
// Tile layers without "physicsLayer" are decoration and make no object.
//
// World units: pixels / the map's pixelsPerUnit; y points up; the map's
// bottom-left corner is the origin.

#include <functional>
#include <map>
#include <string>

#include "engine/object/GameObject.hpp"
#include "engine/physics/ShapeMath.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/tiled/TiledMap.hpp"

namespace engine {
class SceneManager;
}

namespace engine::tiled {

/// The authored data of a map object, kept on the object built for it.
class TiledObjectData : public Component {
public:
    int id = 0;
    std::string className;
    ObjectShape shape = ObjectShape::Rectangle;
    Vec2 size;  ///< world units
    std::vector<Vec2> points;  ///< polygon/polyline points relative to the object, world units
    Properties properties;
    /// Object-reference properties, resolved: property name → placed object.
    std::map<std::string, Handle<GameObject>> references;

    GameObject* Reference(const std::string& property) const;
};

/// A breakable tile: its cell of the layer's grid is kept by its own object.
class BreakableTile : public Component {
public:
    /// Unique per level: (tile layer id << 20) + row × map width + column
    /// + 1, stable while the map's size and layer ids stay.
    int uid = 0;
    int cellX = 0;  ///< grid column (0 left)
    int cellY = 0;  ///< grid row (0 bottom)
    uint32_t gid = 0;
};

/// What a factory gets for one map object.
struct PlacedObject {
    const TiledMap* map = nullptr;
    const MapObject* object = nullptr;
    const ObjectLayer* layer = nullptr;
    Vec2 position;  ///< world position of the object's centre (rectangles, tiles) or origin, rotation applied
    /// Degrees anticlockwise (y up): Tiled's clockwise `rotation` negated;
    /// the level turns the built object by it after the factory ran.
    float rotation = 0.f;
    Vec2 size;      ///< world units
    Scene* scene = nullptr;
    Transform* layout = nullptr;  ///< parent for the object
};

/// Builds the object for one map object in building state (World::CreateObject
/// with building = true) and returns it; the level parents it under `layout`
/// (if the factory did not) and activates it with the rest of the level.
/// Answers an error on failure (the level puts file, layer and object in front).
using ObjectFactory = std::function<Result<GameObject*>(const PlacedObject&)>;

struct LevelBuildOptions {
    /// How a physics layer name becomes a layer index (-1: unknown, an error).
    std::function<int(const std::string&)> layerByName;
    /// Unknown physics layer names take a free slot of the layer table
    /// instead of failing (the map checker without a layer table).
    bool addUnknownLayers = false;
};

class TiledObjectFactories {
public:
    static void Register(const std::string& className, ObjectFactory f);
    static void Unregister(const std::string& className);
    static const ObjectFactory* Find(const std::string& className);
};

/// Builds `map` into `scene` (objects in building state, appended to `out`
/// parents first). On failure the error names the file, the layer or
/// object, and the fault; the caller discards `out`.
Result<void> BuildLevel(const TiledMap& map, Scene& scene, BuildResult& out, const LevelBuildOptions& options = {});

/// Loads a map resource and builds it (the scene manager's file loader).
Result<void> LoadLevelResource(const std::string& resource, Scene& scene, BuildResult& out);

/// Registers "levels/<name>.tmj" with the scene manager.
void RegisterTiledLevels(SceneManager& sm);

/// Converts a tile's collision polygon into the cell frame used by the grid
/// (world units relative to the cell's centre, y up), honouring the cell's
/// flip flags. False when it is not a convex polygon of 3..8 points.
bool SlopeShape(const MapObject& collision, TileRef ref, float tileW, float tileH, float ppu, ConvexPolygon& out);

}  // namespace engine::tiled
