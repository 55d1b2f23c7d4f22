#pragma once
// The collision data of one tile layer: a grid of cells, each empty, a full
// square or a slope polygon. Pure data and geometry, in the grid's own frame
// (origin at the bottom-left corner of cell (0, 0), x right, y up, world
// units); the collider that owns a grid places it in the world.
//
// A ray cast walks only the cells the ray crosses: for each column the ray
// passes, the rows its segment spans there (a ray lying exactly on a cell
// border visits the cells on both sides, as Box2D's boxes would be hit).
// Each visited cell is tested exactly (ShapeMath), so a grid answers a ray
// as the same tiles built as Box2D boxes do, including "no hit from inside".
//
// A destroyable cell is a full square that belongs to an object of its own
// (a breakable tile): rays and overlaps answer it like a full cell, its
// owner says which object was hit, and clearing it (SetEmpty) is breaking it.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/log/Assert.hpp"
#include "engine/physics/ShapeMath.hpp"

namespace engine {

enum class CellKind : uint8_t { Empty, Full, Shape, Destroyable };

struct GridRayHit {
    float fraction = 0.f;
    Vec2 normal;
    int cellX = -1;
    int cellY = -1;
};

class TileGrid {
public:
    TileGrid() = default;
    TileGrid(int width, int height, float cellWidth, float cellHeight) { Reset(width, height, cellWidth, cellHeight); }

    /// Clears to `width` × `height` empty cells.
    void Reset(int width, int height, float cellWidth, float cellHeight);

    int width() const { return _width; }
    int height() const { return _height; }
    float cellWidth() const { return _cellW; }
    float cellHeight() const { return _cellH; }
    bool InBounds(int x, int y) const { return x >= 0 && y >= 0 && x < _width && y < _height; }

    /// Registers a shape (vertices relative to a cell's centre) and returns
    /// its index for SetShape. Equal shapes may be registered once and shared.
    int AddShape(const ConvexPolygon& cellLocal);
    // Cell access takes cells in bounds (and SetShape a registered shape):
    // asserted; a release build leaves the grid as it is.
    void SetEmpty(int x, int y) {
        if (CheckCell(x, y)) _cells[Index(x, y)] = 0;
    }
    void SetFull(int x, int y) {
        if (CheckCell(x, y)) _cells[Index(x, y)] = 1;
    }
    /// A full square that can be broken out (SetEmpty) one by one.
    void SetDestroyable(int x, int y) {
        if (CheckCell(x, y)) _cells[Index(x, y)] = kDestroyable;
    }
    void SetShape(int x, int y, int shape) {
        if (!CheckCell(x, y)) return;
        if (!GV_ASSERT(shape >= 0 && static_cast<size_t>(shape) < _shapes.size(), "TileGrid: shape not registered"))
            return;
        _cells[Index(x, y)] = static_cast<uint16_t>(shape + 2);
    }

    /// A cell outside the grid is asserted; a release build answers Empty.
    CellKind Kind(int x, int y) const {
        if (!CheckCell(x, y)) return CellKind::Empty;
        uint16_t c = _cells[Index(x, y)];
        return c == 0 ? CellKind::Empty : c == 1 ? CellKind::Full : c == kDestroyable ? CellKind::Destroyable : CellKind::Shape;
    }
    /// The cell's index in the grid's storage, row by row from the bottom
    /// (the key owners of destroyable cells are filed under).
    int CellIndex(int x, int y) const { return static_cast<int>(Index(x, y)); }
    /// The cell's shape relative to its centre (a box for full and empty
    /// cells, and, after the assertion, for cells outside the grid).
    const ConvexPolygon& ShapeOf(int x, int y) const;
    Vec2 CellCenter(int x, int y) const { return {(x + 0.5f) * _cellW, (y + 0.5f) * _cellH}; }
    int SolidCount() const;

    /// Closest hit of the ray p1 → p2 (grid frame) with fraction ≤ maxFraction.
    bool Raycast(Vec2 p1, Vec2 p2, float maxFraction, GridRayHit& hit) const;

    /// Whether any solid cell's interior meets the polygon (grid frame).
    bool Overlaps(const ConvexPolygon& query) const;
    /// Calls fn(x, y, kind) for each solid cell whose interior meets the
    /// polygon (grid frame), row by row from the bottom, until fn answers
    /// false; answers whether it was stopped.
    template <class Fn>
    bool VisitOverlaps(const ConvexPolygon& query, Fn&& fn) const;

private:
    static constexpr uint16_t kDestroyable = 0xFFFF;  ///< shapes are numbered below it
    const ConvexPolygon& ShapeOfCode(uint16_t c) const { return c >= 2 && c != kDestroyable ? _shapes[c - 2] : _box; }
    size_t Index(int x, int y) const { return static_cast<size_t>(y) * _width + x; }
    bool CheckCell(int x, int y) const { return GV_ASSERT(InBounds(x, y), "TileGrid: cell outside the grid"); }
    bool TestCell(int x, int y, Vec2 p1, Vec2 p2, float maxFraction, GridRayHit& hit) const;

    int _width = 0;
    int _height = 0;
    float _cellW = 1.f;
    float _cellH = 1.f;
    float _invCellW = 1.f;
    float _invCellH = 1.f;
    std::vector<uint16_t> _cells;          ///< 0 empty, 1 full, n ≥ 2 shape n - 2
    std::vector<ConvexPolygon> _shapes;
    ConvexPolygon _box;
};

template <class Fn>
bool TileGrid::VisitOverlaps(const ConvexPolygon& query, Fn&& fn) const {
    if (_width == 0 || _height == 0 || query.count == 0) return false;
    Vec2 lo, hi;
    query.Bounds(lo, hi);
    const int x0 = std::max(0, static_cast<int>(std::floor(lo.x / _cellW)));
    const int y0 = std::max(0, static_cast<int>(std::floor(lo.y / _cellH)));
    const int x1 = std::min(_width - 1, static_cast<int>(std::floor(hi.x / _cellW)));
    const int y1 = std::min(_height - 1, static_cast<int>(std::floor(hi.y / _cellH)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const uint16_t c = _cells[Index(x, y)];
            if (c == 0) continue;
            if (!PolygonsOverlap(ShapeOfCode(c).Translated(CellCenter(x, y)), query)) continue;
            const CellKind kind = c == 1 ? CellKind::Full : c == kDestroyable ? CellKind::Destroyable : CellKind::Shape;
            if (!fn(x, y, kind)) return true;
        }
    return false;
}

}  // namespace engine
