/*
 * Computes the world rectangle a camera covers and remembers the last answer per camera, so that a
 * window without a size still gets usable bounds.
 */
#include "camera/CameraExtensions.hpp"

#include <unordered_map>

#include "engine/object/Transform.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/Display.hpp"

namespace {
struct IdHash {
    size_t operator()(engine::ObjectId id) const { return (size_t(id.index) << 32) ^ id.generation; }
};
std::unordered_map<engine::ObjectId, engine::Bounds, IdHash>& LastBounds() {
    static std::unordered_map<engine::ObjectId, engine::Bounds, IdHash> m;
    return m;
}
}  // namespace

engine::Bounds CameraExtensions::OrthographicBounds(const engine::Camera& camera) {
    auto& last = LastBounds();
    const engine::ObjectId id = camera.GetInstanceID();
    // A camera with nothing remembered falls through and gets freshly computed bounds.
    if (engine::Display::width() <= 0 || engine::Display::height() <= 0) {
        auto it = last.find(id);
        if (it != last.end()) return it->second;
    }
    const engine::Vec3 p = camera.transform().position();
    const float h = 2.f * camera.orthographicSize();
    engine::Bounds b({p.x, p.y, 0.f}, {h * engine::kGameAspect, h, 0.f});
    // Clearing comes before the store, so the entry just computed survives; other cameras are
    // remembered again at their next call.
    if (last.size() > 64) last.clear();  // cameras come and go with scenes; keep the table small
    last[id] = b;
    return b;
}
