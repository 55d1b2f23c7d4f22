/*
 * Keeps the list of enabled cameras and converts points between world, viewport and window.
 * OnEnable and OnDisable maintain the list that main() searches. The conversions all go through
 * viewport coordinates: ViewRect ties these to the world and PixelRect ties them to the window, so
 * a change to either rectangle moves drawing and picking together.
 */
#include "engine/render/Camera.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/Display.hpp"

namespace engine {

namespace {
std::vector<Camera*>& Cameras() {
    static std::vector<Camera*> v;
    return v;
}
}  // namespace

Camera* Camera::main() {
    auto& v = Cameras();
    for (Camera* c : v)
        if (c->CompareTag("MainCamera")) return c;
    return v.empty() ? nullptr : v.front();
}

// This is the live list, not a copy: enabling or disabling a camera while looping over it
// invalidates the iterators.
const std::vector<Camera*>& Camera::allCameras() { return Cameras(); }

void Camera::OnEnable() { Cameras().push_back(this); }
void Camera::OnDisable() {
    auto& v = Cameras();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

void Camera::SetOrthographicSize(float size) {
    // Written as !(size > 0) so that NaN is refused too. The old size stays, which keeps the
    // view's height, a divisor in WorldToViewportPoint, above zero.
    if (!(size > 0.f) || !std::isfinite(size)) {
        Log::Warning("Camera '" + gameObject()->Path() + "': orthographic size " + std::to_string(size) +
                     " refused (must be a positive number)");
        return;
    }
    _orthographicSize = size;
}

Rect Camera::ViewRect() const {
    Vec3 p = transform().position();
    float h = _orthographicSize, w = h * kGameAspect;
    return {p.x - w, p.y - h, 2.f * w, 2.f * h};
}

Bounds Camera::OrthographicBounds() const {
    Vec3 p = transform().position();
    return Bounds({p.x, p.y, 0.f}, {2.f * _orthographicSize * kGameAspect, 2.f * _orthographicSize, 0.f});
}

Rect Camera::PixelRect() const {
    int w = Display::width(), h = Display::height();
    if (_rect == Rect{0.f, 0.f, 1.f, 1.f}) {
        Letterbox lb = ComputeLetterbox(w, h);
        return {float(lb.x), float(lb.y), float(lb.width), float(lb.height)};
    }
    // Normalised rect has its origin at the bottom-left.
    return {_rect.x * w, (1.f - _rect.y - _rect.height) * h, _rect.width * w, _rect.height * h};
}

Vec3 Camera::WorldToViewportPoint(Vec3 world) const {
    Rect v = ViewRect();
    return {(world.x - v.x) / v.width, (world.y - v.y) / v.height, world.z - transform().position().z};
}

Vec3 Camera::ViewportToWorldPoint(Vec3 vp) const {
    Rect v = ViewRect();
    return {v.x + vp.x * v.width, v.y + vp.y * v.height, transform().position().z + vp.z};
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
    Vec3 vp = WorldToViewportPoint(world);
    Rect px = PixelRect();
    // PixelRect counts from the top but screen points from the bottom: a rectangle at y = 100, 450
    // high, in a 600 high window has its bottom at 50.
    float bottom = Display::height() - (px.y + px.height);
    return {px.x + vp.x * px.width, bottom + vp.y * px.height, vp.z};
}

Vec3 Camera::ScreenToWorldPoint(Vec3 screen) const {
    Rect px = PixelRect();
    float bottom = Display::height() - (px.y + px.height);
    // An empty pixel rectangle maps to the view's left or bottom edge instead of dividing by zero.
    Vec3 vp{px.width > 0.f ? (screen.x - px.x) / px.width : 0.f,
            px.height > 0.f ? (screen.y - bottom) / px.height : 0.f, screen.z};
    return ViewportToWorldPoint(vp);
}

}  // namespace engine
