/*
 * Builds each result from a by-value parameter, so the caller's vector keeps its values and the
 * returned one must be used: WithXZ({1, 2, 3}, 7, 9) gives {7, 2, 9}.
 */
#pragma once

#include "engine/math/Vector.hpp"

/// Copies of a 3D vector with the named components replaced.
struct Vector3Extension {
    static constexpr engine::Vec3 WithX(engine::Vec3 v, float x) { return {x, v.y, v.z}; }
    static constexpr engine::Vec3 WithY(engine::Vec3 v, float y) { return {v.x, y, v.z}; }
    static constexpr engine::Vec3 WithZ(engine::Vec3 v, float z) { return {v.x, v.y, z}; }
    static constexpr engine::Vec3 WithXY(engine::Vec3 v, float x, float y) { return {x, y, v.z}; }
    static constexpr engine::Vec3 WithXZ(engine::Vec3 v, float x, float z) { return {x, v.y, z}; }
    static constexpr engine::Vec3 WithYZ(engine::Vec3 v, float y, float z) { return {v.x, y, z}; }
};
