#include "world/LevelBounds.hpp"

#include <cmath>
#include <vector>

#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"
#include "engine/physics/Collider2D.hpp"

namespace LevelBounds {

std::optional<engine::Rect> Tiles() {
    engine::World* w = engine::World::Current();
    if (!w) return std::nullopt;
    // Kept between calls: the player asks once a second, and a frame of the
    // running game allocates nothing.
    static thread_local std::vector<engine::TilemapCollider2D*> grids;
    grids.clear();
    w->FindObjectsOfType<engine::TilemapCollider2D>(grids);
    bool any = false;
    float x0 = 0.f, y0 = 0.f, x1 = 0.f, y1 = 0.f;
    for (const engine::TilemapCollider2D* g : grids) {
        if (g->grid.width() <= 0 || g->grid.height() <= 0) continue;
        // From the transform, not the last physics sync: a level just loaded
        // has not been synced yet.
        const engine::Vec3 t = g->transform().position();
        const float gx0 = t.x + g->offset.x, gy0 = t.y + g->offset.y;
        const float gx1 = gx0 + g->grid.width() * g->grid.cellWidth(), gy1 = gy0 + g->grid.height() * g->grid.cellHeight();
        if (!any) {
            x0 = gx0, y0 = gy0, x1 = gx1, y1 = gy1;
            any = true;
        } else {
            x0 = std::fmin(x0, gx0), y0 = std::fmin(y0, gy0), x1 = std::fmax(x1, gx1), y1 = std::fmax(y1, gy1);
        }
    }
    if (!any) return std::nullopt;
    return engine::Rect{x0, y0, x1 - x0, y1 - y0};
}

bool Contains(engine::Vec2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    const std::optional<engine::Rect> r = Tiles();
    if (!r) return true;
    return p.x >= r->xMin() - kMargin && p.x <= r->xMax() + kMargin && p.y >= r->yMin() - kMargin &&
           p.y <= r->yMax() + kMargin;
}

}  // namespace LevelBounds
