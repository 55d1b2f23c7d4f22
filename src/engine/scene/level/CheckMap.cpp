/*
 * Loads one Tiled map, builds it into a scene of its own and prints what came out, or the error.
 * The build may name free slots in the global layer table, so the names are saved first, compared
 * afterwards to list the additions, and put back on return. The built objects are discarded both
 * after a failed build and after the summary.
 */
#include "engine/scene/level/CheckMap.hpp"

#include <map>
#include <vector>

#include "engine/object/Layers.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/level/TiledLevel.hpp"

namespace engine::tiled {

int CheckMapMain(const std::string& path, std::ostream& out) {
    Result<TiledMap> r = LoadMap(path);
    // A map that cannot be read ends here, before a world exists or the layer table is touched.
    if (!r) {
        out << "error: " << r.error().ToString() << "\n";
        return 1;
    }
    const TiledMap& m = *r;

    // Build it as the game would, in a world of its own.
    Runtime rt{RuntimeConfig{0.02}};
    PhysicsWorld physics{&rt};
    Scene* scene = rt.world().CreateScene("CheckMap");
    BuildResult built;
    std::vector<std::string> before;
    // Copied before the build, since addUnknownLayers lets BuildLevel write names into empty
    // slots. A slot that goes from "" to "Lava" is later reported as added.
    for (int i = 0; i < Layers::kCount; ++i) before.push_back(Layers::LayerToName(i));
    LevelBuildOptions opt;
    opt.addUnknownLayers = true;
    Result<void> ok = BuildLevel(m, *scene, built, opt);
    std::vector<std::string> added;
    for (int i = 0; i < Layers::kCount; ++i)
        if (Layers::LayerToName(i) != before[static_cast<size_t>(i)]) added.push_back(Layers::LayerToName(i));
    // Leave the layer table as it was, whatever happens below.
    struct Restore {
        // Refers to `before`, which is declared earlier and so is destroyed after this guard has
        // used it.
        std::vector<std::string>& names;
        ~Restore() {
            for (int i = 0; i < Layers::kCount; ++i) Layers::SetName(i, names[static_cast<size_t>(i)]);
        }
    } restore{before};
    if (!ok) {
        // A failed build still leaves the objects it made so far in `built`.
        rt.world().DiscardBuilt(built.roots);
        out << "error: " << ok.error().ToString() << "\n";
        return 1;
    }

    out << "map " << path << ": " << m.width << "x" << m.height << " tiles of " << m.tileWidth << "x" << m.tileHeight
        << " px, " << m.pixelsPerUnit << " px per unit, " << m.tilesets.size() << " tileset(s)\n";
    int decor = 0;
    size_t layerIndex = 0;
    // Matched to the built grids by position: BuildTileLayer makes one TilemapCollider2D for each
    // layer with a physicsLayer, in map order. Nothing else in the build may add that component,
    // or layerIndex would fall out of step.
    std::vector<const TileLayer*> collisionLayers;
    for (const TileLayer& l : m.tileLayers)
        if (l.properties.Has("physicsLayer")) collisionLayers.push_back(&l);
    for (GameObject* go : built.objects) {
        auto* grid = go->GetComponent<TilemapCollider2D>();
        if (!grid) continue;
        const std::string& layerPath = collisionLayers[layerIndex++]->path;
        int full = 0, shaped = 0, breakable = 0;
        for (int y = 0; y < grid->grid.height(); ++y)
            for (int x = 0; x < grid->grid.width(); ++x) {
                CellKind k = grid->grid.Kind(x, y);
                full += k == CellKind::Full;
                shaped += k == CellKind::Shape;
            }
        // BuildTileLayer makes breakable tiles child objects of the layer's object, so they are
        // counted there and not from the cell kinds.
        for (Transform* ch : go->transform().children()) breakable += ch->gameObject()->GetComponent<BreakableTile>() != nullptr;
        out << "tile layer \"" << layerPath << "\": " << grid->grid.width() << "x" << grid->grid.height()
            << " cells, tag \"" << go->tag() << "\", physics layer \"" << Layers::LayerToName(go->layer()) << "\", "
            << full << " solid, " << shaped << " slope, " << breakable << " breakable\n";
    }
    // Counted from the map, because a hidden decoration layer, or one built without art, gets no
    // object.
    for (const TileLayer& l : m.tileLayers) decor += !l.properties.Has("physicsLayer");
    if (decor) out << "decoration tile layers (no physicsLayer): " << decor << "\n";
    std::map<std::string, int> byClass;
    for (const ObjectLayer& l : m.objectLayers)
        for (const MapObject& o : l.objects) ++byClass[o.className.empty() ? "(no class)" : o.className];
    out << "objects: " << m.ObjectCount();
    // The first class printed opens the bracket and later ones follow a comma, as in "objects: 3
    // (Door 1, Portal 2)". With no objects neither bracket appears.
    const char* sep = " (";
    for (const auto& [cls, n] : byClass) {
        out << sep << cls << " " << n;
        sep = ", ";
    }
    out << (byClass.empty() ? "" : ")") << "\n";
    for (const std::string& a : added) out << "note: physics layer \"" << a << "\" is not in the layer table\n";
    rt.world().DiscardBuilt(built.roots);
    return 0;
}

}  // namespace engine::tiled
