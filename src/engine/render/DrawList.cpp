/*
 * Converts a sprite's world rectangle into one draw command in window pixels, appended in call
 * order.
 */
#include "engine/render/DrawList.hpp"

#include <cmath>

namespace engine {

namespace {
// Clamping comes before the cast, so 1.2 gives 255 instead of wrapping round.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround((v < 0.f ? 0.f : v > 1.f ? 1.f : v) * 255.f)); }
}  // namespace

void DrawList::AddSprite(const Sprite* s, Vec2 worldMin, Vec2 worldSize, Color c, float flash, uint8_t flags,
                         float angleDegreesCcw) {
    if (!s || c.a <= 0.f) return;
    // World y points up, so the top-left pixel comes from the rectangle's maximum y.
    Vec2 topLeft = view.ToPixels({worldMin.x, worldMin.y + worldSize.y});
    DrawCmd cmd;
    cmd.sprite = s;
    cmd.x = topLeft.x;
    cmd.y = topLeft.y;
    cmd.w = worldSize.x * view.pixelsPerUnit;
    cmd.h = worldSize.y * view.pixelsPerUnit;
    cmd.angle = -angleDegreesCcw;
    cmd.r = Byte(c.r);
    cmd.g = Byte(c.g);
    cmd.b = Byte(c.b);
    cmd.a = Byte(c.a);
    cmd.flash = Byte(flash);
    cmd.flags = flags;
    cmds.push_back(cmd);
}

}  // namespace engine
