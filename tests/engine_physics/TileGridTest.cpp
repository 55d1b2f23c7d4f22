/*
 * Checks ray casts and overlap queries on a tile grid against independently computed answers.
 * MakeGrid turns the character picture into full and sloped cells, Box2DTiles copies that grid
 * into a Box2D world, and BruteForce tries every non-empty cell with the same polygon routine that
 * the shape tests compare with Box2D. Hits are compared mainly by their fraction along the ray, so
 * both sides must be given the same two end points. The other tests cover overlaps where mere
 * contact must not count, layer masks built from names, and what cell access outside the grid does
 * in debug and release builds.
 */
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cstring>
#include <functional>
#include <string>
#include <random>

#include "engine/object/Layers.hpp"
#include "engine/physics/LayerMasks.hpp"
#include "engine/physics/TileGrid.hpp"

using namespace engine;

namespace {

// A small fixture level, bottom row first in the picture below reversed:
// row strings are written top row first. '#' full, '/' a 45° slope rising
// to the right, '\' one rising to the left, '.' empty.
const char* kLevel[] = {
    "..........",
    "...##.....",
    "........#.",
    "./#\\...##.",
    "##########",
};
constexpr float kCell = 0.32f;

// Shape vertices are relative to the centre of a cell, so the two triangles fill half a cell each:
// with s = 0.16, the rising one runs (-0.16, -0.16), (0.16, -0.16), (0.16, 0.16),
// counter-clockwise. A shape is registered once and cells refer to it by the index AddShape
// returned, so registration has to come before the loop.
TileGrid MakeGrid() {
    int h = static_cast<int>(std::size(kLevel));
    int w = static_cast<int>(std::strlen(kLevel[0]));
    TileGrid g(w, h, kCell, kCell);
    float s = kCell * 0.5f;
    Vec2 up[3] = {{-s, -s}, {s, -s}, {s, s}};
    Vec2 down[3] = {{-s, -s}, {s, -s}, {-s, s}};
    ConvexPolygon pu, pd;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function that returns a grid.
    EXPECT_TRUE(ConvexPolygon::FromPoints(up, 3, pu));
    EXPECT_TRUE(ConvexPolygon::FromPoints(down, 3, pd));
    int su = g.AddShape(pu), sd = g.AddShape(pd);
    for (int row = 0; row < h; ++row)
        for (int x = 0; x < w; ++x) {
            // The picture is stored top row first while y grows upwards, so rows are flipped: with
            // h = 5, row 4 (the floor) becomes y = 0 and row 3 (the slopes) becomes y = 1.
            int y = h - 1 - row;
            char c = kLevel[row][x];
            if (c == '#') g.SetFull(x, y);
            if (c == '/') g.SetShape(x, y, su);
            if (c == '\\') g.SetShape(x, y, sd);
        }
    return g;
}

/// The same tiles, one Box2D static body per tile, as a general engine would.
struct Box2DTiles {
    // The world only answers ray casts and is not stepped, so gravity plays no part.
    b2World world{b2Vec2(0.f, 0.f)};
    // The tiles are copied once, here; a cell changed in the grid afterwards would not show up in
    // this world.
    explicit Box2DTiles(const TileGrid& g) {
        for (int y = 0; y < g.height(); ++y)
            for (int x = 0; x < g.width(); ++x) {
                if (g.Kind(x, y) == CellKind::Empty) continue;
                b2BodyDef bd;
                Vec2 c = g.CellCenter(x, y);
                // The body sits at the cell's centre, which lets the grid's centre-relative
                // vertices go into the fixture unchanged.
                bd.position.Set(c.x, c.y);
                b2Body* b = world.CreateBody(&bd);
                b2PolygonShape shape;
                const ConvexPolygon& p = g.ShapeOf(x, y);
                if (g.Kind(x, y) == CellKind::Full) {
                    shape.SetAsBox(g.cellWidth() * 0.5f, g.cellHeight() * 0.5f);
                } else {
                    // Eight is Box2D's default limit on polygon vertices. A shape registered for
                    // these tests must stay within it; the ones from MakeGrid have three.
                    b2Vec2 v[8];
                    for (int i = 0; i < p.count; ++i) v[i].Set(p.vertices[i].x, p.vertices[i].y);
                    shape.Set(v, p.count);
                }
                b->CreateFixture(&shape, 0.f);
            }
    }
    // Collects the nearest hit of one cast. A fresh object is needed for each ray, because hit and
    // fraction keep their values between reports.
    struct Closest : b2RayCastCallback {
        bool hit = false;
        b2Vec2 point, normal;
        float fraction = 1.f;
        float ReportFixture(b2Fixture*, const b2Vec2& p, const b2Vec2& n, float f) override {
            hit = true;
            point = p;
            normal = n;
            fraction = f;
            // Returning the fraction tells Box2D to cut the ray off at this hit. Fixtures are
            // reported in no particular order, so this is what makes the last report the closest
            // one; returning 1 would leave whichever fixture came last.
            return f;
        }
    };
    Closest Cast(Vec2 a, Vec2 b) {
        Closest cb;
        world.RayCast(&cb, b2Vec2(a.x, a.y), b2Vec2(b.x, b.y));
        return cb;
    }
};

/// Brute force over every cell: the truth the traversal must match.
bool BruteForce(const TileGrid& g, Vec2 p1, Vec2 p2, GridRayHit& best) {
    bool found = false;
    float maxF = 1.f;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x) {
            if (g.Kind(x, y) == CellKind::Empty) continue;
            Vec2 c = g.CellCenter(x, y);
            float f;
            Vec2 n;
            // Subtracting the centre from both ends moves the ray into the cell's own coordinates;
            // a shift does not change the fraction, so results of different cells compare
            // directly. On a tie the strict comparison keeps the cell scanned first, lowest row
            // and then lowest column.
            if (RayCastPolygon(g.ShapeOf(x, y), p1 - c, p2 - c, maxF, f, n) && (!found || f < best.fraction)) {
                found = true;
                best = {f, n, x, y};
                maxF = f;
            }
        }
    return found;
}

}  // namespace

