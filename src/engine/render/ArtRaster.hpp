#pragma once
// Paints a sprite's shapes into an RGBA picture (no SDL here, so tests and
// tools can use it headless). Edges are anti-aliased by 4×4 supersampling;
// shapes are composited in order with "over".

#include <cstdint>
#include <vector>

#include "engine/render/ArtLibrary.hpp"

namespace engine {

struct RgbaImage {
    int width = 0;
    int height = 0;
    /// width × height pixels, row by row from the top, bytes R, G, B, A
    /// (straight alpha).
    std::vector<uint8_t> pixels;

    uint32_t At(int x, int y) const {  ///< 0xRRGGBBAA
        const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
};

/// Paints `sprite` at `scale` output pixels per definition pixel (1: the
/// definition's own size). The result is at least 1×1.
RgbaImage RasterizeSprite(const Sprite& sprite, float scale = 1.f);

/// Mirrors an image in place.
void FlipImage(RgbaImage& img, bool flipX, bool flipY);

}  // namespace engine
