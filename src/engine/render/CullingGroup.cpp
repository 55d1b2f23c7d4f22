#include "engine/render/CullingGroup.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object/GameObject.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/RenderWorld.hpp"

namespace engine {

CullingGroup::CullingGroup() {
    if (RenderWorld* w = RenderWorld::Current()) w->AddCullingGroup(this);
}

CullingGroup::~CullingGroup() { Dispose(); }

void CullingGroup::Dispose() {
    if (_disposed) return;
    _disposed = true;
    onStateChanged = nullptr;
    if (RenderWorld* w = RenderWorld::Current()) w->RemoveCullingGroup(this);
}

void CullingGroup::SetTargetCamera(Camera* camera) {
    _camera = camera;
    _dirty = true;
}

void CullingGroup::SetBoundingSpheres(const BoundingSphere* spheres, int count) {
    _spheres = spheres;
    _capacity = _count = spheres ? std::max(0, count) : 0;
    _states.assign(static_cast<size_t>(_count), State{});
    _dirty = true;
}

void CullingGroup::SetBoundingSphereCount(int count) {
    _count = std::clamp(count, 0, _capacity);
    _dirty = true;
}

void CullingGroup::SetBoundingDistances(const float* distances, int count) {
    _distances.assign(distances, distances + std::max(0, count));
    _dirty = true;
}

void CullingGroup::SetDistanceReferencePoint(Vec3 point) {
    _refObject = nullptr;
    _refPoint = point;
    _dirty = true;
}

void CullingGroup::SetDistanceReferencePoint(Transform* t) {
    _refObject = t ? t->gameObject() : nullptr;
    _dirty = true;
}

bool CullingGroup::IsVisible(int i) const {
    return i >= 0 && i < _count && _states[static_cast<size_t>(i)].visible;
}
int CullingGroup::GetDistance(int i) const {
    return i >= 0 && i < _count ? _states[static_cast<size_t>(i)].band : 0;
}

void CullingGroup::Update() {
    if (_disposed || !enabled || !_spheres) return;
    Camera* cam = _camera.Get();
    bool hasView = cam && cam->isActiveAndEnabled();
    Rect view = hasView ? cam->ViewRect() : Rect{};
    Vec3 ref = _refPoint;
    if (GameObject* go = _refObject.Get()) ref = go->transform().position();
    bool viewChanged = hasView != _hadView || (hasView && !(view == _lastView));
    bool refChanged = !_distances.empty() && !(ref == _lastRef);
    if (!viewChanged && !refChanged && !_dirty) return;
    _dirty = false;
    _hadView = hasView;
    _lastView = view;
    _lastRef = ref;

    if (RenderWorld* w = RenderWorld::Current()) const_cast<VisibilityStats&>(w->lastStats()).spheresTested += _count;
    for (int i = 0; i < _count && !_disposed; ++i) {
        const BoundingSphere& s = _spheres[i];
        bool vis = false;
        if (hasView) {
            // Circle against rectangle: distance from the centre to the
            // nearest point of the view.
            float nx = std::clamp(s.position.x, view.xMin(), view.xMax());
            float ny = std::clamp(s.position.y, view.yMin(), view.yMax());
            float dx = s.position.x - nx, dy = s.position.y - ny;
            vis = s.radius > 0.f ? dx * dx + dy * dy < s.radius * s.radius : (dx == 0.f && dy == 0.f);
        }
        int band = 0;
        if (!_distances.empty()) {
            float d = std::max(0.f, Vec3::Distance(ref, s.position) - s.radius);
            band = static_cast<int>(_distances.size());
            for (size_t k = 0; k < _distances.size(); ++k)
                if (d < _distances[k]) {
                    band = static_cast<int>(k);
                    break;
                }
        }
        State& st = _states[static_cast<size_t>(i)];
        if (st.visible == vis && st.band == band) continue;
        CullingGroupEvent e;
        e.index = i;
        e.isVisible = vis;
        e.wasVisible = st.visible;
        e.hasBecomeVisible = vis && !st.visible;
        e.hasBecomeInvisible = !vis && st.visible;
        e.currentDistance = band;
        e.previousDistance = st.band;
        st.visible = vis;
        st.band = band;
        if (onStateChanged) onStateChanged(e);
    }
}

}  // namespace engine
