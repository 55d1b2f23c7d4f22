#pragma once
// Tiled maps as plain data: what a level designer saved from Tiled (1.8 and
// later, default settings), read into value types that know nothing of scenes
// or physics. The scene builder turns this into objects and colliders.
//
// Read: orthogonal finite maps (.tmj); tile layer data as CSV arrays or Base64
// (uncompressed, zlib, gzip, zstd); tilesets embedded, or external as .tsj
// (JSON) or .tsx (XML); object templates (.tx XML, .tj JSON) resolved into the
// objects that use them; group layers flattened (their offsets added, their
// visibility and opacity multiplied into their children). Infinite maps and
// other orientations are refused with an error.
//
// Coordinates stay in Tiled's pixels, y pointing down, origin at the map's
// top-left corner; `pixelsPerUnit` (map property, default 100) is carried for
// the builder that converts to world units.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/Result.hpp"

namespace engine::tiled {

// ---- Custom properties --------------------------------------------------------

enum class PropertyType { String, Int, Float, Bool, Color, File, Object, Class };

const char* PropertyTypeName(PropertyType t);

/// One custom property. Only the value fields that belong to `type` are set:
/// String/Color/File use `stringValue` (Color as Tiled writes it, "#AARRGGBB"),
/// Int and Object use `intValue` (Object: the referenced object's id, 0 for
/// none), Float uses `floatValue`, Bool `boolValue`, Class `members`.
struct Property {
    std::string name;
    PropertyType type = PropertyType::String;
    std::string propertyType;  ///< custom type name (class/enum properties), may be empty
    std::string stringValue;
    int64_t intValue = 0;
    double floatValue = 0.0;
    bool boolValue = false;
    std::vector<Property> members;
};

/// Properties in file order. Lookup by name is linear: property lists are short.
struct Properties {
    std::vector<Property> items;

    const Property* Find(const std::string& name) const;
    bool Has(const std::string& name) const { return Find(name) != nullptr; }
    /// The value of a string-like property (String, File, Color), or `fallback`.
    std::string GetString(const std::string& name, const std::string& fallback = {}) const;
    /// Bool properties; also an Int property (non-zero is true).
    bool GetBool(const std::string& name, bool fallback = false) const;
    /// Float or Int properties.
    double GetFloat(const std::string& name, double fallback = 0.0) const;
    int64_t GetInt(const std::string& name, int64_t fallback = 0) const;
    /// Sets or replaces by name (used when a template's properties are merged).
    void Set(const Property& p);
    bool empty() const { return items.empty(); }
    size_t size() const { return items.size(); }
};

// ---- Tile ids -------------------------------------------------------------------

/// Tiled stores flips in the top bits of a global tile id.
constexpr uint32_t kFlipHorizontal = 0x80000000u;
constexpr uint32_t kFlipVertical = 0x40000000u;
constexpr uint32_t kFlipDiagonal = 0x20000000u;  ///< swap x and y (with the others: 90° rotations)
constexpr uint32_t kRotateHex120 = 0x10000000u;  ///< hexagonal maps only; ignored here
constexpr uint32_t kFlipMask = kFlipHorizontal | kFlipVertical | kFlipDiagonal | kRotateHex120;

struct TileRef {
    uint32_t gid = 0;  ///< global id without flip bits; 0 is an empty cell
    bool flipH = false;
    bool flipV = false;
    bool flipD = false;

    static constexpr TileRef Decode(uint32_t raw) {
        return {raw & ~kFlipMask, (raw & kFlipHorizontal) != 0, (raw & kFlipVertical) != 0,
                (raw & kFlipDiagonal) != 0};
    }
    constexpr bool empty() const { return gid == 0; }
};

struct PixelPoint {
    float x = 0.f;
    float y = 0.f;
    bool operator==(const PixelPoint&) const = default;
};

// ---- Objects ------------------------------------------------------------------------

enum class ObjectShape { Rectangle, Ellipse, Point, Polygon, Polyline, Tile, Text };

const char* ObjectShapeName(ObjectShape s);

/// One object of an object layer (or of a tile's collision group). Position is
/// the object's origin in pixels: the top-left corner for rectangles and
/// ellipses, the bottom-left for tile objects, the first reference point of
/// polygons (whose `points` are relative to it).
struct MapObject {
    int id = 0;
    std::string name;
    std::string className;  ///< "type" (Tiled 1.8, 1.10+) or "class" (Tiled 1.9)
    ObjectShape shape = ObjectShape::Rectangle;
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;
    float rotation = 0.f;  ///< degrees, clockwise
    bool visible = true;
    uint32_t gid = 0;  ///< tile objects: global id with flip bits (in the map's gids)
    std::vector<PixelPoint> points;
    Properties properties;
    std::string templatePath;  ///< resolved template file, empty if none
    std::string text;          ///< text objects
};

// ---- Tilesets ----------------------------------------------------------------------

struct TileInfo {
    int id = 0;  ///< local id within the tileset
    std::string className;
    Properties properties;
    /// The tile's collision shapes from Tiled's collision editor, in the tile's
    /// own pixels (origin at its top-left, y down).
    std::vector<MapObject> collision;
};

struct Tileset {
    std::string name;
    std::string source;  ///< resolved path of an external tileset, empty if embedded
    uint32_t firstGid = 1;
    int tileWidth = 0;
    int tileHeight = 0;
    int tileCount = 0;
    int columns = 0;
    std::string image;
    Properties properties;
    std::vector<TileInfo> tiles;  ///< only tiles with data, sorted by id

