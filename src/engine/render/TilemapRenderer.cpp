/*
 * Stores a grid of packed cell values and turns those in view into draw commands. SetGrid must
 * come before SetCell, because it sizes and empties the grid; MapVisual fills a separate table
 * from id to sprite that EmitDraw consults for each non-empty cell. Each cell holds the id in its
 * low 24 bits and the flips in high bits. An axis with a parallax factor other than 1 shifts with
 * the view and repeats, which also changes what bounds() reports.
 */
#include "engine/render/TilemapRenderer.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"

namespace engine {

// Calling this again drops the cells but keeps the mapped visuals. Negative counts become 0, which
// gives an empty layer.
void TilemapRenderer::SetGrid(int columns, int rows, Vec2 cellSize, Vec2 origin) {
    _cols = std::max(0, columns);
    _rows = std::max(0, rows);
    // EmitDraw divides by the cell size, so a zero or negative side falls back to 1.
    _cell = {cellSize.x > 0.f ? cellSize.x : 1.f, cellSize.y > 0.f ? cellSize.y : 1.f};
    _origin = origin;
    _cells.assign(static_cast<size_t>(_cols) * static_cast<size_t>(_rows), 0u);
    MarkBoundsChanged();
}

bool TilemapRenderer::MapVisual(uint32_t id, std::string_view spriteName) {
    std::string where = gameObject() ? gameObject()->Path() : std::string("?");
    if (id == 0 || id > kVisualMask) {
        Log::Warning("TilemapRenderer '" + where + "': tile visual id " + std::to_string(id) + " out of range");
        return false;
    }
    const Sprite* s = Sprite::Find(spriteName);
    if (!s) {
        Log::Warning("TilemapRenderer '" + where + "': tile visual " + std::to_string(id) + " names unknown sprite '" +
                     std::string(spriteName) + "'");
        return false;
    }
    // The table is indexed directly by id, so its length follows the largest id mapped; gaps stay
    // null and draw nothing.
    if (_visuals.size() <= id) _visuals.resize(id + 1, nullptr);
    _visuals[id] = s;
    return true;
}

const Sprite* TilemapRenderer::VisualSprite(uint32_t id) const {
    // Masking lets a raw cell value be looked up with its flip bits still on.
    id &= kVisualMask;
    return id < _visuals.size() ? _visuals[id] : nullptr;
}

void TilemapRenderer::SetCell(int c, int r, uint32_t visual, uint32_t flags) {
    if (c < 0 || r < 0 || c >= _cols || r >= _rows) return;
    // An empty cell is stored as plain 0 even when flags are given, so EmitDraw can skip it with
    // one test.
    _cells[static_cast<size_t>(r) * _cols + c] = visual ? ((visual & kVisualMask) | (flags & (kFlipX | kFlipY | kFlipD))) : 0u;
}

uint32_t TilemapRenderer::GetCell(int c, int r) const {
    if (c < 0 || r < 0 || c >= _cols || r >= _rows) return 0;
    return _cells[static_cast<size_t>(r) * _cols + c] & kVisualMask;
}

int TilemapRenderer::CheckVisuals() const {
    int missing = 0;
    uint32_t first = 0;
    for (uint32_t raw : _cells) {
        uint32_t id = raw & kVisualMask;
        if (id && !VisualSprite(id)) {
            if (!missing) first = id;
            ++missing;
        }
    }
    if (missing)
        Log::Warning("TilemapRenderer '" + (gameObject() ? gameObject()->Path() : std::string("?")) + "': " +
                     std::to_string(missing) + " cells use tile visuals without a sprite (first: id " +
                     std::to_string(first) + ")");
    return missing;
}

// Ignores parallax and does no range check. With the object at y 0, origin y 60 and cells 1 high,
// row 59 spans y 0 to 1.
Rect TilemapRenderer::CellRect(int c, int r) const {
    Vec3 p = transform().position();
    float left = p.x + _origin.x + c * _cell.x;
    float top = p.y + _origin.y - r * _cell.y;
    return {left, top - _cell.y, _cell.x, _cell.y};
}

void TilemapRenderer::SetParallax(Vec2 factor, Vec2 origin) {
    // A NaN or infinity would reach the float-to-int conversions in EmitDraw, so such a call
    // leaves the old values in place.
    if (!std::isfinite(factor.x) || !std::isfinite(factor.y) || !std::isfinite(origin.x) || !std::isfinite(origin.y))
        return;
    _parallax = factor;
    _parallaxOrigin = origin;
    MarkBoundsChanged();
}

// Covers the whole grid whether cells are filled or not, which is why SetCell need not mark the
// bounds as changed.
Bounds TilemapRenderer::bounds() const {
    if (HasParallax()) {
        // Where it shows depends on the camera: drawn with every view.
        Bounds b;
        b.SetMinMax({-1.0e6f, -1.0e6f, 0.f}, {1.0e6f, 1.0e6f, 0.f});
        return b;
    }
    Vec3 p = transform().position();
    float left = p.x + _origin.x, top = p.y + _origin.y;
    Bounds b;
    b.SetMinMax({left, top - _rows * _cell.y, 0.f}, {left + _cols * _cell.x, top, 0.f});
    return b;
}

void TilemapRenderer::EmitDraw(DrawList& out) const {
    // Reset before the early returns, so a layer that draws nothing reports 0.
    _lastDrawn = 0;
    if (_cols == 0 || _rows == 0) return;
    Vec3 p = transform().position();
    float left = p.x + _origin.x, top = p.y + _origin.y;
    const Rect& v = out.view.world;
    const bool wrapX = _parallax.x != 1.f, wrapY = _parallax.y != 1.f;
    // With factor 0.5, parallax origin 0 and the view's centre at 10, the layer moves 5 along with
    // the view and so appears to scroll at half speed.
    if (wrapX) left += (v.x + v.width * 0.5f - _parallaxOrigin.x) * (1.f - _parallax.x);
    if (wrapY) top += (v.y + v.height * 0.5f - _parallaxOrigin.y) * (1.f - _parallax.y);
    // Cells overlapping the view; a repeating axis goes on past the edges.
    auto first = [](float d, float size) { return static_cast<int>(std::floor(d / size)); };
    constexpr int kMaxRepeat = 1 << 14;  // a view this many cells across is not drawn cell by cell
    int c0 = first(v.xMin() - left, _cell.x), c1 = first(v.xMax() - left, _cell.x);
    // Rows count downwards, so the view's upper edge gives the first row: with top 60, a view from
    // y 50 to 60 gives rows 0 to 10.
    int r0 = first(top - v.yMax(), _cell.y), r1 = first(top - v.yMin(), _cell.y);
    if (wrapX) {
        if (c1 - c0 > kMaxRepeat) return;
    } else {
        c0 = std::max(0, c0), c1 = std::min(_cols - 1, c1);
    }
    if (wrapY) {
        if (r1 - r0 > kMaxRepeat) return;
    } else {
        r0 = std::max(0, r0), r1 = std::min(_rows - 1, r1);
    }
    if (c0 > c1 || r0 > r1) return;
    // The remainder in C++ keeps the sign, so n is added back: wrap(-1, 5) is 4, the last cell of
    // the previous repeat.
    auto wrap = [](int i, int n) { return ((i % n) + n) % n; };
    Color mc = material().color();
    Color col{_color.r * mc.r, _color.g * mc.g, _color.b * mc.b, _color.a * mc.a};
    if (col.a <= 0.f) return;
    const float flash = material().flashAmount();
    // Cells are placed on whole pixels from one rounded origin, so
    // neighbouring tiles neither overlap nor leave seams.
    const ViewTransform& vt = out.view;
    const float ppu = vt.pixelsPerUnit;
    DrawCmd cmd;
    cmd.r = static_cast<uint8_t>(std::lround(math::Clamp01(col.r) * 255.f));
    cmd.g = static_cast<uint8_t>(std::lround(math::Clamp01(col.g) * 255.f));
    cmd.b = static_cast<uint8_t>(std::lround(math::Clamp01(col.b) * 255.f));
    cmd.a = static_cast<uint8_t>(std::lround(math::Clamp01(col.a) * 255.f));
    cmd.flash = static_cast<uint8_t>(std::lround(flash * 255.f));
    Vec2 o = vt.ToPixels({left, top});
    for (int r = r0; r <= r1; ++r) {
        const uint32_t* row = &_cells[static_cast<size_t>(wrapY ? wrap(r, _rows) : r) * _cols];
        // Both edges are rounded and the height is their difference. At 10.5 pixels per cell from
        // 0, the first two rows span 0 to 11 and 11 to 21, sharing an edge at the cost of uneven
        // heights.
        float y0 = std::round(o.y + r * _cell.y * ppu), y1 = std::round(o.y + (r + 1) * _cell.y * ppu);
        for (int c = c0; c <= c1; ++c) {
            uint32_t raw = row[wrapX ? wrap(c, _cols) : c];
            if (!raw) continue;
            uint32_t id = raw & kVisualMask;
            if (id >= _visuals.size() || !_visuals[id]) continue;
            float x0 = std::round(o.x + c * _cell.x * ppu), x1 = std::round(o.x + (c + 1) * _cell.x * ppu);
            cmd.sprite = _visuals[id];
            cmd.x = x0;
            cmd.y = y0;
            cmd.w = x1 - x0;
            cmd.h = y1 - y0;
            if (raw & kFlipD) {
                // Transpose first, then the flips: as SDL mirrors before it
                // turns, D = H then 270°, D+H = 90°, D+V = 270°, D+H+V = V then 270°.
                bool h = raw & kFlipX, v = raw & kFlipY;
                cmd.angle = (h && !v) ? 90.f : 270.f;
                cmd.flags = (!h && !v) ? DrawCmd::kFlipX : (h && v) ? DrawCmd::kFlipY : 0;
            } else {
                cmd.angle = 0.f;
                cmd.flags = ((raw & kFlipX) ? DrawCmd::kFlipX : 0) | ((raw & kFlipY) ? DrawCmd::kFlipY : 0);
            }
            out.cmds.push_back(cmd);
            ++_lastDrawn;
        }
    }
}

}  // namespace engine
