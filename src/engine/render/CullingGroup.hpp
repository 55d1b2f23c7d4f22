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
// 0). A sphere is visible when its circle (x, y, radius; z is ignored)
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

#include <functional>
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
    void MarkSpheresChanged() { _dirty = true; }
    void SetBoundingDistances(const float* distances, int count);
    void SetDistanceReferencePoint(Vec3 point);
    void SetDistanceReferencePoint(Transform* t);

    bool IsVisible(int index) const;
    int GetDistance(int index) const;

    bool enabled = true;
    std::function<void(const CullingGroupEvent&)> onStateChanged;

    /// The render world's test (also callable directly in tests and tools).
    void Update();

private:
    struct State {
        bool visible = false;
        int band = 0;
    };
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
