/*
 * Tiled maps are loaded, built into a scene and then checked through the objects, the collision
 * grids, ray casts and draw commands that result. Most tests take the text of level.tmj, change
 * one spot with Replace and hand it to the Level fixture, which loads, builds, activates and steps
 * physics in that order. Pixels become world units at 100 to one, and Tiled's downward y is turned
 * to count up from the map's foot. Layer names, object factories, registered components and the
 * resource root are shared by the whole process, so several tests set and restore them.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/object/Layers.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/ArtLibrary.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/TilemapRenderer.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/scene/level/CheckMap.hpp"
#include "engine/scene/level/TiledLevel.hpp"

using namespace engine;
using namespace engine::tiled;
namespace fs = std::filesystem;

namespace {

const fs::path kMaps = fs::path(GV_SOURCE_DIR) / "tests/engine_tiled/maps";

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
// which Replace then reports as lacking the text it looks for.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Changes the first match only, so the search text must be long enough to pick the right spot. A
// missing match fails the test but does not stop it, and the text comes back unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << "fixture lacks: " << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

struct Level : testing::Test {
    Runtime rt{RuntimeConfig{0.02}};
    // Declared after rt because it takes the runtime's address; members are destroyed in reverse,
    // so physics goes before the runtime it points to.
    PhysicsWorld physics{&rt};
    Scene* scene = nullptr;
    BuildResult built;

    void SetUp() override {
        Layers::ResetToDefaults();
        // The map names its physics layers. A name not set here makes the build fail with an
        // unknown physics layer, as one of the broken maps below shows.
        Layers::SetName(8, "Solid");
        Layers::SetName(9, "OneWay");
        scene = rt.world().CreateScene("Level");
    }
    void TearDown() override { Layers::ResetToDefaults(); }

    /// Loads and builds a map text, or answers the error as a string
    /// (empty when the map was built).
    std::string Build(const std::string& text) {
        // The path is passed even when the text was edited in memory, since error messages name
        // the file by it.
        Result<TiledMap> r = LoadMapFromText(text, kMaps / "level.tmj");
        if (!r) return r.error().ToString();
        if (Result<void> b = BuildLevel(*r, *scene, built); !b) {
            // A failed build may have made some objects already. They are thrown away and the
            // result is cleared, so no later step meets half a level.
            rt.world().DiscardBuilt(built.roots);
            built = {};
            return b.error().ToString();
        }
        // Objects are activated together, once the whole level stands. The step after it brings
        // the new colliders into physics, so that the ray casts in the tests can hit them.
        rt.world().ActivateBuilt(built.objects);
        physics.Step();
        return {};
    }
    GameObject* Find(const std::string& path) { return rt.world().FindObject(path); }
};

}  // namespace

TEST_F(Level, TileLayersBecomeGridsAndObjectsGoUnderLayout) {
    const std::string error = Build(ReadFile(kMaps / "level.tmj"));
    ASSERT_EQ(error, "");
    ASSERT_EQ(scene->rootObjects().size(), 2u);
    GameObject* ground = Find("Tiles/Ground");
    ASSERT_TRUE(ground);
    EXPECT_EQ(ground->tag(), "Ground");
    EXPECT_EQ(ground->layer(), 8);
    auto* grid = ground->GetComponent<TilemapCollider2D>();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->grid.width(), 6);
    // 32 pixels at 100 pixels per unit.
    EXPECT_FLOAT_EQ(grid->grid.cellWidth(), 0.32f);
    // Bottom row is grid row 0; the slope tiles became shapes; the breakable
    // tile is an object of its own that keeps its cell as a destroyable one.
    EXPECT_EQ(grid->grid.Kind(0, 0), CellKind::Full);
    EXPECT_EQ(grid->grid.Kind(3, 1), CellKind::Shape);
    EXPECT_EQ(grid->grid.Kind(4, 1), CellKind::Shape);
    EXPECT_EQ(grid->grid.Kind(5, 1), CellKind::Destroyable);
    ASSERT_EQ(ground->transform().childCount(), 1);
    GameObject* brk = ground->transform().GetChild(0)->gameObject();
    auto* bt = brk->GetComponent<BreakableTile>();
    ASSERT_TRUE(bt);
    EXPECT_EQ(brk->tag(), "SolidTileBreakable");
    EXPECT_EQ(bt->cellX, 5);
    EXPECT_EQ(bt->cellY, 1);
    // The row here counts from the top: cell row 1 of a map with 4 rows is row 2 from above, so
    // the index within the layer is 2 * 6 + 5, plus 1.
    EXPECT_EQ(bt->uid, (2 << 20) + 2 * 6 + 5 + 1);

    // The group offset (16, 8) px moves the grid by (0.16, -0.08).
    const float s = 0.32f;
    RaycastHit2D h;
    // The ray falls through the middle of column 0, x = 0.16 + 0.16 = 0.32, and meets the top of
    // the bottom row at 0.32 - 0.08 = 0.24.
    ASSERT_TRUE(physics.Raycast({0.16f + 0.5f * s, 3 * s}, {0, -1}, 5, 1u << 8, h));
    EXPECT_NEAR(h.point.y, s - 0.08f, 1e-5f);
    // On the 45° slope (cell 3, row 1): its surface rises to the right.
    ASSERT_TRUE(physics.Raycast({0.16f + 3.25f * s, 3 * s}, {0, -1}, 5, 1u << 8, h));
    // A quarter of the way along the slope the surface has climbed a quarter of a cell: 0.32 +
    // 0.08 - 0.08 = 0.32.
    EXPECT_NEAR(h.point.y, s + 0.25f * s - 0.08f, 1e-5f);
    // The surface rises to the right, so its normal leans left.
    EXPECT_NEAR(h.normal.x, -0.7071f, 1e-3f);
    // The breakable tile answers as its own collider.
    ASSERT_TRUE(physics.Raycast({0.16f + 5.5f * s, 3 * s}, {0, -1}, 5, 1u << 8, h));
    EXPECT_EQ(h.collider->gameObject(), brk);
    EXPECT_EQ(brk->GetComponent<BoxCollider2D>(), nullptr) << "the breakable tile has no Box2D body";
    ASSERT_TRUE(brk->GetComponent<TileCellCollider2D>());
    // Broken, its cell reads empty and the ray goes on to the cell below.
    Destroy(brk);
    // Destroy only marks the object; the flush carries it out now, so the grid can be checked
    // within the same test.
    rt.world().FlushDestroyed();
    EXPECT_EQ(grid->grid.Kind(5, 1), CellKind::Empty);
    ASSERT_TRUE(physics.Raycast({0.16f + 5.5f * s, 3 * s}, {0, -1}, 5, 1u << 8, h));
    EXPECT_EQ(h.collider->gameObject(), ground);
    EXPECT_NEAR(h.point.y, s - 0.08f, 1e-5f);
    // The one-way layer has its own grid, layer and tag.
    GameObject* oneWay = Find("Tiles/OneWay");
    ASSERT_TRUE(oneWay);
    EXPECT_EQ(oneWay->tag(), "1wayTile");
    EXPECT_EQ(oneWay->layer(), 9);

    // Objects: direct children of Layout, at their place in world units.
    GameObject* layout = Find("Layout");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->transform().childCount(), 8);
    GameObject* door = Find("Layout/door1");
    ASSERT_TRUE(door);
    EXPECT_EQ(door->transform().parent(), &layout->transform());
    Vec3 p = door->transform().position();
    // The rectangle starts 64 pixels in and is 32 wide, so its centre is at 80 pixels, or 0.8
    // units.
    EXPECT_NEAR(p.x, (64 + 16) / 100.f, 1e-5f);         // rectangle centre
    EXPECT_NEAR(p.y, (128 - 32 - 32) / 100.f, 1e-5f);  // map is 128 px high
    auto* data = door->GetComponent<TiledObjectData>();
    ASSERT_TRUE(data);
    EXPECT_EQ(data->className, "Door");
    EXPECT_EQ(data->properties.GetInt("doorId"), 7);
    // Switch and door refer to each other, so whichever is made first points at an object that
    // does not exist yet. Links therefore have to be resolved after all objects are placed.
    EXPECT_EQ(data->Reference("switch"), Find("Layout/switch1"));
    EXPECT_EQ(Find("Layout/switch1")->GetComponent<TiledObjectData>()->Reference("door"), door);
    GameObject* crate = Find("Layout/crate");  // tile object: origin at its bottom-left
    ASSERT_TRUE(crate);
    // The tile's foot is at 128 pixels, the bottom of the map, so its centre lies 16 pixels above
    // it, at 0.16.
    EXPECT_NEAR(crate->transform().position().y, (128 - 128 + 16) / 100.f, 1e-5f);
}

TEST_F(Level, ObjectsCanCarryCollidersAndFactoriesBuildClasses) {
    std::string text = ReadFile(kMaps / "level.tmj");
    // The two new properties follow the door's tint, so they land on door1 and on no other object.
    text = Replace(text, "{ \"name\": \"tint\", \"type\": \"color\", \"value\": \"#ff00ff00\" }",
                   "{ \"name\": \"tint\", \"type\": \"color\", \"value\": \"#ff00ff00\" },"
                   "{ \"name\": \"collider\", \"type\": \"string\", \"value\": \"trigger\" },"
                   "{ \"name\": \"tag\", \"type\": \"string\", \"value\": \"RaycastArea\" }");
    int made = 0;
    // The factory captures a local counter by reference but is registered for the whole process,
    // so it must not outlive this test.
    TiledObjectFactories::Register("PlayerSpawner", [&](const PlacedObject& p) -> Result<GameObject*> {
        ++made;
        GameObject* go = World::Get().CreateObject("Spawner!", p.scene, true);
        go->transform().SetParent(p.layout, false);
        go->transform().SetLocalPosition({p.position.x, p.position.y, 0});
        return go;
    });
    const std::string error = Build(text);
    // Unregistered before the first ASSERT, since a failing one would return and leave the factory
    // behind.
    TiledObjectFactories::Unregister("PlayerSpawner");
    ASSERT_EQ(error, "");
    EXPECT_EQ(made, 1);
    GameObject* spawner = Find("Layout/Spawner!");
    ASSERT_TRUE(spawner);
    EXPECT_NEAR(spawner->transform().position().x, 0.40f, 1e-5f);
    GameObject* door = Find("Layout/door1");
    EXPECT_EQ(door->tag(), "RaycastArea");
    auto* box = door->GetComponent<BoxCollider2D>();
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isTrigger);
    Collider2D* out[4];
    // The box sits on the door's centre and the mask 1u << 0 picks layer 0. The last argument
    // decides whether triggers count.
    EXPECT_EQ(physics.OverlapBox({0.8f, 0.64f}, {0.1f, 0.1f}, 0, 1u << 0, out, 4, true), 1);
    EXPECT_EQ(out[0], box);
    EXPECT_EQ(physics.OverlapBox({0.8f, 0.64f}, {0.1f, 0.1f}, 0, 1u << 0, out, 4, false), 0);  // triggers only when asked
}

TEST_F(Level, BadContentFailsNamingWhereAndLeavesNothing) {
    // Each case swaps one piece of a good map for a broken one and lists fragments the message
    // must contain: where the mistake is and what it is.
    struct Case {
        const char* name;
        std::string from, to;
        std::vector<std::string> expect;
    } cases[] = {
        {"unknown physics layer", "\"value\": \"Solid\"", "\"value\": \"Soild\"",
         {"level.tmj", "layer \"World/Ground\"", "unknown physics layer \"Soild\""}},
        {"dangling object reference", "{ \"name\": \"door\", \"type\": \"object\", \"value\": 1 }",
         "{ \"name\": \"door\", \"type\": \"object\", \"value\": 42 }",
         {"object 2 \"switch1\"", "property \"door\" refers to object 42"}},
        {"bad collider kind", "{ \"name\": \"doorId\", \"type\": \"int\", \"value\": 7 },",
         "{ \"name\": \"doorId\", \"type\": \"int\", \"value\": 7 }, { \"name\": \"collider\", \"value\": \"solidish\" },",
         {"object 1 \"door1\"", "\"collider\" is \"solidish\""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken before the build, so that equality afterwards shows every object of the failed
        // level is gone again.
        size_t before = rt.world().objectCount();
        const std::string error = Build(Replace(ReadFile(kMaps / "level.tmj"), c.from, c.to));
        ASSERT_NE(error, "") << "the broken map was built";
        for (const std::string& s : c.expect) EXPECT_NE(error.find(s), std::string::npos) << error;
        EXPECT_EQ(rt.world().objectCount(), before);
        EXPECT_EQ(physics.colliderCount(), 0);
    }
}

TEST_F(Level, ANonConvexSlopeIsRefused) {
    fs::path dir = fs::temp_directory_path() / "gv_level_slope";
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The slope's polygon is in tiles.tsx, not in the map text, so editing the map in memory
    // cannot reach it. The whole set of files is copied and the tileset is changed on disk.
    for (const char* f : {"level.tmj", "door.tx", "bubble.tx", "tiles.tsx"}) fs::copy_file(kMaps / f, dir / f);
    std::string tsx = ReadFile(kMaps / "tiles.tsx");
    // The extra point (16, 20) dents the right side inward, which makes the outline concave. The
    // temporary stream closes at the end of this statement, so the file is complete before LoadMap
    // reads it.
    std::ofstream(dir / "tiles.tsx") << Replace(tsx, "points=\"0,32 32,32 32,0\"", "points=\"0,32 32,32 16,20 32,0\"");
    Result<TiledMap> r = LoadMap(dir / "level.tmj");
    // Loading accepts the polygon; it is only refused when BuildLevel makes a collision shape of
    // it.
    ASSERT_TRUE(r) << r.error().ToString();
    Result<void> b = BuildLevel(*r, *scene, built);
    ASSERT_FALSE(b);
    const std::string error = b.error().ToString();
    // The message counts cells as Tiled does, from the top: (3, 2) is grid cell (3, 1) of this map
    // with 4 rows.
    EXPECT_NE(error.find("layer \"World/Ground\", cell (3, 2)"), std::string::npos) << error;
    EXPECT_NE(error.find("not a convex polygon"), std::string::npos) << error;
    // This test bypasses Build, so it has to discard the partly built objects itself.
    rt.world().DiscardBuilt(built.roots);
    fs::remove_all(dir);
}

TEST(SlopeShape, FlipsMirrorThePolygon) {
    MapObject col;
    col.shape = ObjectShape::Polygon;
    col.points = {{0, 32}, {32, 32}, {32, 0}};  // rises to the right
    struct Case {
        uint32_t flags;
        // Where the point (32, 0) ends up. Unflipped, that is (32 - 16) / 100 = 0.16 across and
        // (16 - 0) / 100 = 0.16 up. The diagonal flip turns it into (0, 32), which gives -0.16 for
        // both.
        Vec2 highCorner;  // the vertex at the top, cell-centred world units
    } cases[] = {
        {0, {0.16f, 0.16f}},
        {kFlipHorizontal, {-0.16f, 0.16f}},
        {kFlipVertical, {0.16f, -0.16f}},
        {kFlipHorizontal | kFlipVertical, {-0.16f, -0.16f}},
        {kFlipDiagonal, {-0.16f, -0.16f}},  // x/y swapped in Tiled's y-down frame
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        ConvexPolygon p;
        // A tile reference carries the tile number and the flip flags in one integer, so or-ing a
        // flag onto 5 gives a flipped tile for Decode to take apart.
        ASSERT_TRUE(SlopeShape(col, TileRef::Decode(5 | c.flags), 32, 32, 100, p));
        ASSERT_EQ(p.count, 3);
        // Exactly one vertex is the lone corner off the full edge pair: the
        // one not shared with the flipped square's opposite corner.
        int found = 0;
        // The order of the vertices is left open, so all three are compared, with a tolerance for
        // rounding, and the matches are counted.
        for (int i = 0; i < 3; ++i)
            found += std::fabs(p.vertices[i].x - c.highCorner.x) < 1e-6f && std::fabs(p.vertices[i].y - c.highCorner.y) < 1e-6f;
        EXPECT_EQ(found, 1);
    }
}

TEST(CheckMap, PrintsTheSummaryOrTheError) {
    std::ostringstream out;
    EXPECT_EQ(CheckMapMain((kMaps / "level.tmj").string(), out), 0);
    std::string s = out.str();
    for (const char* want : {"6x4 tiles of 32x32 px", "tile layer \"World/Ground\": 6x4 cells, tag \"Ground\", physics layer \"Solid\"",
                             "6 solid, 2 slope, 1 breakable", "tile layer \"World/OneWay\"", "objects: 8",
                             "Door 1", "DoorLocked 1", "DoorSwitch 1", "(no class) 1"})
        EXPECT_NE(s.find(want), std::string::npos) << want << "\n" << s;

    fs::path bad = fs::temp_directory_path() / "gv_check_bad.tmj";
    // One setting changed in the good map is enough to make it unusable; the file is written out
    // because CheckMapMain takes a path.
    std::ofstream(bad) << Replace(ReadFile(kMaps / "level.tmj"), "\"infinite\": false", "\"infinite\": true");
    std::ostringstream err;
    // The return value serves as the exit code, and the error goes to the same stream as the
    // summary.
    EXPECT_EQ(CheckMapMain(bad.string(), err), 1);
    EXPECT_NE(err.str().find("error: "), std::string::npos);
    EXPECT_NE(err.str().find("infinite maps are not supported"), std::string::npos) << err.str();
    fs::remove(bad);
}

TEST(TiledLevels, LoadThroughTheSceneManagerAsLevelScenes) {
    fs::path root = fs::temp_directory_path() / "gv_level_content";
    fs::remove_all(root);
    fs::create_directories(root / "levels");
    for (const char* f : {"level.tmj", "door.tx", "bubble.tx", "tiles.tsx"}) fs::copy_file(kMaps / f, root / "levels" / f);
    // The resource root is shared by the whole process, so the old value is kept and put back at
    // the end.
    std::string previousRoot = Resources::Root();
    Resources::SetRoot(root.string());
    Layers::ResetToDefaults();
    Layers::SetName(8, "Solid");
    Layers::SetName(9, "OneWay");
    {
        // The inner block destroys the scene manager, physics and runtime, in that order, before
        // the root is restored and the content directory is deleted.
        Runtime rt{RuntimeConfig{0.02}};
        PhysicsWorld physics{&rt};
        SceneManager sm(rt);
        RegisterTiledLevels(sm);
        // A level's scene name is its file name without the extension, found in the levels
        // directory below the root.
        EXPECT_TRUE(sm.SceneExists("level"));
        Result<void> loaded = sm.LoadSceneNow("level", LoadSceneMode::Single);
        ASSERT_TRUE(loaded) << loaded.error().ToString();
        Scene* s = sm.GetSceneByName("level");
        ASSERT_TRUE(s);
        EXPECT_NE(s->FindRoot("Layout"), nullptr);
        EXPECT_NE(s->FindRoot("Tiles"), nullptr);
        rt.RunFrame();  // the physics step syncs the level's colliders
        RaycastHit2D h;
        // x 0.3 falls in column 0, which spans 0.16 to 0.48 because of the group's offset.
        EXPECT_TRUE(physics.Raycast({0.3f, 2.f}, {0, -1}, 5, 1u << 8, h));
        // A broken level fails to load and leaves nothing behind.
        std::ofstream(root / "levels/broken.tmj") << "{ \"type\": \"map\" ";
        // The file was written after RegisterTiledLevels ran, yet the failure has to name it.
        Result<void> broken = sm.LoadSceneNow("broken", LoadSceneMode::Additive);
        ASSERT_FALSE(broken);
        EXPECT_NE(broken.error().ToString().find("broken.tmj"), std::string::npos) << broken.error().ToString();
        EXPECT_EQ(sm.GetSceneByName("broken"), nullptr);
    }
    Resources::SetRoot(previousRoot);
    Layers::ResetToDefaults();
    fs::remove_all(root);
}

namespace {

struct TestDoor : Component {
    int doorId = 0;
    Color tint;
    // Registered as "switch", the property's name in the map; that word is a C++ keyword and
    // cannot name a member.
    Handle<GameObject> switchObject;
};

struct TestSwitch : Component {
    // The map property refers to an object, while this handle wants the TestDoor on it, so linking
    // has to go from the object to its component.
    Handle<TestDoor> door;
    float delay = 0.f;
};

// Registered names are matched exactly against an object's class and property names, so the
// strings here must agree with the map, including case.
void RegisterClassComponents() {
    ComponentRegistry::Get()
        .Register<TestDoor>("TestDoor")
        .Field("doorId", &TestDoor::doorId)
        .Field("tint", &TestDoor::tint)
        .Field("switch", &TestDoor::switchObject);
    ComponentRegistry::Get()
        .Register<TestSwitch>("TestSwitch")
        .Field("door", &TestSwitch::door)
        .Custom("timing", "Timing", [](TestSwitch& s, const Value& v, LoadContext&) -> Result<void> {
            // A value that is no object and an object without a delay both leave d null, so the
            // next line covers both along with a delay that is not a number.
            const Value* d = v.IsObject() ? v.Find("delay") : nullptr;
            if (!d || !d->IsNumber()) return Error{"", "timing needs a delay"};
            s.delay = static_cast<float>(d->AsNumber());
            return {};
        });
}

}  // namespace

TEST_F(Level, ObjectsWhoseClassIsAComponentGetItWithTheirPropertiesAsFields) {
    RegisterClassComponents();
    std::string text = ReadFile(kMaps / "level.tmj");
    // The closing quote keeps this from matching longer class names such as DoorLocked. The map
    // writes the class under "type" in one place and under "class" in the other, and both must
    // work.
    text = Replace(text, "\"type\": \"Door\"", "\"type\": \"TestDoor\"");
    text = Replace(text, "\"class\": \"DoorSwitch\"", "\"class\": \"TestSwitch\"");
    std::string error = Build(text);
    ASSERT_EQ(error, "");
    GameObject* door = Find("Layout/door1");
    ASSERT_TRUE(door);
    auto* d = door->GetComponent<TestDoor>();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->doorId, 7);
    // In #ff00ff00 the first pair is alpha, so the door is opaque green. Read as red, green, blue,
    // alpha it would be a fully transparent magenta.
    EXPECT_EQ(d->tint, (Color{0.f, 1.f, 0.f, 1.f})) << "Tiled writes #AARRGGBB";
    auto* s = Find("Layout/switch1")->GetComponent<TestSwitch>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->door.Get(), d) << "object references link the placed objects";
    EXPECT_EQ(d->switchObject.Get(), s->gameObject());
    EXPECT_FLOAT_EQ(s->delay, 0.5f);
    // A property that no component of the class has is an error naming it.
    std::string bad = Replace(text, "\"name\": \"doorId\"", "\"name\": \"doorID\"");
    // The first level is still in the world. It is discarded and the record cleared, so the second
    // build starts from an empty scene again.
    rt.world().DiscardBuilt(built.roots);
    built = {};
    error = Build(bad);
    ASSERT_NE(error, "") << "an unknown property was accepted";
    EXPECT_NE(error.find("property \"doorID\": no component of class \"TestDoor\" has that field"), std::string::npos)
        << error;
}

// A layer drawn with parallax keeps its factors in the level, and its
// origin is the map's parallax origin in world units (y up from the map's
// foot): with the view centred there the layer draws where it was authored.
TEST_F(Level, AParallaxLayerDrawsAtItsFactorsAboutTheMapsOrigin) {
    ArtLibrary art;
    // Made current before the level is built, so the tilemap renderers can find the sprites added
    // below under the tiles' names.
    art.MakeCurrent();
    ArtShape sq;
    sq.kind = ArtShape::Kind::Rect;
    sq.points = {{0.f, 0.f}, {32.f, 32.f}};
    sq.hasFill = true;
    for (const char* name : {"tile_solid", "tile_wall", "tile_oneway", "tile_slope_up", "tile_breakable"})
        art.AddSprite(name, 32, 32, 100.f, {0.5f, 0.5f}, {sq});
    std::string text = Replace(ReadFile(kMaps / "level.tmj"), "\"offsetx\": 4, \"opacity\"",
                               "\"offsetx\": 4, \"parallaxx\": 0.5, \"parallaxy\": 0.25, \"opacity\"");
    // The origin in pixels counts from the top: (64, 32) becomes x 0.64 and y (128 - 32) / 100 =
    // 0.96.
    text = Replace(text, "\"infinite\": false,", "\"infinite\": false, \"parallaxoriginx\": 64, \"parallaxoriginy\": 32,");
    text = Replace(text, "\"visible\": false,", "\"visible\": true,");  // the one-way layer is drawn
    ASSERT_EQ(Build(text), "");
    GameObject* oneWay = Find("Tiles/OneWay");
    GameObject* ground = Find("Tiles/Ground");
    ASSERT_TRUE(oneWay && ground);
    auto* r = oneWay->GetComponent<TilemapRenderer>();
    ASSERT_TRUE(r);
    EXPECT_FLOAT_EQ(r->parallaxFactor().x, 0.5f);
    EXPECT_FLOAT_EQ(r->parallaxFactor().y, 0.25f);
    ASSERT_TRUE(ground->GetComponent<TilemapRenderer>());
    EXPECT_FALSE(ground->GetComponent<TilemapRenderer>()->HasParallax());
    // The view centred on the origin (0.64, 1.28 − 0.32 = 0.96): the layer's
    // cells where a plain layer would put them; 2 units right, 1 unit right.
    auto draw = [&](float cx, float cy) {
        // A window of 2 x 2 units about the given centre, shown on 200 x 200 pixels, hence 100
        // pixels per unit.
        DrawList out;
        out.view.world = Rect{cx - 1.f, cy - 1.f, 2.f, 2.f};
        out.view.viewport = Rect{0.f, 0.f, 200.f, 200.f};
        out.view.pixelsPerUnit = 100.f;
        r->EmitDraw(out);
        // Starts far out of range, so a layer that draws nothing fails the comparison instead of
        // passing by chance.
        float minX = 1e9f;
        // Commands hold screen pixels; dividing by 100 and adding the view's left edge brings them
        // back to world units.
        for (const DrawCmd& c : out.cmds) minX = std::min(minX, out.view.world.x + c.x / 100.f);
        return minX;
    };
    // Cells (1, 1) and (2, 1) at x 0.32 + the offsets 0.16 + 0.04 = 0.52.
    EXPECT_NEAR(draw(0.64f, 0.96f), 0.52f, 0.011f);
    // The camera moved 2 units and a layer with factor 0.5 follows by half of that: 0.52 + 1 =
    // 1.52. The tolerance is about one pixel.
    EXPECT_NEAR(draw(2.64f, 0.96f), 1.52f, 0.011f) << "half of the camera's 2 units";
}
