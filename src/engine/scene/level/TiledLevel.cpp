/*
 * Builds the scene objects of a parsed Tiled map. Builder first makes one object per collision
 * tile layer, and one per decoration layer that can be drawn, then places the map objects under
 * "Layout" through a registered factory, a prefab or component named by the class, or a plain
 * object. References between objects are queued during placing and resolved at the end, when their
 * targets exist. A failure is noted once in the Builder and stops the build, leaving the objects
 * made so far in the BuildResult for the caller to discard. LoadLevelResource runs the same build
 * from a resource name, and RegisterTiledLevels connects that to the scene manager.
 */
#include "engine/scene/level/TiledLevel.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <unordered_map>

#include "engine/log/Log.hpp"
#include "engine/object/Layers.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/TilemapRenderer.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/scene/SceneManager.hpp"

namespace engine::tiled {

// The entries are filled by ResolveReferences at the end of the build, so a factory or component
// asking earlier gets nullptr. An empty reference has no entry and also gives nullptr.
GameObject* TiledObjectData::Reference(const std::string& property) const {
    auto it = references.find(property);
    return it == references.end() ? nullptr : it->second.Get();
}

namespace {
// Built on first use, so a factory can be registered from a static initialiser in another source
// file.
std::map<std::string, ObjectFactory>& Factories() {
    static std::map<std::string, ObjectFactory> f;
    return f;
}
}  // namespace

// A second registration for the same class replaces the first.
void TiledObjectFactories::Register(const std::string& c, ObjectFactory f) { Factories()[c] = std::move(f); }
void TiledObjectFactories::Unregister(const std::string& c) { Factories().erase(c); }
// The pointer leads into the map. Adding other classes leaves it valid, but unregistering this
// class does not.
const ObjectFactory* TiledObjectFactories::Find(const std::string& c) {
    auto it = Factories().find(c);
    return it == Factories().end() ? nullptr : &it->second;
}

// Converts a tile's collision polygon from tile pixels to world units around the tile's centre,
// with the cell's flips applied. In a 16x16 tile at 16 pixels per unit, the corner (16, 0) becomes
// (8, -8) when centred, (-8, -8) with a horizontal flip, and (-0.5, 0.5) in the y-up world.
bool SlopeShape(const MapObject& col, TileRef ref, float tileW, float tileH, float ppu, ConvexPolygon& out) {
    // The upper limit of 8 matches the size of `pts` below.
    if (col.shape != ObjectShape::Polygon || col.points.size() < 3 || col.points.size() > 8) return false;
    Vec2 pts[8];
    int n = static_cast<int>(col.points.size());
    for (int i = 0; i < n; ++i) {
        // Tile pixels, centred, y down.
        float x = col.x + col.points[i].x - tileW * 0.5f;
        float y = col.y + col.points[i].y - tileH * 0.5f;
        // Tiled applies the diagonal flip (x/y swap) first, then the others.
        if (ref.flipD) std::swap(x, y);
        if (ref.flipH) x = -x;
        if (ref.flipV) y = -y;
        pts[i] = {x / ppu, -y / ppu};
    }
    return ConvexPolygon::FromPoints(pts, n, out);
}

namespace {

// Does one build and is then finished. It keeps references to the map, scene, result and options,
// so these must outlive it. Methods answer false or nullptr on failure, and must have called Fail
// first, since Build reads the error from _failure without checking that it is set.
class Builder {
public:
    Builder(const TiledMap& m, Scene& s, BuildResult& out, const LevelBuildOptions& o)
        : _map(m), _scene(s), _out(out), _opt(o), _ppu(m.pixelsPerUnit) {}

    Result<void> Build() {
        if (!BuildAll()) return std::move(*_failure);
        return {};
    }

private:
    // The order matters. Tile layers come first and in map order, which CheckMapMain relies on to
    // pair grids with layers. References come last because an object may refer to one in a later
    // layer.
    bool BuildAll() {
        GameObject* tiles = Create("Tiles", nullptr);
        for (const TileLayer& l : _map.tileLayers)
            if (!BuildTileLayer(l, tiles)) return false;
        // Must exist before the first PlaceObject, which hands its transform to factories and
        // parents objects to it.
        _layout = Create("Layout", nullptr);
        for (const ObjectLayer& l : _map.objectLayers)
            for (const MapObject& o : l.objects)
                if (!PlaceObject(l, o)) return false;
        return ResolveReferences();
    }

    /// Notes the build's error (at `where` in the map) and answers false.
    bool Fail(const std::string& where, Error e) {
        // The place in the map is added first and the map's path around it.
        _failure = std::move(e.Within(where).Within(_map.path));
        return false;
    }
    bool Fail(const std::string& where, const std::string& what) { return Fail(where, Error{"", what}); }

    // Each object made here is listed in `objects`, but only one without a parent goes into
    // `roots`. Discarding the roots is how a caller removes a build, so an object left without a
    // parent must be listed there.
    GameObject* Create(const std::string& name, GameObject* parent) {
        GameObject* go = World::Get().CreateObject(name, &_scene, true);
        if (parent) go->transform().SetParent(&parent->transform(), false);
        else _out.roots.push_back(go);
        _out.objects.push_back(go);
        return go;
    }

