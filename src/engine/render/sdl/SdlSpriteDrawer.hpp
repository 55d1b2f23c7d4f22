#pragma once
// Turns a DrawList into SDL texture copies.
//
// Each sprite gets its textures the first time it is drawn: painted from its
// art definition (or loaded from its replacement PNG) at the scale the view
// currently shows it, so a sprite drawn at its usual size is a plain 1:1
// copy; mirrored copies and the white silhouette used for the flash are
// made on first use too (the software renderer mirrors by making a new
// surface per copy, which a cached mirrored texture avoids). After the
// first frame that shows a sprite, drawing it allocates nothing.
//
// If the view's scale stays far (more than 25%) from the one the textures
// were made at for half a second (a zoom, a resized window), the textures
// are painted again at the new scale.
//
// The UI's drawer paints each sprite at the scale its own rectangle shows
// it instead (SetPaintAtDrawnSize): a screen's pictures stay sharp whatever
// the world camera does, and a sprite is painted again only when the size
// it is drawn at changes by more than 25%.

#include <cstdint>
#include <vector>

#include "engine/render/ArtRaster.hpp"
#include "engine/render/DrawList.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

class SdlSpriteDrawer {
public:
    explicit SdlSpriteDrawer(SDL_Renderer* renderer);
    ~SdlSpriteDrawer();
    SdlSpriteDrawer(const SdlSpriteDrawer&) = delete;
    SdlSpriteDrawer& operator=(const SdlSpriteDrawer&) = delete;

    /// Clears the view to the list's background and draws every command.
    void Draw(const DrawList& list);

    /// Draws one sprite into a window-pixel rectangle (the UI's images):
    /// tinted by `color`, mixed towards white by `flash` (0..1), mirrored
    /// by `flags` (DrawCmd::kFlipX / kFlipY).
    void DrawSprite(const Sprite& sprite, Rect pixels, Color color = Color::White(), float flash = 0.f,
                    uint8_t flags = 0);

    /// The texture for a sprite variant (made when missing); nullptr when
    /// the sprite cannot be painted. `variant`: bit 0 flip x, bit 1 flip y,
    /// bit 2 white silhouette.
    SDL_Texture* Texture(const Sprite& sprite, unsigned variant);

    /// Window pixels per world unit the textures are painted for.
    float rasterPixelsPerUnit() const { return _rasterPpu; }
    void SetRasterPixelsPerUnit(float ppu);
    /// Drops every texture (they are made again when drawn).
    void Flush();
    /// Paints each sprite for the rectangle DrawSprite draws it in, not for
    /// the view's scale.
    void SetPaintAtDrawnSize(bool on) { _atDrawnSize = on; }

    int texturesMade() const { return _made; }

private:
    struct Entry {
        SDL_Texture* tex[8] = {};
        bool failed = false;
        float scale = 0.f;  ///< the painting scale, when painted at the drawn size
    };
    RgbaImage Paint(const Sprite& sprite);
    void Copy(const DrawCmd& c);

    SDL_Renderer* _renderer;
    std::vector<Entry> _entries;  ///< by sprite id
    float _rasterPpu = 0.f;
    bool _atDrawnSize = false;
    float _drawnScale = 1.f;  ///< the scale the next painting uses in that mode
    float _driftSeconds = 0.f;
    uint64_t _lastTicks = 0;
    int _made = 0;
};

}  // namespace engine
