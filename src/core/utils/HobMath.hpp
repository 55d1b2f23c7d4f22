#pragma once

#include "engine/math/Vector.hpp"

struct HobMath {
    /// Squared Euclidean distance of two 3D points.
    static constexpr float SqrDistance(engine::Vec3 pointA, engine::Vec3 pointB) {
        engine::Vec3 d = pointA - pointB;
        return d.x * d.x + d.y * d.y + d.z * d.z;
    }
};
