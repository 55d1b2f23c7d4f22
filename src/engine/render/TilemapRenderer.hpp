#pragma once
// Draws one tile layer: a grid of cells, each showing one tile visual (an
// art sprite stretched to the cell), culled to the camera's view so a frame
// costs what is on screen, not the size of the map.
//
// Layout: `columns` × `rows` cells of `cellSize` world units. Cell (0, 0) is
// the TOP-LEFT cell and rows count downwards, as Tiled stores a layer; the
// layer's top-left corner sits at `origin`, relative to the object's
// position (scale and rotation of the object are not applied to tiles).
//
// Tile visuals: small integers chosen by whoever fills the layer (the
// Tiled loader uses the global tile id). 0 is an empty cell. Map each id
// used to an art sprite name once with MapVisual; a cell whose id is not
// mapped draws nothing (and is reported once by CheckVisuals).
//
//   auto* layer = go->AddComponent<engine::TilemapRenderer>();
//   layer->SetGrid(200, 60, {1.f, 1.f}, {0.f, 60.f});
//   layer->MapVisual(1, "tile_solid");
//   layer->MapVisual(2, "tile_oneway");
//   layer->SetCell(10, 59, 1);                 // bottom row
//   layer->SetCell(11, 57, 2, TilemapRenderer::kFlipX);
//
// Cells may be changed at any time (a broken block clears its cell).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/ArtLibrary.hpp"
#include "engine/render/Renderer.hpp"

namespace engine {

class TilemapRenderer : public Renderer {
public:
    /// Tiled's flips: kFlipD swaps the tile's x and y (done first, then
    /// kFlipX, then kFlipY, as Tiled draws them); with the others it makes
    /// the 90° rotations (D+X: 90° clockwise, X+Y: 180°, D+Y: 90° anticlockwise).
    enum CellFlags : uint32_t { kFlipX = 1u << 30, kFlipY = 1u << 29, kFlipD = 1u << 28 };
    static constexpr uint32_t kVisualMask = (1u << 24) - 1;


    /// Sizes the layer (every cell empty).
    void SetGrid(int columns, int rows, Vec2 cellSize, Vec2 origin);
    int columns() const { return _cols; }
    int rows() const { return _rows; }
    Vec2 cellSize() const { return _cell; }
    Vec2 origin() const { return _origin; }

    /// Maps tile visual `id` (1..2^24-1) to an art sprite. False (and a
    /// warning naming this object) when the sprite is unknown or the id is
    /// out of range; the id then draws nothing.
    bool MapVisual(uint32_t id, std::string_view spriteName);
    const Sprite* VisualSprite(uint32_t id) const;

    /// Sets a cell's visual id with optional kFlipX / kFlipY / kFlipD; out-of-range
    /// cells are ignored.
    void SetCell(int column, int row, uint32_t visual, uint32_t flags = 0);
    void ClearCell(int column, int row) { SetCell(column, row, 0); }
    /// The cell's visual id (0: empty or out of range).
    uint32_t GetCell(int column, int row) const;
    /// Number of non-empty cells whose id has no sprite; logs the first
    /// such id once.
    int CheckVisuals() const;

    Color color() const { return _color; }
    void SetColor(Color c) { _color = c; }

    /// Parallax: the layer scrolls at `factor` times the camera's speed (1:
    /// with the world, 0.5: a far backdrop at half the speed, 0: fixed to
    /// the view). It lies where it was placed when the view's centre is at
    /// `origin` and shifts by (centre − origin) × (1 − factor) elsewhere.
    /// Along an axis whose factor is not 1 the layer repeats its cells
    /// beyond its edges, so it fills any view.
    void SetParallax(Vec2 factor, Vec2 origin = {});
    Vec2 parallaxFactor() const { return _parallax; }
    bool HasParallax() const { return _parallax.x != 1.f || _parallax.y != 1.f; }

    /// The world rectangle of a cell.
    Rect CellRect(int column, int row) const;
    Bounds bounds() const override;
    void EmitDraw(DrawList& out) const override;
    /// Cells drawn by the last EmitDraw.
    int lastDrawnCells() const { return _lastDrawn; }

private:
    int _cols = 0, _rows = 0;
    Vec2 _cell{1.f, 1.f};
    Vec2 _origin{};
    Vec2 _parallax{1.f, 1.f};
    Vec2 _parallaxOrigin{};
    std::vector<uint32_t> _cells;
    std::vector<const Sprite*> _visuals;  ///< by id
    Color _color = Color::White();
    mutable int _lastDrawn = 0;
};

}  // namespace engine