    /// Objects a factory made join the build (parents first).
    void AddTree(GameObject* go) {
        // A factory makes its objects without going through Create, so they are not in the list
        // yet. They need no entry in `roots`, because PlaceObject puts them under Layout.
        _out.objects.push_back(go);
        for (Transform* ch : go->transform().children()) AddTree(ch->gameObject());
    }

    // Finds the index for a layer name, through the caller's layerByName when given, else the
    // global table. An unknown name fails the build unless addUnknownLayers is set.
    bool LayerIndex(const std::string& name, const std::string& where, int& out) {
        out = _opt.layerByName ? _opt.layerByName(name) : Layers::NameToLayer(name);
        if (out >= 0) return true;
        if (_opt.addUnknownLayers) {
            // Takes the first unnamed slot from 8 up; slots 0 to 7 are not given out. When none is
            // free the name is refused as unknown.
            for (int i = 8; i < Layers::kCount; ++i)
                if (Layers::LayerToName(i).empty()) {
                    // This changes the global table for the whole process, so a caller that wants
                    // it unchanged must restore it, as CheckMapMain does.
                    Layers::SetName(i, name);
                    out = i;
                    return true;
                }
        }
        return Fail(where, "unknown physics layer \"" + name + "\"");
    }

    /// The art sprite a tile draws with: its "sprite" property, else its
    /// tileset's, else one by kind (breakable, slope, one-way, solid).
    std::string TileSprite(const TileInfo* info, const Tileset* ts, const TileLayer& l) const {
        if (info && info->properties.Has("sprite")) return info->properties.GetString("sprite");
        if (ts && ts->properties.Has("sprite")) return ts->properties.GetString("sprite");
        if (info && info->properties.GetBool("breakable")) return "tile_breakable";
        if (info && (info->properties.GetBool("slope") || info->className == "Slope")) return "tile_slope_up";
        // The tag is the layer's, not the tile's, so one-way tiles share a sprite across the layer
        // unless the tile or tileset says otherwise.
        const std::string tag = l.properties.GetString("tag");
        if (tag == "1wayTile" || tag == "1wayTileMoving") return "tile_oneway";
        return l.properties.Has("physicsLayer") ? "tile_solid" : "tile_wall";
    }

    /// The sprite of a tile object: the tile's or its tileset's "sprite",
    /// else one by kind.
    static std::string ObjectTileSprite(const TileInfo* info, const Tileset* ts) {
        if (info && info->properties.Has("sprite")) return info->properties.GetString("sprite");
        if (ts && ts->properties.Has("sprite")) return ts->properties.GetString("sprite");
        if (info && info->properties.GetBool("breakable")) return "tile_breakable";
        if (info && (info->properties.GetBool("slope") || info->className == "Slope")) return "tile_slope_up";
        return "tile_solid";
    }

    /// A plain tile object draws its tile, stretched to the object's size
    /// and mirrored by its flip bits, on a child so that the stretch does not
    /// reach the object's collider; it turns with the object.
    void AddTileObjectVisual(const PlacedObject& p, GameObject* go) {
        const MapObject& o = *p.object;
        if (!ArtLibrary::Current() || !o.visible || o.gid == 0) return;
        const TileRef ref = TileRef::Decode(o.gid);
        if (ref.empty()) return;
        GameObject* pic = Create("Sprite", go);
        auto* sr = pic->AddComponent<SpriteRenderer>();
        if (!sr->SetSprite(ObjectTileSprite(_map.TileFor(ref.gid), _map.TilesetFor(ref.gid)))) return;
        sr->SetFlipX(ref.flipH);
        sr->SetFlipY(ref.flipV);
        const Vec2 drawn = sr->sprite()->size();
        // A sprite of 1x1 units on an object of 2x3 units is scaled by (2, 3). The checks keep a
        // zero size from dividing by zero or flattening the picture.
        if (drawn.x > 0.f && drawn.y > 0.f && p.size.x > 0.f && p.size.y > 0.f)
            pic->transform().SetLocalScale({p.size.x / drawn.x, p.size.y / drawn.y, 1.f});
    }

