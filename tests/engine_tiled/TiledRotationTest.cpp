// Rotated map objects are built where Tiled draws them. Tiled turns an
// object clockwise (on its y-down screen) about its origin: the top-left
// corner of a rectangle or ellipse, the bottom-left corner of a tile object,
// the first point of a polygon. The test works out the corners the way Tiled
// does, in the map's pixels, and asks the physics world and the sprites
// where the built objects are.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/object/Layers.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/level/TiledLevel.hpp"

using namespace engine;
using namespace engine::tiled;
namespace fs = std::filesystem;

namespace {

const fs::path kMaps = fs::path(GV_SOURCE_DIR) / "tests/engine_tiled/maps";
constexpr float kPpu = 100.f;
constexpr float kMapHeight = 16 * 32 / kPpu;

/// A tile sprite one tile (32 px) across, so a stretched tile object shows
/// its scale.
constexpr const char* kArt = R"({"sprites": {"tile_solid": {"size": [32, 32], "ppu": 100,
    "shapes": [{"rect": [0, 0, 32, 32], "fill": "#445"}]}}})";

/// Where Tiled draws the corners of a map object, in world units (y up).
std::vector<Vec2> TiledCorners(const MapObject& o) {
    std::vector<Vec2> local;
    switch (o.shape) {
        case ObjectShape::Tile: local = {{0, -o.height}, {o.width, -o.height}, {o.width, 0}, {0, 0}}; break;
        case ObjectShape::Polygon:
            for (const PixelPoint& p : o.points) local.push_back({p.x, p.y});
            break;
        default: local = {{0, 0}, {o.width, 0}, {o.width, o.height}, {0, o.height}}; break;
    }
    const double a = o.rotation * 3.14159265358979323846 / 180.0;
    std::vector<Vec2> out;
    for (Vec2 l : local) {
        const double sx = o.x + l.x * std::cos(a) - l.y * std::sin(a);
        const double sy = o.y + l.x * std::sin(a) + l.y * std::cos(a);
        out.push_back({static_cast<float>(sx / kPpu), static_cast<float>(kMapHeight - sy / kPpu)});
    }
    return out;
}

Vec2 Centroid(const std::vector<Vec2>& pts) {
    Vec2 c{0, 0};
    for (Vec2 p : pts) c = c + p;
    return c * (1.f / static_cast<float>(pts.size()));
}

struct Rotated : testing::Test {
    Runtime rt{RuntimeConfig{0.02}};
    PhysicsWorld physics{&rt};
    ArtLibrary art;
    TiledMap map;
    BuildResult built;

    /// What the factory of class "Marker" was handed.
    std::vector<PlacedObject> markers;

    void SetUp() override {
        Layers::ResetToDefaults();
        TiledObjectFactories::Register("Marker", [this](const PlacedObject& p) -> Result<GameObject*> {
            markers.push_back(p);
            GameObject* go = World::Get().CreateObject("Marker!", p.scene, true);
            go->transform().SetParent(p.layout, false);
            go->transform().SetLocalPosition({p.position.x, p.position.y, 0});
            return go;
        });
        ASSERT_TRUE(art.LoadText(kArt, "tiles.json"));
        art.MakeCurrent();
        Result<TiledMap> r = LoadMap(kMaps / "rotated.tmj");
        ASSERT_TRUE(r) << r.error().ToString();
        map = std::move(*r);
        Scene* scene = rt.world().CreateScene("Rotated");
        Result<void> b = BuildLevel(map, *scene, built);
        ASSERT_TRUE(b) << b.error().ToString();
        rt.world().ActivateBuilt(built.objects);
        physics.Step();
    }
    void TearDown() override {
        TiledObjectFactories::Unregister("Marker");
        Layers::ResetToDefaults();
    }

    const MapObject& Object(const std::string& name) const {
        for (const MapObject& o : map.objectLayers.at(0).objects)
            if (o.name == name) return o;
        throw std::runtime_error("no object " + name);
    }
    /// Whether `c` covers the point (triggers too).
    bool Covers(const Collider2D* c, Vec2 at) const {
        Collider2D* found[8];
        const int n = physics.OverlapBox(at, {0.002f, 0.002f}, 0.f, ~0u, found, 8, true);
        for (int i = 0; i < n; ++i)
            if (found[i] == c) return true;
        return false;
    }
};

}  // namespace

