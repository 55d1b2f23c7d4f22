#pragma once
// The answer of a ray cast: where, which way the surface faces, and what.

#include "engine/math/Vector.hpp"
#include "engine/object/Object.hpp"

namespace engine {

class Collider2D;
class Transform;

struct RaycastHit2D {
    Vec2 point;         ///< world point where the ray entered the collider
    Vec2 normal;        ///< unit normal of the surface there, facing the ray
    float distance = 0.f;  ///< from the ray's origin to `point`, world units
    float fraction = 0.f;  ///< of the cast length, 0..1
    /// The collider hit. A weak handle: reads as none once that collider is
    /// gone, so a hit kept across frames never dangles.
    Handle<Collider2D> collider;
    int cellX = -1;  ///< for a tile grid: the cell hit; -1 otherwise
    int cellY = -1;

    /// True when something was hit (and still exists).
    explicit operator bool() const { return collider.Get() != nullptr; }
    Transform* transform() const;
};

}  // namespace engine