    const TileInfo* FindTile(int localId) const;
    bool ContainsGid(uint32_t gid) const {
        return gid >= firstGid && gid < firstGid + static_cast<uint32_t>(tileCount);
    }
};

// ---- Layers ------------------------------------------------------------------------

/// Fields every layer has. Group layers are not kept: their children are
/// listed in place with the group's offset added, `visible` and `opacity`
/// multiplied through and `path` naming the groups ("Group/Layer").
struct LayerCommon {
    int id = 0;
    std::string name;
    std::string path;
    std::string className;
    bool visible = true;
    float opacity = 1.f;
    float offsetX = 0.f;  ///< pixels, including the offsets of enclosing groups
    float offsetY = 0.f;
    /// Tiled's parallax factors, multiplied through enclosing groups: 1 moves
    /// with the map, 0.5 scrolls at half the speed (a far backdrop).
    float parallaxX = 1.f;
    float parallaxY = 1.f;
    Properties properties;
    int order = 0;  ///< position among all flattened layers, bottom first
};

struct TileLayer : LayerCommon {
    int width = 0;
    int height = 0;
    /// width × height raw global ids with flip bits, row by row from the top.
    std::vector<uint32_t> data;

    TileRef At(int x, int y) const { return TileRef::Decode(data[static_cast<size_t>(y) * width + x]); }
};

struct ObjectLayer : LayerCommon {
    std::vector<MapObject> objects;
};

// ---- The map --------------------------------------------------------------------------

struct TiledMap {
    std::string path;  ///< the file it was read from (or the name given for a text)
    std::string tiledVersion;
    int width = 0;  ///< in tiles
    int height = 0;
    int tileWidth = 0;  ///< pixels
    int tileHeight = 0;
    float pixelsPerUnit = 100.f;  ///< map property "pixelsPerUnit"
    /// Where a parallax layer lies as authored: when the view's centre is
    /// here (pixels from the map's top-left corner), every layer is unshifted.
    float parallaxOriginX = 0.f;
    float parallaxOriginY = 0.f;
    Properties properties;
    std::vector<Tileset> tilesets;  ///< by ascending firstGid
    std::vector<TileLayer> tileLayers;
    std::vector<ObjectLayer> objectLayers;

    /// The tileset a (flip-free) gid belongs to, or nullptr.
    const Tileset* TilesetFor(uint32_t gid) const;
    /// The authored data of a gid's tile, or nullptr when it has none.
    const TileInfo* TileFor(uint32_t gid) const;
    int ObjectCount() const;
};

// ---- Loading ------------------------------------------------------------------------

struct LoadOptions {
    /// When set, every file the map refers to (tilesets, templates) must lie
    /// inside this folder; a reference that leaves it is refused.
    std::filesystem::path contentRoot;
    /// Maps larger than this many cells are refused (a broken file must not
    /// make us allocate gigabytes).
    int64_t maxCells = 1 << 24;
};

/// Reads a .tmj file and everything it refers to: a whole map, never a
/// half-loaded one, or the error ("file: layer "X"" and what is wrong).
Result<TiledMap> LoadMap(const std::filesystem::path& file, const LoadOptions& options = {});
/// Reads map JSON given as text; external files are looked up beside `virtualPath`.
Result<TiledMap> LoadMapFromText(const std::string& json, const std::filesystem::path& virtualPath,
                                 const LoadOptions& options = {});

}  // namespace engine::tiled
