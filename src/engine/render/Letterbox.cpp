/*
 * Fits a view of a given aspect into a window, as a normalised rectangle and as whole pixels.
 */
#include "engine/render/Letterbox.hpp"

#include <cmath>

namespace engine {

Letterbox ComputeLetterbox(int width, int height, float aspect) {
    Letterbox lb;
    if (width <= 0 || height <= 0 || aspect <= 0.f) {
        lb.normalized = {0.f, 0.f, 0.f, 0.f};
        return lb;
    }
    float screen = static_cast<float>(width) / static_cast<float>(height);
    lb.width = width;
    lb.height = height;
    if (std::fabs(screen - aspect) < 0.01f) return lb;
    float a = screen / aspect;
    // A 1600×1200 window at 16:9 gives a = 0.75: height 900, y 150, normalised y 0.125.
    if (a < 1.f) {
        // Narrower: full width, bars above and below.
        lb.normalized = {0.f, (1.f - a) * 0.5f, 1.f, a};
        lb.height = static_cast<int>(std::lround(width / aspect));
        lb.y = (height - lb.height) / 2;
    } else {
        // At 2000×900, a = 1.25: width 1600, x 200, normalised x 0.1 and width 0.8.
        lb.normalized = {(1.f - 1.f / a) * 0.5f, 0.f, 1.f / a, 1.f};
        lb.width = static_cast<int>(std::lround(height * aspect));
        lb.x = (width - lb.width) / 2;
    }
    return lb;
}

}  // namespace engine