TEST_F(Rotated, CollidersLieOnTheCornersTiledDraws) {
    for (const char* name : {"rect90", "rect30", "tile90", "tileFlipped", "ramp60", "zone"}) {
        SCOPED_TRACE(name);
        const MapObject& o = Object(name);
        ASSERT_NE(o.rotation, 0.f);
        GameObject* go = rt.world().FindObject(std::string("Layout/") + name);
        ASSERT_TRUE(go);
        const Collider2D* c = go->GetComponent<Collider2D>();
        ASSERT_TRUE(c);
        const std::vector<Vec2> corners = TiledCorners(o);
        const Vec2 centre = Centroid(corners);
        EXPECT_TRUE(Covers(c, centre));
        for (size_t i = 0; i < corners.size(); ++i) {
            SCOPED_TRACE("corner " + std::to_string(i));
            const Vec2 out = corners[i] - centre;
            EXPECT_TRUE(Covers(c, centre + out * 0.95f));
            EXPECT_FALSE(Covers(c, centre + out * 1.05f));
        }
        // Boxes stand at their centre; polygons at their first point.
        const Vec3 pos = go->transform().position();
        const Vec2 expected = o.shape == ObjectShape::Polygon ? corners[0] : centre;
        EXPECT_NEAR(pos.x, expected.x, 1e-4f);
        EXPECT_NEAR(pos.y, expected.y, 1e-4f);
        EXPECT_NEAR(std::remainder(go->transform().rotation() + o.rotation, 360.f), 0.f, 1e-3f);
    }
}

TEST_F(Rotated, TileObjectsDrawTheirTileTurnedStretchedAndMirrored) {
    struct Case {
        const char* name;
        bool flipX;
    } cases[] = {{"tile90", false}, {"tileFlipped", true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const MapObject& o = Object(k.name);
        GameObject* pic = rt.world().FindObject(std::string("Layout/") + k.name + "/Sprite");
        ASSERT_TRUE(pic);
        auto* sr = pic->GetComponent<SpriteRenderer>();
        ASSERT_TRUE(sr && sr->sprite());
        EXPECT_EQ(sr->sprite()->name(), "tile_solid");
        EXPECT_EQ(sr->flipX(), k.flipX);
        EXPECT_NEAR(sr->size().x, o.width / kPpu, 1e-5f);
        EXPECT_NEAR(sr->size().y, o.height / kPpu, 1e-5f);
        // The drawn rectangle's bounds are those of Tiled's corners.
        Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
        for (Vec2 p : TiledCorners(o)) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
        const Bounds b = sr->bounds();
        EXPECT_NEAR(b.min().x, lo.x, 1e-4f);
        EXPECT_NEAR(b.min().y, lo.y, 1e-4f);
        EXPECT_NEAR(b.max().x, hi.x, 1e-4f);
        EXPECT_NEAR(b.max().y, hi.y, 1e-4f);
        // The stretch stays on the picture: the collider is the object's size.
        auto* box = rt.world().FindObject(std::string("Layout/") + k.name)->GetComponent<BoxCollider2D>();
        ASSERT_TRUE(box);
        EXPECT_NEAR(box->size.x, o.width / kPpu, 1e-6f);
        EXPECT_NEAR(box->size.y, o.height / kPpu, 1e-6f);
    }
}

TEST_F(Rotated, APointDoesNotTurn) {
    GameObject* go = rt.world().FindObject("Layout/spawn");
    ASSERT_TRUE(go);
    EXPECT_EQ(go->transform().rotation(), 0.f);
    EXPECT_NEAR(go->transform().position().x, 0.40f, 1e-5f);
    EXPECT_NEAR(go->transform().position().y, kMapHeight - 0.50f, 1e-5f);
}

// A class built by a factory is handed the turned centre and the turn, and
// the level turns what the factory built.
TEST_F(Rotated, AFactoryGetsTheTurnedCentreAndItsObjectIsTurned) {
    ASSERT_EQ(markers.size(), 1u);
    const std::vector<Vec2> corners = TiledCorners(Object("marker"));
    const Vec2 centre = Centroid(corners);
    EXPECT_NEAR(markers[0].position.x, centre.x, 1e-4f);
    EXPECT_NEAR(markers[0].position.y, centre.y, 1e-4f);
    EXPECT_FLOAT_EQ(markers[0].rotation, -90.f);
    GameObject* go = rt.world().FindObject("Layout/Marker!");
    ASSERT_TRUE(go);
    EXPECT_FLOAT_EQ(go->transform().rotation(), -90.f);
}
