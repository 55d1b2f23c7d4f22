#pragma once
// The draw list: what one frame draws, back to front, in view pixels. The
// render world fills it (culling, sorting, placing); a backend (SDL) turns
// each command into one texture copy. Building it allocates nothing once its
// vector has grown to the frame's size.

#include <cstdint>
#include <vector>

#include "engine/math/Vector.hpp"

namespace engine {

class Sprite;

struct DrawCmd {
    enum Flags : uint8_t { kFlipX = 1, kFlipY = 2 };
    const Sprite* sprite = nullptr;
    /// Destination in window pixels, origin top-left, y down.
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
    /// Rotation about the rectangle's centre, degrees clockwise on screen.
    float angle = 0.f;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    /// White flash 0..255 (the material's "_FlashAmount").
    uint8_t flash = 0;
    uint8_t flags = 0;
};

/// Maps world units to the pixels of the game view for one camera.
struct ViewTransform {
    Rect world;       ///< the camera's view in world units (y up)
    Rect viewport;    ///< where it lands in the window, pixels (y down)
    float pixelsPerUnit = 1.f;

    /// Window pixel (y down) of a world point.
    Vec2 ToPixels(Vec2 w) const {
        return {viewport.x + (w.x - world.x) * pixelsPerUnit,
                viewport.y + (world.y + world.height - w.y) * pixelsPerUnit};
    }
};

struct DrawList {
    ViewTransform view;
    Color background = Color::Black();
    std::vector<DrawCmd> cmds;

    void Clear() { cmds.clear(); }
    /// Adds a sprite whose world rectangle is (min corner, size); nothing
    /// when the colour is fully transparent.
    void AddSprite(const Sprite* s, Vec2 worldMin, Vec2 worldSize, Color c, float flash, uint8_t flags,
                   float angleDegreesCcw = 0.f);
};

}  // namespace engine