// No expected outcome is written in the table: Box2D's answer is the expectation, also for the
// graze along the edge. Through the middle, the ray from x = -2 to 2 meets the face at -0.5, so
// the fraction is 1.5 / 4 = 0.375 with normal (-1, 0). The short ray ends at -0.6, 0.1 before that
// face.
TEST(ShapeMath, BoxRayCastMatchesBox2D) {
    ConvexPolygon box = ConvexPolygon::Box(0.5f, 0.25f);
    b2PolygonShape ref;
    ref.SetAsBox(0.5f, 0.25f);
    b2Transform xf;
    xf.SetIdentity();
    struct Case {
        Vec2 p1, p2;
    } cases[] = {
        {{-2, 0}, {2, 0}},          // through the middle
        {{0, 2}, {0, -2}},          // from above
        {{0, 0}, {3, 0}},           // starts inside: no hit
        {{-2, 0.25f}, {2, 0.25f}},  // grazes the top edge
        {{-2, 1}, {2, 1}},          // misses
        {{-1, -1}, {1, 1}},         // diagonal
        {{-2, 0}, {-0.6f, 0}},      // too short
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1.x << "," << c.p1.y << " -> " << c.p2.x << "," << c.p2.y);
        float f = 0;
        Vec2 n;
        bool ours = RayCastPolygon(box, c.p1, c.p2, 1.f, f, n);
        b2RayCastInput in{b2Vec2(c.p1.x, c.p1.y), b2Vec2(c.p2.x, c.p2.y), 1.f};
        b2RayCastOutput out;
        bool theirs = ref.RayCast(&out, in, xf, 0);
        ASSERT_EQ(ours, theirs);
        // On a miss neither side has a meaningful fraction or normal, so only hits are compared
        // further.
        if (ours) {
            EXPECT_FLOAT_EQ(f, out.fraction);
            EXPECT_FLOAT_EQ(n.x, out.normal.x);
            EXPECT_FLOAT_EQ(n.y, out.normal.y);
        }
    }
}

