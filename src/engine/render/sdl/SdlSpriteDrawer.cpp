/*
 * Draws sprites through an SDL renderer from a texture cache indexed by sprite id, with eight
 * variant slots per sprite. Draw and DrawSprite both end in Copy, which settles the painting
 * scale, asks Texture for the variant it needs and issues the copy. On a miss, Texture has Paint
 * produce the pixels, mirrors or whitens them, then uploads them. In drawn-size mode the scale
 * reaches Paint through _drawnScale, so Copy has to set it before calling Texture.
 */
#include "engine/render/sdl/SdlSpriteDrawer.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <string>

#include "engine/log/Log.hpp"
#include "engine/render/ArtLibrary.hpp"

namespace engine {

SdlSpriteDrawer::SdlSpriteDrawer(SDL_Renderer* renderer) : _renderer(renderer) {}

// Destroying an SDL renderer also frees its textures, so the drawer has to go before the renderer
// does.
SdlSpriteDrawer::~SdlSpriteDrawer() { Flush(); }

void SdlSpriteDrawer::Flush() {
    for (Entry& e : _entries)
        for (SDL_Texture*& t : e.tex)
            if (t) {
                SDL_DestroyTexture(t);
                t = nullptr;
            }
    // Clearing the entries also forgets their failed flags, so a sprite that could not be painted
    // gets another try.
    _entries.clear();
}

void SdlSpriteDrawer::SetRasterPixelsPerUnit(float ppu) {
    if (ppu == _rasterPpu) return;
    _rasterPpu = ppu;
    Flush();
}

RgbaImage SdlSpriteDrawer::Paint(const Sprite& sprite) {
    RgbaImage img;
    if (!sprite.imageFile().empty()) {
        SDL_Surface* raw = IMG_Load(sprite.imageFile().c_str());
        if (!raw) {
            Log::Warning("Sprite '" + sprite.name() + "': cannot load " + sprite.imageFile() + " (" + IMG_GetError() +
                         "); drawing the definition instead");
        } else {
            // RGBA32 means the bytes lie in R, G, B, A order on every platform, which the
            // whitening in Texture relies on.
            SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
            if (s) {
                img.width = s->w;
                img.height = s->h;
                img.pixels.resize(size_t(s->w) * s->h * 4);
                // Copied row by row because a surface's pitch may be wider than its w * 4 bytes of
                // pixels.
                for (int y = 0; y < s->h; ++y)
                    std::memcpy(&img.pixels[size_t(y) * s->w * 4], static_cast<uint8_t*>(s->pixels) + y * s->pitch,
                                size_t(s->w) * 4);
                SDL_FreeSurface(s);
                return img;
            }
        }
    }
    float scale = _atDrawnSize ? _drawnScale : _rasterPpu > 0.f ? _rasterPpu / sprite.pixelsPerUnit() : 1.f;
    // Quarter steps keep small differences on one scale: 50 pixels per unit for a sprite of 32
    // gives 1.5625, which becomes 1.5. The clamp bounds the size of the painted image.
    scale = std::clamp(std::round(scale * 4.f) / 4.f, 0.25f, 8.f);
    return RasterizeSprite(sprite, scale);
}

SDL_Texture* SdlSpriteDrawer::Texture(const Sprite& sprite, unsigned variant) {
    variant &= 7u;
    if (_entries.size() <= sprite.id()) _entries.resize(sprite.id() + 1);
    Entry& e = _entries[sprite.id()];
    if (e.tex[variant]) return e.tex[variant];
    // Tested after the cached slot, so variants already made keep working. It spares a failing
    // sprite a new load and a new log line on every draw.
    if (e.failed) return nullptr;
    RgbaImage img = Paint(sprite);
    if (img.width <= 0 || img.height <= 0) {
        e.failed = true;
        return nullptr;
    }
    FlipImage(img, variant & 1u, variant & 2u);
    // Only the colour bytes turn white; alpha stays, so the silhouette keeps the sprite's shape
    // and soft edges.
    if (variant & 4u)
        for (size_t i = 0; i < img.pixels.size(); i += 4) img.pixels[i] = img.pixels[i + 1] = img.pixels[i + 2] = 255;
    SDL_Texture* t = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, img.width,
                                       img.height);
    if (!t) {
        Log::Error("Sprite '" + sprite.name() + "': cannot make a texture: " + SDL_GetError());
        e.failed = true;
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, img.pixels.data(), img.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    e.tex[variant] = t;
    if (_atDrawnSize) e.scale = _drawnScale;
    ++_made;
    return t;
}

void SdlSpriteDrawer::DrawSprite(const Sprite& sprite, Rect px, Color color, float flash, uint8_t flags) {
    DrawCmd c;
    c.sprite = &sprite;
    c.x = px.x, c.y = px.y, c.w = px.width, c.h = px.height;
    // Clamps before converting, since a value outside 0..1 would not fit the byte; 0.5 gives 127.5
    // and rounds to 128.
    auto byte = [](float v) { return Uint8(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    c.r = byte(color.r), c.g = byte(color.g), c.b = byte(color.b), c.a = byte(color.a);
    c.flash = byte(flash);
    c.flags = flags;
    if (c.a) Copy(c);
}

void SdlSpriteDrawer::Copy(const DrawCmd& c) {
    if (_atDrawnSize && c.sprite->imageFile().empty()) {
        // The scale this rectangle shows the definition at; the textures
        // made for a scale more than 25% away are painted again.
        const float sx = std::fabs(c.w) / float(std::max(1, c.sprite->pixelWidth()));
        const float sy = std::fabs(c.h) / float(std::max(1, c.sprite->pixelHeight()));
        // The larger of the two ratios wins, so a stretched sprite keeps enough detail on its
        // longer axis: 32x32 shown at 80x64 gives 2.5 and 2, hence 2.5.
        const float want = std::clamp(std::round(std::max(sx, sy) * 4.f) / 4.f, 0.25f, 8.f);
        if (_entries.size() <= c.sprite->id()) _entries.resize(c.sprite->id() + 1);
        Entry& e = _entries[c.sprite->id()];
        // With textures made at 2, a wanted 2.5 differs by exactly 25% and keeps them, while 2.75
        // drops them.
        if (e.scale > 0.f && std::fabs(want - e.scale) > 0.25f * e.scale) {
            for (SDL_Texture*& t : e.tex)
                if (t) {
                    SDL_DestroyTexture(t);
                    t = nullptr;
                }
            // Zero marks the entry as having no scale yet; Texture fills it in when it makes the
            // next variant.
            e.scale = 0.f;
        }
        if (e.scale <= 0.f) _drawnScale = want;
        else _drawnScale = e.scale;  // the other variants match the textures made
    }
    // The flags serve directly as the variant number, so kFlipX and kFlipY must match bits 0 and 1
    // of Texture's variant.
    unsigned flips = c.flags & (DrawCmd::kFlipX | DrawCmd::kFlipY);
    bool rotated = c.angle != 0.f;
    // A rotated sprite uses the unmirrored texture, because SDL_RenderCopyEx applies the flip
    // together with the angle.
    SDL_Texture* t = Texture(*c.sprite, rotated ? 0u : flips);
    if (!t) return;
    int x0 = int(std::lround(c.x)), y0 = int(std::lround(c.y));
    // Rounds both edges rather than the width, so sprites that touch leave no gap: x 10.4 and
    // width 5.3 cover pixels 10 to 16, and a neighbour at 15.7 starts at 16.
    SDL_Rect dst{x0, y0, int(std::lround(c.x + c.w)) - x0, int(std::lround(c.y + c.h)) - y0};
    if (dst.w <= 0 || dst.h <= 0) return;
    // Colour and alpha modulation stay on the texture, which other commands share, so they are set
    // again before each copy.
    SDL_SetTextureColorMod(t, c.r, c.g, c.b);
    SDL_SetTextureAlphaMod(t, c.a);
    if (rotated) {
        int flip = ((flips & DrawCmd::kFlipX) ? SDL_FLIP_HORIZONTAL : 0) |
                   ((flips & DrawCmd::kFlipY) ? SDL_FLIP_VERTICAL : 0);
        SDL_RenderCopyEx(_renderer, t, nullptr, &dst, c.angle, nullptr, static_cast<SDL_RendererFlip>(flip));
    } else {
        SDL_RenderCopy(_renderer, t, nullptr, &dst);
    }
    if (c.flash) {
        // The white silhouette over the sprite: an opaque pixel becomes
        // colour × (1 - flash) + white × flash.
        SDL_Texture* w = Texture(*c.sprite, (rotated ? 0u : flips) | 4u);
        if (!w) return;
        // Flash times the sprite's alpha, so a faded sprite gets an equally faded flash; 255 and
        // 128 give 128.
        SDL_SetTextureAlphaMod(w, Uint8((unsigned(c.flash) * c.a + 127) / 255));
        if (rotated) {
            int flip = ((flips & DrawCmd::kFlipX) ? SDL_FLIP_HORIZONTAL : 0) |
                       ((flips & DrawCmd::kFlipY) ? SDL_FLIP_VERTICAL : 0);
            SDL_RenderCopyEx(_renderer, w, nullptr, &dst, c.angle, nullptr, static_cast<SDL_RendererFlip>(flip));
        } else {
            SDL_RenderCopy(_renderer, w, nullptr, &dst);
        }
    }
}

void SdlSpriteDrawer::Draw(const DrawList& list) {
    // Repaint when the view's scale has drifted from the textures' for a while.
    float ppu = list.view.pixelsPerUnit;
    uint64_t now = SDL_GetTicks64();
    // The first call has no earlier time to measure from and counts as zero seconds.
    float dt = _lastTicks ? (now - _lastTicks) / 1000.f : 0.f;
    _lastTicks = now;
    if (_rasterPpu <= 0.f) {
        SetRasterPixelsPerUnit(ppu);
    } else if (std::fabs(ppu - _rasterPpu) > 0.25f * _rasterPpu) {
        _driftSeconds += dt;
        if (_driftSeconds > 0.5f) {
            SetRasterPixelsPerUnit(ppu);
            _driftSeconds = 0.f;
        }
    } else {
        _driftSeconds = 0.f;
    }

    const Rect& vp = list.view.viewport;
    SDL_Rect clip{int(std::lround(vp.x)), int(std::lround(vp.y)), int(std::lround(vp.width)), int(std::lround(vp.height))};
    SDL_RenderSetClipRect(_renderer, &clip);
    const Color& bg = list.background;
    SDL_SetRenderDrawColor(_renderer, Uint8(std::lround(bg.r * 255)), Uint8(std::lround(bg.g * 255)),
                           Uint8(std::lround(bg.b * 255)), 255);
    // Fills the viewport only, leaving the rest of the window as it was.
    SDL_RenderFillRect(_renderer, &clip);

    for (const DrawCmd& c : list.cmds) Copy(c);
    // The clip is renderer state, so it is lifted here or later drawing would be cut to this
    // viewport.
    SDL_RenderSetClipRect(_renderer, nullptr);
}

}  // namespace engine
