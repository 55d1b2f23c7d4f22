/*
 * Tracks for a set of bounding spheres whether the camera's view touches them and which distance
 * band they are in, and calls onStateChanged when either changes. Setters only mark the group
 * dirty; Update does the work and returns early when neither the view nor the reference point has
 * changed. A dirty group or a moved reference point tests the whole set, while a moved view alone
 * tests just the spheres near the change, found through a sorted list of grid cells built by
 * Rebin.
 */
#include "engine/render/CullingGroup.hpp"

#include <algorithm>
#include <climits>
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
    // The destructor calls this as well, so a second call must do nothing. The flag also ends the
    // loops in Update when a callback disposes of the group midway.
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
    // The array is read again in Rebin and TestOne, so it must stay valid while the group uses it.
    // Bins hold the positions found at the time of Rebin; clearing _binned here makes the next
    // working Update build them anew.
    _spheres = spheres;
    _capacity = _count = spheres ? std::max(0, count) : 0;
    _states.assign(static_cast<size_t>(_count), State{});
    _tested = false;
    _dirty = true;
    _binned = false;
}

void CullingGroup::SetBoundingSphereCount(int count) {
    // States and bins cover the full capacity, so the count can shrink and grow again without a
    // rebin. Spheres past the count are skipped and get no event.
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
    // Passing null goes back to the last fixed point, since Update starts from _refPoint and
    // replaces it only when an object is there.
    _refObject = t ? t->gameObject() : nullptr;
    _dirty = true;
}

bool CullingGroup::IsVisible(int i) const {
    return i >= 0 && i < _count && _states[static_cast<size_t>(i)].visible;
}
int CullingGroup::GetDistance(int i) const {
    return i >= 0 && i < _count ? _states[static_cast<size_t>(i)].band : 0;
}

CullingGroup::CellRange CullingGroup::RangeOf(float minX, float minY, float maxX, float maxY) const {
    const float inv = 1.f / cellSize;
    auto cell = [&](float v) {
        // Floor puts negative coordinates in their own cells: with cellSize 4, -1 falls in cell -1
        // and 9 in cell 2. Clamping as a double comes before the cast because a value outside
        // int's range cannot be converted.
        double c = std::floor(double(v) * inv);
        return static_cast<int>(std::clamp(c, -1.0e9, 1.0e9));
    };
    return {cell(minX), cell(minY), cell(maxX), cell(maxY)};
}

void CullingGroup::Rebin() {
    // The negated test also catches NaN. RangeOf divides by this size, so it has to be put right
    // before the first range is computed.
    if (!(cellSize > 0.f)) cellSize = 4.f;
    _bins.clear();
    _large.clear();
    for (int i = 0; i < _capacity; ++i) {
        const BoundingSphere& s = _spheres[i];
        const float r = std::max(0.f, s.radius);
        if (!std::isfinite(s.position.x) || !std::isfinite(s.position.y) || !std::isfinite(r)) {
            _large.push_back(i);  // tested each move; never visible
            continue;
        }
        CellRange c = RangeOf(s.position.x - r, s.position.y - r, s.position.x + r, s.position.y + r);
        // A sphere over many cells would need an entry in each of them; it goes into a short list
        // that is tested whenever the view changes.
        if (c.Area() > largeCells) {
            _large.push_back(i);
            continue;
        }
        for (int y = c.y0; y <= c.y1; ++y)
            for (int x = c.x0; x <= c.x1; ++x) _bins.push_back({CellKey(x, y), i});
    }
    // Ordering by key, then index, puts a cell's spheres side by side, as the binary search and
    // the skipping of repeated keys in Update require.
    std::sort(_bins.begin(), _bins.end());
    _binned = true;
}

