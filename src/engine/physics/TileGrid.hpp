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

#include <cstdint>
#include <vector>

#include "engine/log/Assert.hpp"
#include "engine/physics/ShapeMath.hpp"

namespace engine {

enum class CellKind : uint8_t { Empty, Full, Shape };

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
        return c == 0 ? CellKind::Empty : c == 1 ? CellKind::Full : CellKind::Shape;
    }
    /// The cell's shape relative to its centre (a box for full and empty
    /// cells, and, after the assertion, for cells outside the grid).
    const ConvexPolygon& ShapeOf(int x, int y) const;
    Vec2 CellCenter(int x, int y) const { return {(x + 0.5f) * _cellW, (y + 0.5f) * _cellH}; }
    int SolidCount() const;

    /// Closest hit of the ray p1 → p2 (grid frame) with fraction ≤ maxFraction.
    bool Raycast(Vec2 p1, Vec2 p2, float maxFraction, GridRayHit& hit) const;

    /// Whether any solid cell's interior meets the polygon (grid frame).
    bool Overlaps(const ConvexPolygon& query) const;

private:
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

}  // namespace engine
