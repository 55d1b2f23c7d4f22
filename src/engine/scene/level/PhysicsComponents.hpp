#pragma once
// Content names and authored fields of the physics components, for scene
// and prefab files:
//   Rigidbody2D        bodyType (0 Dynamic, 1 Kinematic, 2 Static)
//   BoxCollider2D      size [w, h], offset [x, y], isTrigger
//   PolygonCollider2D  points [[x, y], ...], offset, isTrigger
//   EdgeCollider2D     points [[x, y], ...], offset, isTrigger
// Collider sizes, offsets and points must be finite and within 10000 units
// (sizes above 0); anything else is refused with the file, object and field.
// Layer masks in content are written as a number or as layer names
// ("Solid, OneWay" or ["Solid", "OneWay"]); ReadLayerMask reads them.

#include <cstdint>
#include <string>

#include "engine/base/Result.hpp"

namespace engine {

class Value;

void RegisterPhysicsComponents();

/// Reads a layer mask field: a number, a text of names, or an array of names.
Result<uint32_t> ReadLayerMask(const Value& v);

}  // namespace engine
