/*
 * Turns authored boxes, point lists and edge chains into the convex pieces and segments physics
 * works with, and answers queries from the world-space copies. Enabling a collider registers it
 * with the current world, whose sync calls BuildLocalShapes with the object's scale and then fills
 * the cached world shapes that bounds and Overlaps read. Those answers are therefore as old as the
 * last sync, not the live transform. Tile grids build no shapes and ask their grid instead.
 */
#include "engine/physics/Collider2D.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object/GameObject.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/RaycastHit2D.hpp"

namespace engine {

Transform* RaycastHit2D::transform() const {
    Collider2D* c = collider.Get();
    return c ? &c->transform() : nullptr;
}

void Rigidbody2D::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RefreshBodies(gameObject());
}

void Rigidbody2D::OnDisable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->RefreshBodies(gameObject());
}

void Collider2D::OnEnable() {
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Register(this);
}

// Leaves the world it registered with, which need not be the current one; a collider without a
// world has nothing to undo.
void Collider2D::OnDisable() {
    if (_world) _world->Unregister(this);
}

int Collider2D::layer() const { return gameObject()->layer(); }

// The nearest one wins, starting at the collider's own object. A disabled or dying body is passed
// over and the climb goes on, so a parent's body can still claim the collider.
Rigidbody2D* Collider2D::attachedRigidbody() const {
    for (const Transform* t = &gameObject()->transform(); t; t = t->parent())
        if (Rigidbody2D* rb = t->gameObject()->GetComponent<Rigidbody2D>())
            if (rb->enabled() && !rb->IsBeingDestroyed()) return rb;
    return nullptr;
}

Bounds Collider2D::bounds() const {
    Vec2 lo{0, 0}, hi{0, 0};
    bool any = false;
    auto add = [&](Vec2 p) {
        if (!any) {
            // The first point seeds both corners; otherwise the box would always stretch to (0,
            // 0).
            lo = hi = p;
            any = true;
        }
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
    };
    for (const ConvexPolygon& p : _worldPolys)
        for (int i = 0; i < p.count; ++i) add(p.vertices[i]);
    for (const auto& s : _worldSegs) {
        add(s.first);
        add(s.second);
    }
    if (!any) add(_position);
    Bounds b;
    b.SetMinMax(Vec3(lo), Vec3(hi));
    return b;
}

bool Collider2D::Overlaps(const ConvexPolygon& poly) const {
    for (const ConvexPolygon& p : _worldPolys)
        if (PolygonsOverlap(p, poly)) return true;
    for (const auto& s : _worldSegs)
        if (SegmentOverlapsPolygon(s.first, s.second, poly)) return true;
    return false;
}

// A body gains only the flag, since QueueSync skips bodies: they are compared every step anyway.
void Collider2D::MarkShapeDirty() {
    _shapeDirty = true;
    if (_world) _world->QueueSync(this);
}

bool TilemapCollider2D::Overlaps(const ConvexPolygon& poly) const {
    // The polygon is moved into the grid's frame. Returning true for a destroyable cell keeps the
    // walk going; the first other cell ends it.
    return grid.VisitOverlaps(poly.Translated(-_origin), [](int, int, CellKind k) { return k == CellKind::Destroyable; });
}

Collider2D* TilemapCollider2D::OwnerOf(int x, int y) const {
    if (_owners.empty() || !grid.InBounds(x, y)) return nullptr;
    auto it = _owners.find(grid.CellIndex(x, y));
    return it == _owners.end() ? nullptr : it->second;
}

void BoxCollider2D::BuildLocalShapes(Vec2 scale, std::vector<ConvexPolygon>& polys,
                                     std::vector<std::pair<Vec2, Vec2>>&) const {
    // A mirrored scale still gives positive half extents: size 2 at scale -3 gives 3. The offset
    // keeps its sign, so it flips sides. The floor keeps a zero size from collapsing the box.
    float hx = std::fabs(size.x * scale.x) * 0.5f, hy = std::fabs(size.y * scale.y) * 0.5f;
    polys.push_back(ConvexPolygon::Box(std::fmax(hx, 1e-4f), std::fmax(hy, 1e-4f),
                                       {offset.x * scale.x, offset.y * scale.y}));
}