    /// Every visible tile layer draws its cells (decoration layers too);
    /// breakable tiles draw as their own objects so they vanish when broken.
    void AddTileVisuals(const TileLayer& l, GameObject* go) {
        if (!ArtLibrary::Current() || !l.visible) return;  // no art (tools, tests): nothing to draw with
        auto* r = go->AddComponent<TilemapRenderer>();
        const float cw = _map.tileWidth / _ppu, ch = _map.tileHeight / _ppu;
        // The origin is the layer's top-left corner, because cells are set below by map row,
        // counted from the top. The collider's grid counts its rows from the bottom instead.
        r->SetGrid(l.width, l.height, {cw, ch}, {0.f, l.height * ch});
        if (l.parallaxX != 1.f || l.parallaxY != 1.f) {
            // The view's centre at the map's parallax origin shows the layer
            // where it was drawn; the origin is read from the map's corner.
            const Vec3 at = go->transform().position();
            // Takes the layer's own offset back out. With 20 rows of one unit and an offset of 32
            // pixels down at 16 per unit, the layer stands at y = -2, and -2 + 2 + 20 = 20 is the
            // map's top edge.
            const Vec2 corner{at.x - l.offsetX / _ppu, at.y + l.offsetY / _ppu + l.height * ch};
            r->SetParallax({l.parallaxX, l.parallaxY},
                           {corner.x + _map.parallaxOriginX / _ppu, corner.y - _map.parallaxOriginY / _ppu});
        }
        // Without an authored order, layers get -100, -99, -98 and so on as they are drawn. The
        // counter also moves on for a layer with its own sortingOrder, so that layer uses up a
        // number.
        r->SetSortingOrder(static_cast<int>(l.properties.GetInt("sortingOrder", -100 + _drawnLayers++)));
        // Keyed by gid without flips, so each tile is mapped to its sprite once per layer; the
        // flips go with each cell.
        std::unordered_map<uint32_t, bool> mapped;
        for (int row = 0; row < l.height; ++row)
            for (int x = 0; x < l.width; ++x) {
                // Cells are stored row by row from the top: row 2, column 3 of a layer 10 wide is
                // entry 23.
                uint32_t raw = l.data[static_cast<size_t>(row) * l.width + x];
                TileRef ref = TileRef::Decode(raw);
                if (ref.empty()) continue;
                const TileInfo* info = _map.TileFor(ref.gid);
                // A breakable tile on a decoration layer is still drawn here, since only collision
                // layers make objects for breakable tiles.
                if (info && info->properties.GetBool("breakable") && l.properties.Has("physicsLayer")) continue;
                if (!mapped.count(ref.gid)) {
                    mapped[ref.gid] = r->MapVisual(ref.gid, TileSprite(info, _map.TilesetFor(ref.gid), l));
                }
                uint32_t flags = (ref.flipH ? TilemapRenderer::kFlipX : 0u) | (ref.flipV ? TilemapRenderer::kFlipY : 0u) |
                                 (ref.flipD ? TilemapRenderer::kFlipD : 0u);
                r->SetCell(x, row, ref.gid, flags);
            }
    }

    bool BuildTileLayer(const TileLayer& l, GameObject* tiles) {
        std::string where = "layer \"" + l.path + "\"";
        const float cw = _map.tileWidth / _ppu, ch = _map.tileHeight / _ppu;
        if (!l.properties.Has("physicsLayer")) {  // decoration
            if (l.visible && ArtLibrary::Current()) {
                GameObject* deco = Create(l.name, tiles);
                // Tiled's offsets run down and the world's y runs up, hence the minus. The
                // position must be set before AddTileVisuals, which reads it to place the parallax
                // origin.
                deco->transform().SetLocalPosition({l.offsetX / _ppu, -l.offsetY / _ppu, 0});
                AddTileVisuals(l, deco);
            }
            return true;
        }
        std::string physName = l.properties.GetString("physicsLayer");
        int layer;
        // Resolved before the object is created, so an unknown layer name leaves no half-built
        // layer object behind.
        if (!LayerIndex(physName, where, layer)) return false;
        GameObject* go = Create(l.name, tiles);
        go->SetTag(l.properties.GetString("tag", "Untagged"));
        go->SetLayer(layer);
        // Set before AddTileVisuals for the same reason as on a decoration layer: the parallax
        // origin is worked out from this position.
        go->transform().SetLocalPosition({l.offsetX / _ppu, -l.offsetY / _ppu, 0});
        AddTileVisuals(l, go);
        auto* col = go->AddComponent<TilemapCollider2D>();
        col->grid.Reset(l.width, l.height, cw, ch);
        std::unordered_map<uint32_t, int> shapes;  // raw gid (with flips) → shape index
        for (int row = 0; row < l.height; ++row)
            for (int x = 0; x < l.width; ++x) {
                uint32_t raw = l.data[static_cast<size_t>(row) * l.width + x];
                TileRef ref = TileRef::Decode(raw);
                if (ref.empty()) continue;
                // Map rows count from the top and grid rows from the bottom: with a height of 10,
                // row 0 becomes y = 9 and row 9 becomes y = 0.
                int y = l.height - 1 - row;
                const TileInfo* info = _map.TileFor(ref.gid);
                const Tileset* ts = _map.TilesetFor(ref.gid);
                std::string cellWhere = where + ", cell (" + std::to_string(x) + ", " + std::to_string(row) + ")";
                // Tested ahead of the breakable and slope cases, so "none" overrides both and the
                // cell stays empty in the grid.
                if (info && info->properties.GetString("collider") == "none") continue;
                if (info && info->properties.GetBool("breakable")) {
                    GameObject* b = Create("Breakable " + std::to_string(x) + "," + std::to_string(row), go);
                    b->SetTag(info->properties.GetString("tag", "SolidTileBreakable"));
                    b->SetLayer(layer);
                    // The centre of the cell in the layer's space: cell (3, 0) of one-unit tiles
                    // gives (3.5, 0.5).
                    b->transform().SetLocalPosition({(x + 0.5f) * cw, (y + 0.5f) * ch, 0});
                    // It collides as a destroyable cell of this layer's grid.
                    auto* cell = b->AddComponent<TileCellCollider2D>();
                    cell->cellX = x;
                    cell->cellY = y;
                    auto* bt = b->AddComponent<BreakableTile>();
                    // Joins the layer id and the cell's place in the layer's data. Layer 2, width
                    // 100, row 1, column 5 gives 2097152 + 106 = 2097258. The result stays unique
                    // within a map while a layer has at most 1048576 cells. It uses the row from
                    // the top, unlike cellY.
                    bt->uid = (l.id << 20) + row * l.width + x + 1;
                    bt->cellX = x;
                    bt->cellY = y;
                    // The raw value, with its flip bits, not the plain gid.
                    bt->gid = raw;
                    if (ArtLibrary::Current()) {
                        auto* sr = b->AddComponent<SpriteRenderer>();
                        sr->SetSprite(TileSprite(info, ts, l));
                    }
                    // The cell is not set full here; collision is left to the TileCellCollider2D
                    // added above.
                    continue;
                }
                // True only when `info` is set, so the slope code below uses it without a check. A
                // tile with no info is a full block.
                bool slope = info && (info->properties.GetBool("slope") || info->className == "Slope");
                if (!slope) {
                    col->grid.SetFull(x, y);
                    continue;
                }
                // The key includes the flip bits, so a slope and its mirror image get separate
                // shapes, while fifty cells with the same raw value share one. The polygon is also
                // checked just once per key.
                auto it = shapes.find(raw);
                if (it == shapes.end()) {
                    if (info->collision.size() != 1)
                        return Fail(cellWhere, "slope tile " + std::to_string(ref.gid - ts->firstGid) + " of tileset \"" +
                                                   ts->name + "\" needs exactly one collision polygon");
                    ConvexPolygon p;
                    // Uses the tileset's tile size, not the map's, because the polygon is drawn in
                    // the pixels of the tile itself.
                    if (!SlopeShape(info->collision[0], ref, static_cast<float>(ts->tileWidth),
                                    static_cast<float>(ts->tileHeight), _ppu, p))
                        return Fail(cellWhere, "slope tile " + std::to_string(ref.gid - ts->firstGid) + " of tileset \"" +
                                                   ts->name + "\": its collision shape is not a convex polygon of 3 to 8 points");
                    it = shapes.emplace(raw, col->grid.AddShape(p)).first;
                }
                col->grid.SetShape(x, y, it->second);
            }
        return true;
    }

