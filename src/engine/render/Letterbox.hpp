#pragma once
// The one computation of where the game's 16:9 view lands in a window of
// any size: the largest rectangle of that aspect, centred, with bars above
// and below (a window narrower than 16:9) or left and right (wider).
// Within 0.01 of the aspect the whole window is used.

#include "engine/math/Vector.hpp"

namespace engine {

constexpr float kGameAspect = 16.f / 9.f;

struct Letterbox {
    /// The view as a fraction of the window, origin bottom-left (a camera
    /// viewport rectangle): x, y, width, height in 0..1.
    Rect normalized{0.f, 0.f, 1.f, 1.f};
    /// The view in window pixels, origin top-left.
    int x = 0, y = 0, width = 0, height = 0;
};

/// For a window of `width` × `height` pixels (non-positive sizes give an
/// empty view).
Letterbox ComputeLetterbox(int width, int height, float aspect = kGameAspect);

}  // namespace engine
