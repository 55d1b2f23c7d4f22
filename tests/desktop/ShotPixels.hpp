#pragma once
// Colours read back from the game's screenshots, compared within a tolerance.

#include <cstdlib>

namespace shots {

struct Rgb {
    int r, g, b;
};

/// Every channel within `tol` of the other's.
inline bool Near(Rgb a, Rgb b, int tol) {
    return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

}  // namespace shots