    // Works out where the object stands, builds it in one of three ways, then turns it and records
    // it by id. A registered factory comes first, so it overrides a prefab or component of the
    // same class name; a class that none of them knows gives a plain object.
    bool PlaceObject(const ObjectLayer& l, const MapObject& o) {
        std::string where = "layer \"" + l.path + "\", object " + std::to_string(o.id) +
                            (o.name.empty() ? "" : " \"" + o.name + "\"");
        const float mapH = static_cast<float>(_map.height * _map.tileHeight);
        float px = o.x + l.offsetX, py = o.y + l.offsetY;
        // Holds pointers into the map and the scene. LoadLevelResource drops its map on return, so
        // a factory must copy what it needs rather than keep these pointers.
        PlacedObject p;
        p.map = &_map;
        p.object = &o;
        p.layer = &l;
        p.size = {o.width / _ppu, o.height / _ppu};
        p.scene = &_scene;
        p.layout = &_layout->transform();
        // Tiled places an object by its origin, the top-left corner of a
        // rectangle, ellipse or text and the bottom-left corner of a tile
        // object (polygons, polylines and points by the point they were drawn
        // from), and turns it clockwise about that origin by `rotation`. The
        // object built for it stands at its turned centre (or origin), turned
        // the other way in y-up world terms, so its collider and sprite lie
        // where Tiled draws them. Points do not turn.
        const Vec2 origin{px / _ppu, (mapH - py) / _ppu};
        Vec2 toCentre{0.f, 0.f};
        switch (o.shape) {
            case ObjectShape::Rectangle:
            case ObjectShape::Ellipse:
            // The centre lies right of and below a top-left origin, so y is negative. For a tile
            // object, whose origin is at the bottom left, it is positive.
            case ObjectShape::Text: toCentre = {o.width * 0.5f / _ppu, -o.height * 0.5f / _ppu}; break;
            case ObjectShape::Tile: toCentre = {o.width * 0.5f / _ppu, o.height * 0.5f / _ppu}; break;
            default: break;
        }
        // Negated because Tiled turns clockwise and the world anticlockwise; fmod drops whole
        // turns, so 450 becomes -90.
        const float turn = o.shape == ObjectShape::Point ? 0.f : -std::fmod(o.rotation, 360.f);
        if (turn != 0.f) {
            const float r = turn * math::kDeg2Rad, c = std::cos(r), sn = std::sin(r);
            // For a 32x16 pixel rectangle at 16 pixels per unit, the offset (1, -0.5) turned by
            // -90 becomes (-0.5, -1). With the origin at (2, 2) the centre lands at (1.5, 1).
            toCentre = {toCentre.x * c - toCentre.y * sn, toCentre.x * sn + toCentre.y * c};
        }
        p.position = origin + toCentre;
        p.rotation = turn;
        GameObject* go = nullptr;
        if (const ObjectFactory* f = TiledObjectFactories::Find(o.className)) {
            Result<GameObject*> made = (*f)(p);
            if (!made) return Fail(where, std::move(made).error());
            go = *made;
            // A factory may answer with an Error of its own or with a null object; both stop the
            // build.
            if (!go) return Fail(where, "the factory of class \"" + o.className + "\" failed");
            // Whatever parent the factory chose, the object ends up directly under Layout, so
            // discarding that root removes it too.
            if (go->transform().parent() != &_layout->transform()) go->transform().SetParent(&_layout->transform(), true);
            AddTree(go);
        } else if (ClassKnown(o.className)) {
            go = ClassObject(p, where);
            // ClassObject has already noted the error through Fail; the same holds for PlainObject
            // below.
            if (!go) return false;
        } else {
            go = PlainObject(p, where);
            if (!go) return false;
        }
        // Added to the rotation the object already has, for all three ways of building it. A
        // factory must therefore not apply p.rotation itself, or the object would turn twice.
        if (turn != 0.f) go->transform().SetLocalRotation(go->transform().localRotation() + turn);
        // References look objects up by id, so a second object with the same id would silently
        // take over the first one's links. The duplicate is already built by now and goes when the
        // caller discards the roots.
        if (_placed.count(o.id)) return Fail(where, "object id " + std::to_string(o.id) + " is used twice");
        _placed[o.id] = go;
        return true;
    }

