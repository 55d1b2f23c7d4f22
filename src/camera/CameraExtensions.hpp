#pragma once
// The world rectangle a camera sees, for the cullers.

#include "engine/math/Vector.hpp"

namespace engine {
class Camera;
}

struct CameraExtensions {
    /// A box centred on the camera's position, height 2 × orthographic size,
    /// width that × the game view's 16:9 aspect (the letterboxed view the
    /// player sees, whatever the window's shape), depth 0. While the window
    /// reports a height or width of 0 or less (minimised), the bounds last
    /// answered for this camera are answered again.
    static engine::Bounds OrthographicBounds(const engine::Camera& camera);
};
