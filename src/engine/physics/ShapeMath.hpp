#pragma once
// Exact geometry shared by the tile grids and the Box2D side of the queries.
//
// Ray casts follow Box2D 2.4's polygon ray cast step for step (same
// arithmetic, same edge order), so a tile cell and the same tile built as a
// Box2D box give the same fraction and normal; like Box2D's, a ray that
// starts inside a shape does not hit it.
//
// Overlaps are exact against the shapes, without Box2D's polygon skin
// radius: shapes that only touch (or are a hair apart) do not overlap.

#include "engine/math/Vector.hpp"

namespace engine {

/// A convex polygon of up to 8 vertices, counter-clockwise, with outward
/// unit normals (normal i belongs to the edge from vertex i to i+1).
struct ConvexPolygon {
    static constexpr int kMaxVertices = 8;
    Vec2 vertices[kMaxVertices];
    Vec2 normals[kMaxVertices];
    int count = 0;

    /// An axis-aligned box of half sizes hx, hy around `center`, with the
    /// vertex order Box2D's SetAsBox uses.
    static ConvexPolygon Box(float hx, float hy, Vec2 center = {});
    /// From 3..8 points in either winding. Returns false (and leaves `out`
    /// empty) when they are not a strictly convex polygon.
    static bool FromPoints(const Vec2* pts, int n, ConvexPolygon& out);
    void ComputeNormals();
    /// The same polygon moved by `offset`.
    ConvexPolygon Translated(Vec2 offset) const;
    void Bounds(Vec2& lo, Vec2& hi) const;
};

/// Box2D's polygon ray cast on a ray from p1 to p2 (in the polygon's frame)
/// limited to `maxFraction`. True with the entry fraction and the normal of
/// the entered edge; false when missed or when p1 lies inside.
bool RayCastPolygon(const ConvexPolygon& poly, Vec2 p1, Vec2 p2, float maxFraction, float& fraction,
                    Vec2& normal);

/// Two-sided segment a-b (Box2D's edge ray cast).
bool RayCastSegment(Vec2 a, Vec2 b, Vec2 p1, Vec2 p2, float maxFraction, float& fraction, Vec2& normal);

/// Strict separating-axis test: true when the interiors intersect.
bool PolygonsOverlap(const ConvexPolygon& a, const ConvexPolygon& b);
/// True when the open segment a-b passes through the interior of `poly`.
bool SegmentOverlapsPolygon(Vec2 a, Vec2 b, const ConvexPolygon& poly);

}  // namespace engine