    /// The map object's authored data, kept on the object built for it.
    TiledObjectData* AddObjectData(GameObject* go, const PlacedObject& p) {
        const MapObject& o = *p.object;
        auto* data = go->AddComponent<TiledObjectData>();
        data->id = o.id;
        data->className = o.className;
        data->shape = o.shape;
        data->size = p.size;
        // Points stay relative to the object's origin, in world units with y up: pixel (16, 8) at
        // 16 per unit becomes (1, -0.5).
        for (const PixelPoint& q : o.points) data->points.push_back({q.x / _ppu, -q.y / _ppu});
        data->properties = o.properties;
        return data;
    }

    // Builds an object whose class is empty or unknown to the game: name, tag, layer, authored
    // data, a picture for a tile object, and a collider if asked for. An unnamed object is called
    // by its class and id, such as "Lamp 12", or "Object 12" without a class.
    GameObject* PlainObject(const PlacedObject& p, const std::string& where) {
        const MapObject& o = *p.object;
        GameObject* go = Create(o.name.empty() ? (o.className.empty() ? "Object" : o.className) + " " + std::to_string(o.id) : o.name,
                                _layout);
        go->SetTag(o.properties.GetString("tag", "Untagged"));
        if (o.properties.Has("layer")) {
            int layer;
            if (!LayerIndex(o.properties.GetString("layer"), where, layer)) return nullptr;
            go->SetLayer(layer);
        }
        go->transform().SetLocalPosition({p.position.x, p.position.y, 0});
        TiledObjectData* data = AddObjectData(go, p);
        // Only queued here, since the target may not be placed yet. The id 0 is an empty reference
        // and is left out.
        for (const Property& prop : o.properties.items)
            if (prop.type == PropertyType::Object && prop.intValue != 0) _refs.push_back({data, prop.name, prop.intValue, where});
        if (o.shape == ObjectShape::Tile) AddTileObjectVisual(p, go);

        std::string collider = o.properties.GetString("collider");
        // Without the property the object gets no collider, whatever its shape.
        if (collider.empty()) return go;
        if (collider != "trigger" && collider != "solid") {
            Fail(where, "property \"collider\" is \"" + collider + "\" (expected trigger or solid)");
            return nullptr;
        }
        Collider2D* c = nullptr;
        if (o.shape == ObjectShape::Rectangle || o.shape == ObjectShape::Tile || o.shape == ObjectShape::Ellipse) {
            auto* b = go->AddComponent<BoxCollider2D>();
            // An ellipse gets the box around it, not a round collider.
            b->size = p.size;
            c = b;
        } else if (o.shape == ObjectShape::Polygon) {
            auto* pc = go->AddComponent<PolygonCollider2D>();
            // The points were already converted by AddObjectData, and the object stands at the
            // polygon's origin, so they fit without moving. The same goes for the polyline below.
            pc->points = data->points;
            c = pc;
        } else if (o.shape == ObjectShape::Polyline) {
            auto* e = go->AddComponent<EdgeCollider2D>();
            e->points = data->points;
            c = e;
        } else {
            // Reached by points and text objects.
            Fail(where, std::string("a ") + ObjectShapeName(o.shape) + " object cannot carry a collider");
            return nullptr;
        }
        c->isTrigger = collider == "trigger";
        // The fields were written directly, so the collider has to be told that its shape changed.
        c->MarkShapeDirty();
        return go;
    }

    // Counts tile layers given a renderer in this build; AddTileVisuals derives the default
    // sorting order from it.
    int _drawnLayers = 0;

    // ---- Objects whose class names a prefab or a component ------------------
    //
    // A map object of class C becomes an instance of the prefab "prefabs/C"
    // when there is one, else an object carrying the registered component C.
    // Its custom properties set authored fields: "field" (the first component
    // that has it) or "Component.field"; "tag", "layer" and "collider" are the
    // object's own. Object-reference properties link to the placed object.

    static bool IsObjectProperty(const std::string& n) { return n == "tag" || n == "layer" || n == "collider"; }

