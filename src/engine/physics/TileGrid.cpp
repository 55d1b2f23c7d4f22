#include "engine/physics/TileGrid.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
/// floor() as an int for the cell arithmetic: a truncation and a compare
/// instead of the library call or its long inline form on this target.
/// Values beyond a billion (no grid is that large) clamp to ±2^30.
inline int FloorInt(float v) {
    if (!(v > -1e9f && v < 1e9f)) return v > 0.f ? (1 << 30) : -(1 << 30);
    const int i = static_cast<int>(v);
    return i - (v < static_cast<float>(i));
}
inline float Min(float a, float b) { return b < a ? b : a; }
inline float Max(float a, float b) { return a < b ? b : a; }
}  // namespace

void TileGrid::Reset(int width, int height, float cellWidth, float cellHeight) {
    _width = std::max(0, width);
    _height = std::max(0, height);
    _cellW = cellWidth;
    _cellH = cellHeight;
    _invCellW = 1.f / cellWidth;
    _invCellH = 1.f / cellHeight;
    _cells.assign(static_cast<size_t>(_width) * _height, 0);
    _shapes.clear();
    _box = ConvexPolygon::Box(cellWidth * 0.5f, cellHeight * 0.5f);
}

int TileGrid::AddShape(const ConvexPolygon& p) {
    if (!GV_ASSERT(_shapes.size() + 2 < kDestroyable, "TileGrid: too many shapes")) return -1;
    _shapes.push_back(p);
    return static_cast<int>(_shapes.size()) - 1;
}

const ConvexPolygon& TileGrid::ShapeOf(int x, int y) const {
    if (!CheckCell(x, y)) return _box;
    return ShapeOfCode(_cells[Index(x, y)]);
}

int TileGrid::SolidCount() const {
    return static_cast<int>(std::count_if(_cells.begin(), _cells.end(), [](uint16_t c) { return c != 0; }));
}

bool TileGrid::TestCell(int x, int y, Vec2 p1, Vec2 p2, float maxFraction, GridRayHit& hit) const {
    uint16_t c = _cells[Index(x, y)];
    if (c == 0) return false;
    // In the cell's own frame, as Box2D puts a ray into a body's frame.
    Vec2 center = CellCenter(x, y);
    float f;
    Vec2 n;
    if (!RayCastPolygon(ShapeOfCode(c), p1 - center, p2 - center, maxFraction, f, n)) return false;
    hit.fraction = f;
    hit.normal = n;
    hit.cellX = x;
    hit.cellY = y;
    return true;
}

bool TileGrid::Raycast(Vec2 p1, Vec2 p2, float maxFraction, GridRayHit& hit) const {
    if (_width == 0 || _height == 0) return false;
    const Vec2 d = p2 - p1;
    if (d.x == 0.f && d.y == 0.f) return false;
    // A border counts as belonging to both cells it separates.
    const float epsX = 1e-5f * _cellW, epsY = 1e-5f * _cellH;
    const float invW = _invCellW, invH = _invCellH;

    // Short rays mostly stay inside one cell: answer those from that cell.
    {
        const Vec2 e = p1 + d * maxFraction;
        const float x0 = Min(p1.x, e.x), x1 = Max(p1.x, e.x);
        const float y0 = Min(p1.y, e.y), y1 = Max(p1.y, e.y);
        const int c = FloorInt((x0 - epsX) * invW), r = FloorInt((y0 - epsY) * invH);
        if (c == FloorInt((x1 + epsX) * invW) && r == FloorInt((y1 + epsY) * invH)) {
            if (c < 0 || r < 0 || c >= _width || r >= _height) return false;
            return _cells[Index(c, r)] != 0 && TestCell(c, r, p1, p2, maxFraction, hit);
        }
    }

    const float invDx = d.x != 0.f ? 1.f / d.x : 0.f;
    const float invDy = d.y != 0.f ? 1.f / d.y : 0.f;
    const float gw = _width * _cellW, gh = _height * _cellH;
    // Clip the ray to the grid's box (slightly grown).
    float t0 = 0.f, t1 = maxFraction;
    auto clip = [&](float p, float dp, float inv, float lo, float hi) {
        if (dp == 0.f) return p >= lo && p <= hi;
        float a = (lo - p) * inv, b = (hi - p) * inv;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    if (!clip(p1.x, d.x, invDx, -epsX, gw + epsX) || !clip(p1.y, d.y, invDy, -epsY, gh + epsY)) return false;

    auto colOf = [&](float x) { return FloorInt(x * invW); };
    auto rowOf = [&](float y) { return FloorInt(y * invH); };
    const float xs = p1.x + d.x * t0, xe = p1.x + d.x * t1;
    const int stepX = d.x >= 0.f ? 1 : -1;
    int cFirst = d.x >= 0.f ? colOf(xs - epsX) : colOf(xs + epsX);
    int cLast = d.x >= 0.f ? colOf(xe + epsX) : colOf(xe - epsX);
    cFirst = std::clamp(cFirst, 0, _width - 1);
    cLast = std::clamp(cLast, 0, _width - 1);

    bool found = false;
    float best = maxFraction;
    for (int c = cFirst;; c += stepX) {
        // The part of the ray inside this column (its closed extent, grown).
        float ca = t0, cb = t1;
        if (d.x != 0.f) {
            float a = (c * _cellW - epsX - p1.x) * invDx, b = ((c + 1) * _cellW + epsX - p1.x) * invDx;
            if (a > b) std::swap(a, b);
            ca = std::max(ca, a);
            cb = std::min(cb, b);
        }
        if (found && ca > best) break;  // every later cell lies beyond the hit
        if (ca <= cb) {
            float ya = p1.y + d.y * ca, yb = p1.y + d.y * std::min(cb, best);
            float lo = std::min(ya, yb), hi = std::max(ya, yb);
            int r0 = std::clamp(rowOf(lo - epsY), 0, _height - 1);
            int r1 = std::clamp(rowOf(hi + epsY), 0, _height - 1);
            const uint16_t* column = _cells.data() + c;
            if (d.y >= 0.f) {
                for (int r = r0; r <= r1; ++r)
                    if (column[static_cast<size_t>(r) * _width] && TestCell(c, r, p1, p2, best, hit))
                        found = true, best = hit.fraction;
            } else {
                for (int r = r1; r >= r0; --r)
                    if (column[static_cast<size_t>(r) * _width] && TestCell(c, r, p1, p2, best, hit))
                        found = true, best = hit.fraction;
            }
        }
        if (c == cLast) break;
    }
    return found;
}

bool TileGrid::Overlaps(const ConvexPolygon& query) const {
    return VisitOverlaps(query, [](int, int, CellKind) { return false; });
}

}  // namespace engine
