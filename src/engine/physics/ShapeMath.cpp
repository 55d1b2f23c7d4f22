/*
 * Builds convex polygons and answers ray casts and overlap tests on them, keeping no state between
 * calls. The polygon tests rely on the normals stored beside the vertices: Box writes them
 * directly, FromPoints settles the winding and then has ComputeNormals derive them. Vertices
 * filled in by hand need ComputeNormals before any polygon test. The overlap tests look for an
 * axis on which the two projections do not cross.
 */
#include "engine/physics/ShapeMath.hpp"

#include <cmath>

namespace engine {

namespace {
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
}  // namespace

ConvexPolygon ConvexPolygon::Box(float hx, float hy, Vec2 c) {
    ConvexPolygon p;
    p.count = 4;
    p.vertices[0] = {c.x - hx, c.y - hy};
    p.vertices[1] = {c.x + hx, c.y - hy};
    p.vertices[2] = {c.x + hx, c.y + hy};
    p.vertices[3] = {c.x - hx, c.y + hy};
    p.normals[0] = {0.f, -1.f};
    p.normals[1] = {1.f, 0.f};
    p.normals[2] = {0.f, 1.f};
    p.normals[3] = {-1.f, 0.f};
    return p;
}

void ConvexPolygon::ComputeNormals() {
    for (int i = 0; i < count; ++i) {
        // In counter-clockwise order the edge (1, 0) gives the normal (0, -1), which points
        // outward. A zero-length edge gets a zero normal instead of a division by zero.
        Vec2 e = vertices[(i + 1) % count] - vertices[i];
        // Box2D: b2Cross(edge, 1.0f) then normalise.
        Vec2 n{e.y, -e.x};
        float len = n.Length();
        normals[i] = len > 0.f ? n * (1.f / len) : Vec2{};
    }
}

bool ConvexPolygon::FromPoints(const Vec2* pts, int n, ConvexPolygon& out) {
    out.count = 0;
    if (n < 3 || n > kMaxVertices) return false;
    float area = 0.f;
    // This sums twice the signed area, positive for counter-clockwise points: a unit square gives
    // 2, or -2 when listed clockwise.
    for (int i = 0; i < n; ++i) area += Cross(pts[i], pts[(i + 1) % n]);
    if (std::fabs(area) < 1e-12f) return false;
    ConvexPolygon p;
    p.count = n;
    for (int i = 0; i < n; ++i) p.vertices[i] = area > 0.f ? pts[i] : pts[n - 1 - i];
    // Strictly convex: every turn to the left.
    for (int i = 0; i < n; ++i) {
        Vec2 a = p.vertices[i], b = p.vertices[(i + 1) % n], c = p.vertices[(i + 2) % n];
        // Three points in a line or a repeated point give a zero cross product and are refused.
        if (Cross(b - a, c - b) <= 0.f) return false;
    }
    p.ComputeNormals();
    out = p;
    return true;
}

ConvexPolygon ConvexPolygon::Translated(Vec2 offset) const {
    // The normals are copied unchanged, since a shift does not turn any edge.
    ConvexPolygon p = *this;
    for (int i = 0; i < count; ++i) p.vertices[i] += offset;
    return p;
}

void ConvexPolygon::Bounds(Vec2& lo, Vec2& hi) const {
    lo = hi = vertices[0];
    for (int i = 1; i < count; ++i) {
        lo.x = std::fmin(lo.x, vertices[i].x);
        lo.y = std::fmin(lo.y, vertices[i].y);
        hi.x = std::fmax(hi.x, vertices[i].x);
        hi.y = std::fmax(hi.y, vertices[i].y);
    }
}

bool RayCastPolygon(const ConvexPolygon& poly, Vec2 p1, Vec2 p2, float maxFraction, float& fraction,
                    Vec2& normal) {
    Vec2 d = p2 - p1;
    // The ray is cut down to [lower, upper], the part behind the edges tested so far. For a box of
    // half size 1 and a ray from (-3, 0) to (1, 0), the left edge gives -2 / -4, so lower becomes
    // 0.5.
    float lower = 0.f, upper = maxFraction;
    int index = -1;
    for (int i = 0; i < poly.count; ++i) {
        // p = p1 + a * d; dot(normal, p - v) = 0; dot(normal, p1 - v) + a * dot(normal, d) = 0
        float numerator = Vec2::Dot(poly.normals[i], poly.vertices[i] - p1);
        float denominator = Vec2::Dot(poly.normals[i], d);
        if (denominator == 0.f) {
            // The ray runs parallel to this edge with p1 on its outer side, so it can never get
            // in.
            if (numerator < 0.f) return false;
        } else if (denominator < 0.f && numerator < lower * denominator) {
            lower = numerator / denominator;
            index = i;
        } else if (denominator > 0.f && numerator < upper * denominator) {
            upper = numerator / denominator;
        }
        if (upper < lower) return false;
    }
    // No edge raised lower when the ray starts inside, or exactly on an edge heading in; both
    // count as a miss.
    if (index >= 0) {
        fraction = lower;
        normal = poly.normals[index];
        return true;
    }
    return false;
}

bool RayCastSegment(Vec2 v1, Vec2 v2, Vec2 p1, Vec2 p2, float maxFraction, float& fraction, Vec2& normal) {
    // Box2D's two-sided edge ray cast.
    Vec2 d = p2 - p1;
    Vec2 e = v2 - v1;
    Vec2 n{e.y, -e.x};
    float len = n.Length();
    if (len == 0.f) return false;
    n = n * (1.f / len);
    float numerator = Vec2::Dot(n, v1 - p1);
    float denominator = Vec2::Dot(n, d);
    // A parallel ray misses, even one that runs along the segment itself.
    if (denominator == 0.f) return false;
    float t = numerator / denominator;
    if (t < 0.f || maxFraction < t) return false;
    Vec2 q = p1 + d * t;
    float rr = Vec2::Dot(e, e);
    if (rr == 0.f) return false;
    float s = Vec2::Dot(q - v1, e) / rr;
    if (s < 0.f || 1.f < s) return false;
    fraction = t;
    // A positive numerator means p1 lies behind n, so n is flipped to face the ray's start.
    normal = numerator > 0.f ? -n : n;
    return true;
}

namespace {
void Project(const ConvexPolygon& p, Vec2 axis, float& lo, float& hi) {
    lo = hi = Vec2::Dot(axis, p.vertices[0]);
    for (int i = 1; i < p.count; ++i) {
        float v = Vec2::Dot(axis, p.vertices[i]);
        lo = std::fmin(lo, v);
        hi = std::fmax(hi, v);
    }
}
bool SeparatedOn(const ConvexPolygon& a, const ConvexPolygon& b, Vec2 axis) {
    float a0, a1, b0, b1;
    Project(a, axis, a0, a1);
    Project(b, axis, b0, b1);
    // Using <= makes touching spans separate: [0, 1] and [1, 2] do not overlap.
    return a1 <= b0 || b1 <= a0;
}
}  // namespace

bool PolygonsOverlap(const ConvexPolygon& a, const ConvexPolygon& b) {
    for (int i = 0; i < a.count; ++i)
        if (SeparatedOn(a, b, a.normals[i])) return false;
    for (int i = 0; i < b.count; ++i)
        if (SeparatedOn(a, b, b.normals[i])) return false;
    return true;
}

bool SegmentOverlapsPolygon(Vec2 a, Vec2 b, const ConvexPolygon& poly) {
    ConvexPolygon seg;
    // The segment has no normals of its own; its perpendicular n is tested last, and need not be
    // unit length because only spans on the same axis are compared.
    seg.count = 2;
    seg.vertices[0] = a;
    seg.vertices[1] = b;
    for (int i = 0; i < poly.count; ++i)
        if (SeparatedOn(seg, poly, poly.normals[i])) return false;
    Vec2 e = b - a;
    Vec2 n{e.y, -e.x};
    if (n.SqrLength() == 0.f) return false;
    return !SeparatedOn(seg, poly, n);
}

}  // namespace engine