    // Decides between ClassObject and PlainObject. ClassObject depends on this answer: when it
    // finds no prefab it uses the registered component without checking for null.
    static bool ClassKnown(const std::string& c) {
        if (c.empty()) return false;
        if (ComponentRegistry::Get().Find(c)) return true;
        return static_cast<bool>(Prefabs::Load("prefabs/" + c));
    }

    static Value ToValue(const Property& p) {
        switch (p.type) {
            case PropertyType::Int: return Value::Number(static_cast<double>(p.intValue));
            case PropertyType::Float: return Value::Number(p.floatValue);
            case PropertyType::Bool: return Value::Bool(p.boolValue);
            case PropertyType::Color: {
                // Tiled writes "#AARRGGBB"; the content reader takes "#RRGGBBAA".
                const std::string& c = p.stringValue;
                // "#80FF0000" becomes "#FF000080": the six colour digits come first, then the two
                // for alpha. A colour of another length, such as "#FF0000", is passed on as
                // written.
                if (c.size() == 9) return Value::String("#" + c.substr(3) + c.substr(1, 2));
                return Value::String(c);
            }
            case PropertyType::Class: {
                Value v = Value::Object();
                // Nested class properties become nested objects, one call per level.
                for (const Property& m : p.members) v.Set(m.name, ToValue(m));
                return v;
            }
            default: return Value::String(p.stringValue);
        }
    }

    // Compares with the objects directly under Layout. A second "Door" with id 12 is named "Door
    // (12)", which keeps the two apart in object paths and error messages.
    std::string UniqueName(const std::string& base, int id) const {
        for (Transform* t : _layout->transform().children())
            if (t->gameObject()->name() == base) return base + " (" + std::to_string(id) + ")";
        return base;
    }

    /// The component that has field `field` (or the one named in
    /// "Component.field"): the root's components first, then those of the
    /// prefab's children, depth first (a door's fields live on the door, a
    /// child of its doorway sensor).
    static Component* FieldOwner(GameObject* go, const std::string& property, std::string& field,
                                 const ComponentType*& type) {
        // "Door.speed" looks for the field "speed" on a component named "Door"; plain "speed"
        // accepts the first component that has it. The split is at the first dot, and `field` is
        // filled in even when no owner is found.
        size_t dot = property.find('.');
        std::string comp = dot == std::string::npos ? std::string() : property.substr(0, dot);
        field = dot == std::string::npos ? property : property.substr(dot + 1);
        return FieldOwnerIn(go, comp, field, type);
    }
    static Component* FieldOwnerIn(GameObject* go, const std::string& comp, const std::string& field,
                                   const ComponentType*& type) {
        // `type` is written only together with a component that is returned, so it has no meaning
        // after a null result. Components without a registered type are passed over.
        for (const auto& c : go->components()) {
            const ComponentType* ct = ComponentRegistry::Get().FindFor(*c);
            if (!ct) continue;
            if (!comp.empty() && ct->name != comp) continue;
            if (ct->FindField(field)) {
                type = ct;
                return c.get();
            }
        }
        for (Transform* child : go->transform().children())
            if (Component* c = FieldOwnerIn(child->gameObject(), comp, field, type)) return c;
        return nullptr;
    }

