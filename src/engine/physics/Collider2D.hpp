#pragma once
// Colliders: boxes, polygons and edge chains kept in Box2D (used as a
// collision database only: static and kinematic bodies, no forces), and tile
// grids answered by the grid itself. Each collider takes its physics layer
// from its object's layer and follows its object's transform: the physics
// step re-syncs only colliders whose transform changed (a moved parent
// counts for everything it carries). A collider that is disabled,
// deactivated or destroyed leaves the world at once and exits its trigger
// contacts.
//
// A collider with a Rigidbody2D on its object or a parent is a "body": it
// goes into a kinematic Box2D body, and trigger contacts are only reported
// for pairs where at least one side is a body. Without one the collider is
// static.

#include <unordered_map>
#include <vector>

#include "engine/object/Component.hpp"
#include "engine/physics/ShapeMath.hpp"
#include "engine/physics/TileGrid.hpp"

class b2Body;

namespace engine {

class PhysicsWorld;

/// Contact data for the collision handlers (the motion controller reports
/// its own collisions; the physics step dispatches triggers only).
struct Collision2D {
    Collider2D* collider = nullptr;
    Collider2D* otherCollider = nullptr;
};

enum class RigidbodyType2D { Dynamic, Kinematic, Static };

/// Marks its object (and children) as a body. No forces are ever applied;
/// Dynamic is treated as Kinematic.
class Rigidbody2D : public Component {
public:
    RigidbodyType2D bodyType = RigidbodyType2D::Kinematic;

    void OnEnable() override;
    void OnDisable() override;
};

/// What a collider is, for the physics step and the queries (no RTTI on
/// their paths).
enum class ColliderKind : uint8_t { Box, Polygon, Edge, Tilemap, TileCell };

class Collider2D : public Component {
public:
    explicit Collider2D(ColliderKind kind) : _kind(kind) {}

    bool isTrigger = false;
    Vec2 offset;

    void OnEnable() override;
    void OnDisable() override;

    int layer() const;
    /// The Rigidbody2D this collider belongs to (own object or a parent).
    Rigidbody2D* attachedRigidbody() const;
    bool IsBody() const { return _isBody; }
    bool IsRegistered() const { return _world != nullptr; }
    /// World-space bounding box of the collider's shapes as last synced.
    Bounds bounds() const;

    ColliderKind kind() const { return _kind; }

    /// Makes the next physics step rebuild the shapes. The step notices
    /// changes of size, points, offset or isTrigger by itself on bodies (they
    /// are looked at every step) and on any collider whose transform moved;
    /// a collider without a body that stays where it is is only looked at
    /// again once marked.
    void MarkShapeDirty();