void CullingGroup::TestOne(int i, bool hasView, const Rect& view, Vec3 ref) {
    const BoundingSphere& s = _spheres[i];
    bool vis = false;
    if (hasView) {
        // Circle against rectangle: distance from the centre to the nearest
        // point of the view.
        float nx = std::clamp(s.position.x, view.xMin(), view.xMax());
        float ny = std::clamp(s.position.y, view.yMin(), view.yMax());
        float dx = s.position.x - nx, dy = s.position.y - ny;
        // Touching is not enough for a real radius: with the view's edge at 8 and the centre at
        // 10, radius 2 gives 4 < 4 and is hidden, radius 3 gives 4 < 9 and is visible. A sphere
        // without a radius is a point, and the border counts as inside.
        vis = s.radius > 0.f ? dx * dx + dy * dy < s.radius * s.radius : (dx == 0.f && dy == 0.f);
    }
    int band = 0;
    if (!_distances.empty()) {
        float d = std::max(0.f, Vec3::Distance(ref, s.position) - s.radius);
        // Distance runs to the sphere's near surface, and the first limit above it wins, so limits
        // must ascend. With {10, 20}, 5 is band 0, 10 is band 1 and 25 is band 2, one past the
        // last limit.
        band = static_cast<int>(_distances.size());
        for (size_t k = 0; k < _distances.size(); ++k)
            if (d < _distances[k]) {
                band = static_cast<int>(k);
                break;
            }
    }
    State& st = _states[static_cast<size_t>(i)];
    if (st.visible == vis && st.band == band) return;
    CullingGroupEvent e;
    e.index = i;
    e.isVisible = vis;
    e.wasVisible = st.visible;
    e.hasBecomeVisible = vis && !st.visible;
    e.hasBecomeInvisible = !vis && st.visible;
    e.currentDistance = band;
    e.previousDistance = st.band;
    // Stored before the callback runs, so IsVisible and GetDistance already give the new values
    // inside it.
    st.visible = vis;
    st.band = band;
    if (onStateChanged) onStateChanged(e);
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
    // A moved reference point can change the band of a sphere anywhere, which the cells around the
    // view cannot tell.
    const bool all = _dirty || refChanged || !_binned;
    if (!_binned) Rebin();
    CellRange r1 = hasView ? RangeOf(view.xMin(), view.yMin(), view.xMax(), view.yMax()) : CellRange{};
    CellRange r0 = _hadView ? _lastRange : CellRange{};
    // Cleared before the tests, so a setter called from a callback marks the group dirty again for
    // the next Update instead of being lost.
    _dirty = false;
    _hadView = hasView;
    _lastView = view;
    _lastRef = ref;
    _lastRange = r1;
    _tested = true;

    int tested = 0;
    if (all) {
        for (int i = 0; i < _count && !_disposed; ++i) TestOne(i, hasView, view, ref);
        tested = _count;
    } else {
        // Only the view moved: a sphere's state can only change if it touches
        // a cell that entered or left the view or lies on either view's edge
        // (cells inside both views hold spheres that stay visible).
        ++_mark;
        auto visitCell = [&](int x, int y) {
            bool in1 = r1.Contains(x, y), in0 = r0.Contains(x, y);
            // With the old view on columns 0..5 and the new one on 1..6, columns 0, 1, 5 and 6
            // qualify; 2..4 do so only on an edge row.
            bool candidate = (in1 && (!in0 || r1.OnEdge(x, y))) || (in0 && (!in1 || r0.OnEdge(x, y)));
            if (!candidate) return;
            const uint64_t key = CellKey(x, y);
            // Indices start at 0, so pairing the key with INT32_MIN lands on the cell's first
            // entry.
            auto it = std::lower_bound(_bins.begin(), _bins.end(), std::pair<uint64_t, int>{key, INT32_MIN});
            for (; it != _bins.end() && it->first == key && !_disposed; ++it) {
                const int i = it->second;
                if (i >= _count) continue;
                State& st = _states[static_cast<size_t>(i)];
                if (st.mark == _mark) continue;
                st.mark = _mark;
                ++tested;
                TestOne(i, hasView, view, ref);
            }
        };
        if (r0.Area() + r1.Area() > int64_t(_bins.size())) {
            // A huge view (a zoom far out): walking the bins is cheaper than
            // walking the cells.
            for (size_t b = 0; b < _bins.size() && !_disposed; ++b) {
                const uint64_t key = _bins[b].first;
                if (b > 0 && _bins[b - 1].first == key) continue;
                // The key holds x in the upper and y in the lower 32 bits; the signed casts bring
                // negative cells back.
                visitCell(static_cast<int32_t>(key >> 32), static_cast<int32_t>(key & 0xffffffffu));
            }
        } else {
            for (int y = r1.y0; y <= r1.y1; ++y)
                for (int x = r1.x0; x <= r1.x1; ++x)
                    if (r1.OnEdge(x, y) || !r0.Contains(x, y)) visitCell(x, y);
            for (int y = r0.y0; y <= r0.y1; ++y)
                for (int x = r0.x0; x <= r0.x1; ++x)
                    if (r0.OnEdge(x, y) || !r1.Contains(x, y)) visitCell(x, y);
        }
        // These have no bins, so the cell walk above cannot reach them.
        for (size_t k = 0; k < _large.size() && !_disposed; ++k)
            if (_large[k] < _count) {
                ++tested;
                TestOne(_large[k], hasView, view, ref);
            }
    }
    if (RenderWorld* w = RenderWorld::Current()) const_cast<VisibilityStats&>(w->lastStats()).spheresTested += tested;
}

}  // namespace engine