    // Makes the object of a known class and sets its fields from the map object's properties. The
    // steps build on each other: the object and its children must exist before FieldOwner can
    // search them, and object references are put aside for ResolveReferences while other values
    // are set at once.
    GameObject* ClassObject(const PlacedObject& p, const std::string& where) {
        const MapObject& o = *p.object;
        std::string name = UniqueName(o.name.empty() ? o.className : o.name, o.id);
        GameObject* go = nullptr;
        if (Prefabs::Load("prefabs/" + o.className)) {
            Value defs = Value::Array();
            Value def = Value::Object();
            def.Set("name", Value::String(name));
            def.Set("prefab", Value::String("prefabs/" + o.className));
            defs.Push(std::move(def));
            // The prefab is built as a one-entry list of object definitions holding only a name
            // and a prefab, so the rest of its values come from the prefab itself.
            Result<BuildResult> r = BuildObjects(defs, &_scene, &_layout->transform(), _map.path);
            if (!r) {
                Fail(where, std::move(r).error());
                return nullptr;
            }
            // BuildObjects fills a result of its own, so its objects are copied into this build's
            // list. Its roots are not copied, because the instance sits under Layout.
            _out.objects.insert(_out.objects.end(), r->objects.begin(), r->objects.end());
            go = r->objects.front();
        } else {
            // Not null here, as ClassKnown found either this component or the prefab, and there
            // was no prefab.
            const ComponentType* ct = ComponentRegistry::Get().Find(o.className);
            go = Create(name, _layout);
            go->AddComponentRaw(ct->create(), ct->updateKinds);
        }
        go->transform().SetLocalPosition({p.position.x, p.position.y, 0});
        // A rectangle drawn in Tiled sizes the box of the object it places
        // (a portal's or an activator's trigger area); a point keeps the
        // prefab's own size.
        if ((o.shape == ObjectShape::Rectangle || o.shape == ObjectShape::Tile) && p.size.x > 0.f && p.size.y > 0.f)
            if (auto* box = go->GetComponent<BoxCollider2D>()) {
                box->size = p.size;
                box->MarkShapeDirty();
            }
        // Tag and layer are changed only when authored, so the prefab's own values stay otherwise.
        if (o.properties.Has("tag")) go->SetTag(o.properties.GetString("tag"));
        if (o.properties.Has("layer")) {
            int layer;
            if (!LayerIndex(o.properties.GetString("layer"), where, layer)) return nullptr;
            go->SetLayer(layer);
        }
        TiledObjectData* data = AddObjectData(go, p);
        for (const Property& prop : o.properties.items) {
            if (IsObjectProperty(prop.name)) continue;
            std::string field;
            const ComponentType* type = nullptr;
            Component* owner = FieldOwner(go, prop.name, field, type);
            // An unnumbered property such as "Cullables" counts as entry 1.
            int slot = 1;
            if (!owner && prop.type == PropertyType::Object) {
                // "Cullables2", "Cullables3", ...: a further entry of the list field "Cullables".
                const size_t digits = prop.name.find_last_not_of("0123456789") + 1;
                // `digits` is where the trailing number starts: 9 in "Cullables12", whose length
                // is 11. A name made of digits alone gives 0 and is refused, as is a name without
                // a number. At most five digits are taken, so atoi cannot overflow.
                if (digits > 0 && digits < prop.name.size() && prop.name.size() - digits < 6) {
                    owner = FieldOwner(go, prop.name.substr(0, digits), field, type);
                    // The name without its number must belong to a list field; otherwise the
                    // property is reported as unknown below.
                    if (owner && !IsListField(*type, field)) owner = nullptr;
                    slot = std::atoi(prop.name.c_str() + digits);
                }
            }
            if (!owner) {
                Fail(where, "property \"" + prop.name + "\": no component of class \"" + o.className + "\" has that field");
                return nullptr;
            }
            if (prop.type == PropertyType::Object) {
                // A list field "doorsToOpen" with a sibling "doorsToOpen2" is not collected from
                // numbered properties. Each such property goes into _fieldRefs and is set as a
                // single reference.
                if (IsListField(*type, field) && !type->FindField(field + "2"))
                    AddListEntry(owner, type, field, slot, prop.intValue, where);
                else if (prop.intValue != 0)
                    _fieldRefs.push_back({owner, type, field, prop.intValue, where});
                _refs.push_back({data, prop.name, prop.intValue, where});
                continue;
            }
            Value one = Value::Object();
            // SetFields takes an object of field values, so the one value is wrapped under its
            // field name. The context carries the file and object path.
            one.Set(field, ToValue(prop));
            LoadContext ctx;
            ctx.file = _map.path;
            ctx.objectPath = go->Path();
            if (Result<void> set = SetFields(*owner, *type, one, ctx); !set) {
                Fail(where, std::move(set).error());
                return nullptr;
            }
        }
        return go;
    }

    // A single reference field waiting for its target. `owner` is a plain pointer, so the
    // component must stay alive until ResolveReferences has run.
    struct FieldRef {
        Component* owner;
        const ComponentType* type;
        std::string field;
        int64_t target;
        std::string where;
    };
    std::vector<FieldRef> _fieldRefs;

    // ---- List fields of object references ---------------------------------
    //
    // Tiled's object references are single, so a list field (a group's
    // "Cullables") is authored as numbered properties: "Cullables" (or
    // "Cullables1"), "Cullables2", "Cullables3", ..., read in the order of
    // their numbers. A list that has its own numbered fields (a switch's
    // "doorsToOpen2") keeps them. An entry naming an object that is not in
    // the map (deleted in Tiled, which keeps its id) is skipped, with one
    // warning per list; an empty reference is skipped silently.

    static bool IsListField(const ComponentType& type, const std::string& field) {
        // Goes by the registered type name: "Vector2[]" is a list, "Vector2" is not.
        const FieldInfo* f = type.FindField(field);
        return f && f->typeName.size() > 2 && f->typeName.compare(f->typeName.size() - 2, 2, "[]") == 0;
    }

    // One list field being collected, identified by its component and field name. Entries arrive
    // in property order and are sorted when resolved.
    struct ListRef {
        Component* owner;
        const ComponentType* type;
        std::string field;
        std::string where;
        std::vector<std::pair<int, int64_t>> entries;  ///< (number, target id)
    };
    std::vector<ListRef> _listRefs;

    void AddListEntry(Component* owner, const ComponentType* type, const std::string& field, int slot, int64_t target,
                      const std::string& where) {
        auto it = std::find_if(_listRefs.begin(), _listRefs.end(),
                               [&](const ListRef& l) { return l.owner == owner && l.field == field; });
        // The list is created even when this entry's target is 0, so a field given only empty
        // references is still set, to an empty list.
        if (it == _listRefs.end()) it = _listRefs.insert(_listRefs.end(), ListRef{owner, type, field, where, {}});
        if (target != 0) it->entries.push_back({slot, target});
    }