    /// The collider's convex pieces and segments in world space as last synced.
    const std::vector<ConvexPolygon>& worldPolygons() const { return _worldPolys; }
    const std::vector<std::pair<Vec2, Vec2>>& worldSegments() const { return _worldSegs; }
    /// Whether this collider's interior meets `poly` (world space), exactly.
    virtual bool Overlaps(const ConvexPolygon& poly) const;

protected:
    /// Local shapes (scale applied, before rotation and translation).
    virtual void BuildLocalShapes(Vec2 scale, std::vector<ConvexPolygon>& polys,
                                  std::vector<std::pair<Vec2, Vec2>>& segs) const = 0;
    virtual bool UsesBox2D() const { return true; }
    /// True when the authored shape differs from the one last built (and
    /// remembers the new one).
    virtual bool TakeShapeChange() { return false; }
    bool TakeTriggerChange() {
        bool changed = isTrigger != _builtTrigger;
        _builtTrigger = isTrigger;
        return changed;
    }

private:
    friend class PhysicsWorld;
    PhysicsWorld* _world = nullptr;
    b2Body* _body = nullptr;
    uint32_t _stamp = 0;
    ColliderKind _kind;
    bool _isBody = false;
    bool _shapeDirty = false;
    bool _queued = false;    ///< waits in its world's list of colliders to sync
    bool _watching = false;  ///< its transform reports moves to the physics
    bool _builtTrigger = false;
    int _bodyLayer = -1;  ///< layer the Box2D body was counted under
    unsigned _queryMark = 0;  ///< dedupes fixtures of one collider within a query
    Vec2 _position;
    float _angle = 0.f;
    Vec2 _scale{1.f, 1.f};
    std::vector<ConvexPolygon> _localPolys, _worldPolys;
    std::vector<std::pair<Vec2, Vec2>> _localSegs, _worldSegs;
};

class BoxCollider2D : public Collider2D {
public:
    BoxCollider2D() : Collider2D(ColliderKind::Box) {}
    Vec2 size{1.f, 1.f};

protected:
    bool TakeShapeChange() override {
        bool changed = size != _builtSize || offset != _builtOffset;
        _builtSize = size;
        _builtOffset = offset;
        return changed;
    }
    void BuildLocalShapes(Vec2 scale, std::vector<ConvexPolygon>& polys,
                          std::vector<std::pair<Vec2, Vec2>>& segs) const override;

private:
    Vec2 _builtSize{1.f, 1.f}, _builtOffset;
};

/// A collider whose shape is a list of points (polygons, edge chains):
/// its shape counts as changed when the points or the offset did.
class PointsCollider2D : public Collider2D {
public:
    explicit PointsCollider2D(ColliderKind kind) : Collider2D(kind) {}
    std::vector<Vec2> points;

protected:
    bool TakeShapeChange() override {
        bool changed = points != _builtPoints || offset != _builtOffset;
        _builtPoints = points;
        _builtOffset = offset;
        return changed;
    }

private:
    std::vector<Vec2> _builtPoints;
    Vec2 _builtOffset;
};

/// A closed polygon; concave outlines are split into triangles.
class PolygonCollider2D : public PointsCollider2D {
public:
    PolygonCollider2D() : PointsCollider2D(ColliderKind::Polygon) {}

protected:
    void BuildLocalShapes(Vec2 scale, std::vector<ConvexPolygon>& polys,
                          std::vector<std::pair<Vec2, Vec2>>& segs) const override;
};

/// An open chain of two-sided edges.
class EdgeCollider2D : public PointsCollider2D {
public:
    EdgeCollider2D() : PointsCollider2D(ColliderKind::Edge) {}

protected:
    void BuildLocalShapes(Vec2 scale, std::vector<ConvexPolygon>& polys,
                          std::vector<std::pair<Vec2, Vec2>>& segs) const override;
};

/// One tile layer's collision: a grid whose cell (0, 0) has its bottom-left
/// corner at the object's position plus `offset` (scale and rotation of the
/// object are not applied to grids).
class TilemapCollider2D : public Collider2D {
public:
    TilemapCollider2D() : Collider2D(ColliderKind::Tilemap) {}
    TileGrid grid;

    /// The grid's origin in world space as last synced.
    Vec2 origin() const { return _origin; }
    /// Whether the polygon meets a cell of the grid's own (destroyable cells
    /// answer as their owners).
    bool Overlaps(const ConvexPolygon& poly) const override;
    /// The collider a destroyable cell belongs to, or none.
    Collider2D* OwnerOf(int x, int y) const;

protected:
    void BuildLocalShapes(Vec2, std::vector<ConvexPolygon>&, std::vector<std::pair<Vec2, Vec2>>&) const override {}
    bool UsesBox2D() const override { return false; }

private:
    friend class PhysicsWorld;
    Vec2 _origin;
    std::unordered_map<int, Collider2D*> _owners;  ///< destroyable cell index → its collider
};

/// One cell of the tile grid on the parent object (a TilemapCollider2D),
/// kept by an object of its own: a breakable tile. While the collider is in
/// the world its cell is a destroyable full square of that grid, so rays and
/// overlaps find it by the grid walk and name this collider; disabled or
/// destroyed, the cell reads empty. It has no Box2D body. Cells are given in
/// the grid's frame (column from the left, row from the bottom); the object's
/// own transform is not used. A cell changed while registered is taken at
/// the next step once marked (MarkShapeDirty), or at once if set right after
/// the component was added.
class TileCellCollider2D : public Collider2D {
public:
    TileCellCollider2D() : Collider2D(ColliderKind::TileCell) {}
    int cellX = 0;
    int cellY = 0;

    /// The grid the cell is in while registered, or none.
    TilemapCollider2D* grid() const { return _grid; }

protected:
    void BuildLocalShapes(Vec2, std::vector<ConvexPolygon>&, std::vector<std::pair<Vec2, Vec2>>&) const override {}
    bool UsesBox2D() const override { return false; }

private:
    friend class PhysicsWorld;
    TilemapCollider2D* _grid = nullptr;
    int _attachedX = 0, _attachedY = 0;  ///< the cell it was attached at
};

/// Splits a simple polygon (either winding) into triangles by ear clipping.
/// Returns false for fewer than 3 points or a self-intersecting outline.
bool Triangulate(const std::vector<Vec2>& outline, std::vector<ConvexPolygon>& out);

}  // namespace engine