// Both boxes have half extents of 0.5, so they share an edge at an offset of exactly 1 and must
// not overlap there. At (0.7, 0.7) they reach 0.3 into each other on both axes.
TEST(ShapeMath, OverlapIsExactWithoutSkin) {
    ConvexPolygon a = ConvexPolygon::Box(0.5f, 0.5f);
    struct Case {
        Vec2 offset;
        bool overlaps;
    } cases[] = {
        {{0.99f, 0}, true}, {{1.0f, 0}, false}, {{1.01f, 0}, false}, {{0, -1.005f}, false}, {{0.7f, 0.7f}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset.x << "," << c.offset.y);
        EXPECT_EQ(PolygonsOverlap(a, ConvexPolygon::Box(0.5f, 0.5f, c.offset)), c.overlaps);
    }
    // Box2D's own test counts 0.01 apart as touching (its polygon radius):
    // the reason ours is separate.
    b2PolygonShape s1, s2;
    s1.SetAsBox(0.5f, 0.5f);
    // The second box starts at x = 0.51 and the first ends at 0.5. That gap of 0.01 is less than
    // the two polygon radii of 0.01 each added together, so Box2D reports an overlap.
    s2.SetAsBox(0.5f, 0.5f, b2Vec2(1.01f, 0.f), 0.f);
    b2Transform xf;
    xf.SetIdentity();
    EXPECT_TRUE(b2TestOverlap(&s1, 0, &s2, 0, xf, xf));

    Vec2 tri[3] = {{0, 0}, {1, 0}, {1, 1}};
    ConvexPolygon slope;
    ASSERT_TRUE(ConvexPolygon::FromPoints(tri, 3, slope));
    // The slope is the line y = x. This box's lowest right corner is (0.3, 0.4), above the line,
    // although the bounding boxes overlap; the next box's corner (0.9, 0.4) lies below it.
    EXPECT_FALSE(PolygonsOverlap(slope, ConvexPolygon::Box(0.1f, 0.1f, {0.2f, 0.5f})));  // above the slope
    EXPECT_TRUE(PolygonsOverlap(slope, ConvexPolygon::Box(0.1f, 0.1f, {0.8f, 0.5f})));
    EXPECT_TRUE(SegmentOverlapsPolygon({-1, 0.5f}, {2, 0.5f}, slope));
    EXPECT_FALSE(SegmentOverlapsPolygon({-1, 1.5f}, {2, 1.5f}, slope));
    EXPECT_FALSE(SegmentOverlapsPolygon({-1, 0}, {2, 0}, slope));  // along the bottom edge: touching only

    // The third point dents the outline inwards. FromPoints has to refuse such a list and not
    // quietly return its convex hull, which would fill the dent.
    Vec2 concave[4] = {{0, 0}, {2, 0}, {1, 0.2f}, {1, 2}};
    ConvexPolygon bad;
    EXPECT_FALSE(ConvexPolygon::FromPoints(concave, 4, bad));
}

// Origins and lengths are written in cells and scaled by c, so they can be read off the picture.
// Down onto a slope: x = 1.3 is 0.3 into the slope cell, where the surface is at y = 1.3; from y =
// 2.5 that is 1.2 of a length of 2, a fraction of 0.6. A ray starting inside a tile passes that
// tile but can still hit the next: from x = 0.2 it meets the border at x = 1 after 0.8 of 2, a
// fraction of 0.4.
TEST(TileGrid, RayCastsAnswerLikeTheSameTilesAsBox2DBoxes) {
    TileGrid grid = MakeGrid();
    Box2DTiles box2d(grid);
    const float c = kCell;
    struct Case {
        const char* name;
        Vec2 origin, dir;
        float length;
    } cases[] = {
        {"down onto the floor", {0.5f * c, 3.f * c}, {0, -1}, 3.f * c},
        {"down onto a slope", {1.3f * c, 2.5f * c}, {0, -1}, 2.f * c},
        {"down onto the other slope", {3.6f * c, 2.5f * c}, {0, -1}, 2.f * c},
        {"right into a slope's face", {0.1f * c, 1.2f * c}, {1, 0}, 3.f * c},
        {"left into a wall", {6.8f * c, 1.5f * c}, {-1, 0}, 4.f * c},
        {"up into a ceiling", {3.5f * c, 2.1f * c}, {0, 1}, 2.f * c},
        {"too short to reach", {0.5f * c, 3.f * c}, {0, -1}, 1.5f * c},
        {"starts inside the floor", {5.5f * c, 0.5f * c}, {0, -1}, 1.f * c},
        {"starts inside, exits into the next tile", {0.2f * c, 0.5f * c}, {1, 0}, 2.f * c},
        {"starts inside, rises out", {5.5f * c, 0.5f * c}, {0, 1}, 3.f * c},
        {"grazes a tile top exactly", {4.5f * c, 1.f * c}, {1, 0}, 5.f * c},
        {"along a column border", {7.f * c, 3.5f * c}, {0, -1}, 3.f * c},
        {"diagonal down-right", {2.f * c, 4.5f * c}, {0.7071f, -0.7071f}, 6.f * c},
        {"diagonal up-left", {9.5f * c, 1.2f * c}, {-0.8f, 0.6f}, 8.f * c},
        {"shallow across many columns", {0.1f * c, 2.9f * c}, {0.995f, -0.0998f}, 10.f * c},
        {"from outside the grid", {-1.f * c, 1.5f * c}, {1, 0}, 4.f * c},
        {"over the top of the grid", {0.5f * c, 6.f * c}, {1, 0}, 9.f * c},
        {"long ray down from high above", {8.5f * c, 20.f * c}, {0, -1}, 30.f * c},
        {"into a slope from the side it rises", {3.9f * c, 1.1f * c}, {-1, 0}, 2.f * c},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Vec2 p2 = k.origin + k.dir * k.length;
        GridRayHit g;
        bool ours = grid.Raycast(k.origin, p2, 1.f, g);
        auto ref = box2d.Cast(k.origin, p2);
        ASSERT_EQ(ours, ref.hit);
        if (!ours) continue;
        // The point is worked out from the fraction with the same interpolation Box2D uses, so a
        // difference here means a different fraction or different end points.
        Vec2 point = k.origin * (1.f - g.fraction) + p2 * g.fraction;
        EXPECT_NEAR(g.fraction, ref.fraction, 1e-5f);
        EXPECT_NEAR(point.x, ref.point.x, 1e-5f);
        EXPECT_NEAR(point.y, ref.point.y, 1e-5f);
        EXPECT_NEAR(g.normal.x, ref.normal.x, 1e-5f);
        EXPECT_NEAR(g.normal.y, ref.normal.y, 1e-5f);
    }
}

