#pragma once
// A culling group: bounding spheres tested against a camera's view, with a
// callback when a sphere becomes visible or invisible or moves to another
// distance band.
//
//   auto group = std::make_unique<engine::CullingGroup>();
//   group->SetTargetCamera(camera);
//   group->SetBoundingSpheres(spheres.data(), count);   // the array stays yours
//   group->onStateChanged = [&](const engine::CullingGroupEvent& e) { ... };
//
// Spheres are tested in the Visibility phase of each frame in which the
// camera's view changed, the spheres were (re)set or MarkSpheresChanged()
// was called, and only the spheres whose state changed are reported; an
// unchanged view costs nothing. The first test after the spheres are set
// reports every sphere that is visible (a sphere starts invisible, in band
// 0); tested() says that first test has happened, after which IsVisible
// answers for every sphere (the invisible ones were never reported).
//
// Cost. The spheres are binned into a grid of `cellSize` units when they are
// set (or marked changed). When only the view moves, the spheres in cells
// that entered or left the view, or lie on either view's edge, are tested:
// a moving camera costs what its edge sweeps, not the number of spheres.
// Spheres covering more than `largeCells` cells are tested at every move.
// With distance bands, a moved reference point re-tests every sphere. A sphere is visible when its circle (x, y, radius; z is ignored)
// overlaps the view; a radius of 0 means its centre must be inside the view
// (edges included).
//
// Distance bands: with SetBoundingDistances(d, n) and a reference point, a
// sphere's band is the first i with distance(reference, sphere surface) < d[i],
// else n. Without distances every sphere is in band 0.
//
// The callback runs inside the Visibility phase; it may change object
// states freely but must not delete the group (call Dispose and delete it
// later, or let the owner go away after the phase).

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "engine/math/Vector.hpp"
#include "engine/object/Object.hpp"

namespace engine {

class Camera;
class GameObject;
class Transform;

struct BoundingSphere {
    Vec3 position;
    float radius = 0.f;
};

struct CullingGroupEvent {
    int index = 0;
    bool isVisible = false;
    bool wasVisible = false;
    bool hasBecomeVisible = false;
    bool hasBecomeInvisible = false;
    int currentDistance = 0;
    int previousDistance = 0;
};

class CullingGroup {
public:
    CullingGroup();
    ~CullingGroup();
    CullingGroup(const CullingGroup&) = delete;
    CullingGroup& operator=(const CullingGroup&) = delete;

    /// Stops testing and forgets the callback; the destructor does it too.
    void Dispose();
    bool isDisposed() const { return _disposed; }

    void SetTargetCamera(Camera* camera);
    Camera* targetCamera() const { return _camera.Get(); }
    /// Uses `count` spheres of `spheres`, which must outlive the group (or
    /// the next call). States restart as invisible, band 0.
    void SetBoundingSpheres(const BoundingSphere* spheres, int count);
    /// Tests only the first `count` spheres of the array (at most the
    /// count given to SetBoundingSpheres).
    void SetBoundingSphereCount(int count);
    /// Re-test after the caller changed the array's contents.
    void MarkSpheresChanged() {
        _dirty = true;
        _binned = false;
    }
    void SetBoundingDistances(const float* distances, int count);
    void SetDistanceReferencePoint(Vec3 point);
    void SetDistanceReferencePoint(Transform* t);

    bool IsVisible(int index) const;
    int GetDistance(int index) const;
    /// The spheres have been tested at least once since they were set.
    bool tested() const { return _tested; }
    /// Grid cell size (world units) and the size above which a sphere is
    /// tested at every view move; take effect at the next SetBoundingSpheres.
    float cellSize = 4.f;
    int largeCells = 64;

    bool enabled = true;
    std::function<void(const CullingGroupEvent&)> onStateChanged;

    /// The render world's test (also callable directly in tests and tools).
    void Update();

private:
    struct State {
        bool visible = false;
        int band = 0;
        uint32_t mark = 0;
    };
    struct CellRange {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool valid() const { return x1 >= x0 && y1 >= y0; }
        bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
        bool OnEdge(int x, int y) const { return x == x0 || x == x1 || y == y0 || y == y1; }
        int64_t Area() const { return valid() ? int64_t(x1 - x0 + 1) * (y1 - y0 + 1) : 0; }
    };
    CellRange RangeOf(float minX, float minY, float maxX, float maxY) const;
    static uint64_t CellKey(int x, int y) { return (uint64_t(uint32_t(x)) << 32) | uint32_t(y); }
    void Rebin();
    void TestOne(int i, bool hasView, const Rect& view, Vec3 ref);
    /// (cell key, sphere index), sorted by key.
    std::vector<std::pair<uint64_t, int>> _bins;
    std::vector<int> _large;
    CellRange _lastRange{};
    uint32_t _mark = 0;
    bool _tested = false;
    bool _binned = false;
    Handle<Camera> _camera;
    const BoundingSphere* _spheres = nullptr;
    int _capacity = 0;
    int _count = 0;
    std::vector<State> _states;
    std::vector<float> _distances;
    Vec3 _refPoint{};
    Handle<GameObject> _refObject;  ///< follows this object's transform when set
    Rect _lastView{};
    Vec3 _lastRef{};
    bool _hadView = false;
    bool _dirty = true;
    bool _disposed = false;
};

}  // namespace engine