    /// Sets every list field read from numbered properties, its entries resolved.
    bool ResolveLists(const std::function<GameObject*(const std::string&)>& resolve) {
        for (ListRef& l : _listRefs) {
            // Sorted by number, so entry 10 follows entry 2, which sorting the names as text would
            // not give. Being stable, it keeps "Cullables" and "Cullables1", both numbered 1, in
            // the order they were authored.
            std::stable_sort(l.entries.begin(), l.entries.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            Value list = Value::Array();
            std::string missing;
            for (const auto& [slot, target] : l.entries) {
                if (!_placed.count(static_cast<int>(target))) {
                    missing += (missing.empty() ? "" : ", ") + std::to_string(target);
                    continue;
                }
                list.Push(Value::String("#" + std::to_string(target)));
            }
            if (!missing.empty())
                Log::Warning(_map.path + ": " + l.where + ": the list \"" + l.field + "\" skips object(s) " + missing +
                             ", which are not in the map");
            LoadContext ctx;
            ctx.file = _map.path;
            ctx.objectPath = l.owner->gameObject()->Path();
            ctx.resolve = resolve;
            Value one = Value::Object();
            one.Set(l.field, std::move(list));
            if (Result<void> set = SetFields(*l.owner, *l.type, one, ctx); !set) return Fail(l.where, std::move(set).error());
            // SetFields leaves work in ctx.deferred for later. It can run at once because the map
            // objects are all placed, and it must run before ctx goes out of scope.
            for (auto& d : ctx.deferred)
                if (Result<void> resolved = d(); !resolved) return Fail(l.where, std::move(resolved).error());
        }
        return true;
    }

    // Runs once, after the last object is placed. It fills the TiledObjectData references first,
    // then the list fields, then the single reference fields, and stops at the first failure.
    bool ResolveReferences() {
        for (const Ref& r : _refs) {
            // An empty reference is no error; Reference answers nullptr for it.
            if (r.target == 0) continue;
            auto it = _placed.find(static_cast<int>(r.target));
            if (it == _placed.end())
                return Fail(r.where, "property \"" + r.property + "\" refers to object " + std::to_string(r.target) +
                                         ", which is not in the map");
            r.data->references[r.property] = it->second;
        }
        // Reference fields of class objects: "#<id>" resolves to the placed object.
        const auto resolve = [this](const std::string& path) -> GameObject* {
            // Accepts only the "#<id>" form written by this class, so "#12" gives object 12. Other
            // text, or an id that was not placed, gives nullptr.
            if (path.size() < 2 || path[0] != '#') return nullptr;
            auto it = _placed.find(std::atoi(path.c_str() + 1));
            return it == _placed.end() ? nullptr : it->second;
        };
        if (!ResolveLists(resolve)) return false;
        for (const FieldRef& f : _fieldRefs) {
            LoadContext ctx;
            ctx.file = _map.path;
            ctx.objectPath = f.owner->gameObject()->Path();
            ctx.resolve = resolve;
            Value one = Value::Object();
            // References use the same route as other fields: the id is written as text and the
            // resolver in the context turns it back into the object.
            one.Set(f.field, Value::String("#" + std::to_string(f.target)));
            if (Result<void> set = SetFields(*f.owner, *f.type, one, ctx); !set) return Fail(f.where, std::move(set).error());
            for (auto& d : ctx.deferred)
                if (Result<void> resolved = d(); !resolved) return Fail(f.where, std::move(resolved).error());
        }
        return true;
    }

    // An object reference waiting to be stored in `data`, under the name of the property it came
    // from.
    struct Ref {
        TiledObjectData* data;
        std::string property;
        int64_t target;
        std::string where;
    };

    const TiledMap& _map;
    Scene& _scene;
    BuildResult& _out;
    const LevelBuildOptions& _opt;
    float _ppu;
    // Set by Fail and read by Build; empty as long as nothing has failed.
    std::optional<Error> _failure;
    GameObject* _layout = nullptr;
    // Placed objects by their Tiled id, the table that references are resolved against.
    std::map<int, GameObject*> _placed;
    std::vector<Ref> _refs;
};

}  // namespace

// On failure `out` still holds what was built up to that point, and the caller has to discard its
// roots, as CheckMapMain does.
Result<void> BuildLevel(const TiledMap& map, Scene& scene, BuildResult& out, const LevelBuildOptions& options) {
    Builder b(map, scene, out, options);
    return b.Build();
}

Result<void> LoadLevelResource(const std::string& resource, Scene& scene, BuildResult& out) {
    Result<std::string> path = Resources::Resolve(resource);
    if (!path) return std::move(path).error();
    LoadOptions lo;
    lo.contentRoot = Resources::Root();
    // The map lives only in this function, so built objects must not point into it; AddObjectData
    // copies what they keep.
    Result<TiledMap> r = LoadMap(*path, lo);
    if (!r) return std::move(r).error();
    return BuildLevel(*r, scene, out);
}

// Must run before a "levels" resource is loaded through the scene manager, as it supplies the
// loader for "tmj" files.
void RegisterTiledLevels(SceneManager& sm) {
    // The components the level build adds to tile objects, named for the logs.
    ComponentRegistry::Get().Name<TiledObjectData>("TiledObjectData");
    ComponentRegistry::Get().Name<BreakableTile>("BreakableTile");
    sm.RegisterFileLoader("levels", "tmj", [](const std::string& res, Scene& s, BuildResult& out) {
        return LoadLevelResource(res, s, out);
    });
}

}  // namespace engine::tiled