// The seed is fixed, so a ray number in a failure message names the same ray on the next run with
// the same standard library.
TEST(TileGrid, TraversalFindsTheSameHitAsTestingEveryCell) {
    TileGrid grid = MakeGrid();
    std::mt19937 rng(1234);
    // The grid measures 3.2 by 1.6, so starts also fall outside it on all four sides, and the
    // longest rays can cross it from corner to corner.
    std::uniform_real_distribution<float> px(-0.5f, 10.5f * kCell), py(-0.5f, 5.5f * kCell), ang(0.f, 6.2831853f),
        len(0.01f, 4.f);
    int hits = 0;
    for (int i = 0; i < 5000; ++i) {
        Vec2 p1{px(rng), py(rng)};
        float a = ang(rng);
        // Snap a quarter of the rays to axis directions and cell borders: the
        // cases a sloppy traversal gets wrong.
        if (i % 4 == 0) {
            // Among the snapped rays the direction cycles through 0, 90, 180 and 270 degrees: i =
            // 0, 4, 8, 12, then 0 again at i = 16. With y rounded to a multiple of 0.32, the
            // horizontal ones run along the border between two rows.
            a = (i / 4 % 4) * 1.5707963f;
            p1.y = std::round(p1.y / kCell) * kCell;
        }
        Vec2 p2 = p1 + Vec2{std::cos(a), std::sin(a)} * len(rng);
        GridRayHit fast, slow;
        bool f = grid.Raycast(p1, p2, 1.f, fast);
        bool s = BruteForce(grid, p1, p2, slow);
        ASSERT_EQ(f, s) << "ray " << i;
        if (f) {
            ++hits;
            // Only the fraction is compared: a ray through a shared border or corner can meet two
            // cells at the same distance, and either is a correct answer.
            ASSERT_NEAR(fast.fraction, slow.fraction, 1e-6f) << "ray " << i;
        }
    }
    // Guards against a test that passes because nearly every ray misses.
    EXPECT_GT(hits, 1000);
}

