#pragma once
// The orthographic game camera.
//
// It looks down -z at its transform's x, y. `orthographicSize` is half the
// height of the view in world units; the view is always 16:9 (kGameAspect),
// so it is 2 × size × 16/9 wide. On the desktop the view fills the 16:9
// letterbox of the window (ComputeLetterbox); a camera whose `rect` is set
// (a normalised viewport, origin bottom-left, as a ForceAspect component
// computes from the same function) draws into that part of the window
// instead.
//
// Screen coordinates are window pixels with the origin at the bottom-left,
// y up; viewport coordinates are 0..1 across the camera's view, also y up.

#include <vector>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/render/Letterbox.hpp"

namespace engine {

class Camera : public Component {
public:

    /// The enabled camera tagged "MainCamera" enabled first; failing that,
    /// the first enabled camera; nullptr when none.
    static Camera* main();
    /// Every enabled camera, in the order they were enabled.
    static const std::vector<Camera*>& allCameras();

    float orthographicSize() const { return _orthographicSize; }
    /// Sizes of 0 or less (and non-finite ones) are refused with a warning.
    void SetOrthographicSize(float size);
    /// Width / height of the view: 16:9.
    float aspect() const { return kGameAspect; }
    Color backgroundColor() const { return _background; }
    void SetBackgroundColor(Color c) { _background = c; }
    /// Normalised viewport; {0, 0, 1, 1} (the default) means "the letterbox".
    Rect rect() const { return _rect; }
    void SetRect(Rect r) { _rect = r; }

    /// World rectangle the camera sees (x, y is its bottom-left corner).
    Rect ViewRect() const;
    /// The same as a box (centre at the camera's x, y, depth 0).
    Bounds OrthographicBounds() const;

    /// Where the camera draws in the current window, pixels, origin top-left.
    Rect PixelRect() const;

    Vec3 WorldToViewportPoint(Vec3 world) const;
    Vec3 ViewportToWorldPoint(Vec3 viewport) const;
    Vec3 WorldToScreenPoint(Vec3 world) const;
    Vec3 ScreenToWorldPoint(Vec3 screen) const;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    float _orthographicSize = 5.f;
    Color _background{0.07f, 0.07f, 0.11f, 1.f};
    Rect _rect{0.f, 0.f, 1.f, 1.f};
};

}  // namespace engine