namespace {
std::vector<Vec2> Scaled(const std::vector<Vec2>& pts, Vec2 offset, Vec2 scale) {
    std::vector<Vec2> out;
    out.reserve(pts.size());
    // The offset is scaled too: x 1 with offset 0.5 at scale 2 lands on 3.
    for (Vec2 p : pts) out.push_back({(p.x + offset.x) * scale.x, (p.y + offset.y) * scale.y});
    return out;
}
float Cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
}  // namespace

void PolygonCollider2D::BuildLocalShapes(Vec2 scale, std::vector<ConvexPolygon>& polys,
                                         std::vector<std::pair<Vec2, Vec2>>&) const {
    std::vector<Vec2> pts = Scaled(points, offset, scale);
    ConvexPolygon p;
    if (ConvexPolygon::FromPoints(pts.data(), static_cast<int>(pts.size()), p)) {
        polys.push_back(p);
        return;
    }
    // If this fails as well, polys stays untouched and the collider has no shape.
    Triangulate(pts, polys);
}

void EdgeCollider2D::BuildLocalShapes(Vec2 scale, std::vector<ConvexPolygon>&,
                                      std::vector<std::pair<Vec2, Vec2>>& segs) const {
    std::vector<Vec2> pts = Scaled(points, offset, scale);
    // Drops edges no longer than 1e-5, such as those between repeated points.
    for (size_t i = 0; i + 1 < pts.size(); ++i)
        if ((pts[i + 1] - pts[i]).SqrLength() > 1e-10f) segs.push_back({pts[i], pts[i + 1]});
}

bool Triangulate(const std::vector<Vec2>& outline, std::vector<ConvexPolygon>& out) {
    size_t n = outline.size();
    if (n < 3) return false;
    std::vector<Vec2> v = outline;
    float area = 0.f;
    // Sums twice the signed area: 2 for a counter-clockwise unit square, negative for clockwise.
    // The corner tests below need counter-clockwise order.
    for (size_t i = 0; i < n; ++i) area += Cross(v[i], v[(i + 1) % n]);
    if (area < 0.f) std::reverse(v.begin(), v.end());
    std::vector<ConvexPolygon> tris;
    size_t guard = 0;
    // Each pass clips one corner or returns, so n points take n - 3 passes.
    while (v.size() > 3 && guard++ < outline.size() * outline.size()) {
        bool clipped = false;
        for (size_t i = 0; i < v.size(); ++i) {
            Vec2 a = v[(i + v.size() - 1) % v.size()], b = v[i], c = v[(i + 1) % v.size()];
            if (Cross(b - a, c - b) <= 0.f) continue;  // reflex or flat corner
            bool inside = false;
            for (size_t k = 0; k < v.size() && !inside; ++k) {
                Vec2 p = v[k];
                // Compared by value, so a repeated point equal to a corner does not block the ear.
                if (p == a || p == b || p == c) continue;
                inside = Cross(b - a, p - a) > 0.f && Cross(c - b, p - b) > 0.f && Cross(a - c, p - c) > 0.f;
            }
            if (inside) continue;
            Vec2 tri[3] = {a, b, c};
            ConvexPolygon t;
            // A triangle that is refused is left out, but its corner is still removed so clipping
            // can go on.
            if (ConvexPolygon::FromPoints(tri, 3, t)) tris.push_back(t);
            v.erase(v.begin() + static_cast<long>(i));
            clipped = true;
            break;
        }
        if (!clipped) return false;
    }
    if (v.size() == 3) {
        ConvexPolygon t;
        if (ConvexPolygon::FromPoints(v.data(), 3, t)) tris.push_back(t);
    }
    // Appended only on success, so a failed split leaves the caller's list as it was.
    out.insert(out.end(), tris.begin(), tris.end());
    return true;
}

}  // namespace engine
