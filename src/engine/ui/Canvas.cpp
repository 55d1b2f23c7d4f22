/*
 * Keeps a canvas's scale and size in step with the window, converts between window pixels and
 * canvas units, and registers the canvas with the UiSystem while it is enabled.
 */
#include "engine/ui/Canvas.hpp"

#include <algorithm>

#include "engine/ui/UiSystem.hpp"

namespace engine::ui {

void Canvas::SetScreenSize(int width, int height) {
    // At least one pixel each way keeps the scale above zero for later divisions. A 1920x1200
    // window gives min(1.5, 1.67) = 1.5, so 1280x800 units.
    Vec2 screen{float(std::max(width, 1)), float(std::max(height, 1))};
    if (screen == _screen && _scale > 0.f) return;
    _screen = screen;
    _scale = std::min(screen.x / kReferenceResolution.x, screen.y / kReferenceResolution.y);
    _size = {screen.x / _scale, screen.y / _scale};
    onResize.Raise(_size);
}

Vec2 Canvas::ScreenToCanvas(Vec2 p) const { return {p.x / _scale, (_screen.y - p.y) / _scale}; }

Rect Canvas::CanvasToScreen(Rect r) const {
    return {r.x * _scale, _screen.y - (r.y + r.height) * _scale, r.width * _scale, r.height * _scale};
}

void Canvas::OnEnable() {
    static uint64_t counter = 0;
    _enableOrder = ++counter;
    UiSystem::Get().AddCanvas(this);
}

void Canvas::OnDisable() { UiSystem::Get().RemoveCanvas(this); }

}  // namespace engine::ui