// A box centred at 1.5 cells with a half height of 0.5 has its bottom exactly on the floor's top
// at 1, and contact is not overlap. On the slope, the box at (1.2, 1.6) has its lower right corner
// at (1.3, 1.4), above the surface height of 1.3; the one at (1.8, 1.5) has it at (1.9, 1.3),
// below 1.9. An area wholly outside the grid finds nothing.
TEST(TileGrid, OverlapReadsTheCellsUnderTheArea) {
    TileGrid grid = MakeGrid();
    const float c = kCell;
    struct Case {
        const char* name;
        Vec2 center;
        float hx, hy;
        bool overlaps;
    } cases[] = {
        {"resting exactly on the floor", {5.f * c, 1.5f * c}, 0.4f * c, 0.5f * c, false},
        {"0.01 above the floor", {5.f * c, 1.5f * c + 0.01f}, 0.4f * c, 0.5f * c, false},
        {"sunk into the floor", {5.f * c, 1.5f * c - 0.01f}, 0.4f * c, 0.5f * c, true},
        {"above a slope's low side", {1.2f * c, 1.6f * c}, 0.1f * c, 0.2f * c, false},
        {"inside a slope's high side", {1.8f * c, 1.5f * c}, 0.1f * c, 0.2f * c, true},
        {"in open air", {6.f * c, 3.5f * c}, 0.3f * c, 0.3f * c, false},
        {"outside the grid", {-3.f * c, 1.f * c}, 0.3f * c, 0.3f * c, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(grid.Overlaps(ConvexPolygon::Box(k.hx, k.hy, k.center)), k.overlaps);
    }
}

TEST(LayerMasks, MasksFromNamesReportUnknownLayers) {
    // Layer names are shared by the whole process: the first reset drops names set elsewhere, the
    // last keeps these three from reaching other tests.
    Layers::ResetToDefaults();
    Layers::SetName(8, "Solid");
    Layers::SetName(9, "MovingPlatform");
    Layers::SetName(10, "1wayTile");
    // Comma and bar are mixed on purpose, and one name starts with a digit, which must still be
    // read as a name.
    auto mask = LayerMaskFromText("Solid, MovingPlatform|1wayTile");
    ASSERT_TRUE(mask) << mask.error().ToString();
    EXPECT_EQ(*mask, (1u << 8) | (1u << 9) | (1u << 10));
    auto unknown = LayerMaskFromNames({"Solid", "Soldi"});
    // One unknown name fails the whole call; a mask without it would silently miss collisions.
    ASSERT_FALSE(unknown);
    EXPECT_NE(unknown.error().ToString().find("\"Soldi\""), std::string::npos);
    Layers::ResetToDefaults();
}

// Cells outside the grid and unregistered shapes are programming errors: a
// debug build stops there naming the place; a release build answers an empty
// cell and leaves the grid as it was.
TEST(TileGridDeathTest, CellsOutsideTheGridAreAssertedThenReadAsEmpty) {
    // The threadsafe style runs the test binary again for each death check, where the default only
    // forks the running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TileGrid grid(4, 3, 1.f, 1.f);
    grid.SetFull(0, 0);
    // The only shape registered here, so shape + 1 below is an index the grid does not know.
    const int shape = grid.AddShape(ConvexPolygon::Box(0.5f, 0.25f, {0.f, -0.25f}));
    struct Case {
        const char* name;
        std::function<void(TileGrid&)> call;
        const char* message;
    } cases[] = {
        {"Kind left of the grid", [](TileGrid& g) { (void)g.Kind(-1, 0); }, "cell outside the grid"},
        {"Kind above the grid", [](TileGrid& g) { (void)g.Kind(0, 3); }, "cell outside the grid"},
        {"Kind one past the last column", [](TileGrid& g) { (void)g.Kind(4, 2); }, "cell outside the grid"},
        {"ShapeOf outside", [](TileGrid& g) { (void)g.ShapeOf(9, 9); }, "cell outside the grid"},
        {"SetFull outside", [](TileGrid& g) { g.SetFull(4, 0); }, "cell outside the grid"},
        {"SetEmpty outside", [](TileGrid& g) { g.SetEmpty(0, -1); }, "cell outside the grid"},
        {"SetShape outside", [shape](TileGrid& g) { g.SetShape(-1, -1, shape); }, "cell outside the grid"},
        {"SetShape of an unregistered shape", [shape](TileGrid& g) { g.SetShape(1, 1, shape + 1); },
         "shape not registered"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // In a debug build the call runs in a child process that has to die with this message.
        // With NDEBUG it runs right here on grid, which is why the checks after the loop can look
        // for stray writes.
        EXPECT_DEBUG_DEATH(k.call(grid), std::string("TileGrid\\.(hpp|cpp):[0-9]+: assertion failed: TileGrid: ") +
                                             k.message);
    }
#ifdef NDEBUG
    // Compiled for release builds only, since in a debug build this very call would stop the test.
    // The count matters because a bad index can land on a real cell: stored row by row, (4, 0) in
    // a grid 4 wide would be (0, 1).
    EXPECT_EQ(grid.Kind(-1, 0), CellKind::Empty);
    EXPECT_EQ(grid.Kind(1, 1), CellKind::Empty) << "an unregistered shape is not set";
    EXPECT_EQ(grid.SolidCount(), 1) << "no write outside the grid landed inside it";
#endif
    EXPECT_EQ(grid.Kind(0, 0), CellKind::Full);
}
