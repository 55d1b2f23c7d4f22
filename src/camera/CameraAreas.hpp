#pragma once
// The camera areas of a level, touched by the player (its contacts pass
// them to the CameraController):
//   CameraHalterData: freezes the camera on one axis at a line given by the
//                     area's box collider (its middle, or an edge);
//   CameraPanner:     shifts the view by `amount` while the player is inside;
//   CameraZoomer:     zooms to the starting size / `zoom`.

#include <cstdint>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"

class CameraHalterData : public engine::Component {
public:
    enum class HalterAxis : int32_t { Y = 0, X = 1 };

    HalterAxis HalterType = HalterAxis::Y;
    bool haltX = false;
    bool haltY = false;
    bool putCameraOnMid = false;     ///< wins over the two pins
    bool pinCameraToRight = false;   ///< x halt: the box's right edge, else its left edge
    bool pinCameraToBottom = false;  ///< y halt: the box's bottom edge, else its top edge
    bool resetLerpOnHalt = false;    ///< authored, not used
    bool mustChangeState = false;

    /// World bounds of the area's box collider (of its own position, size 0,
    /// when it has none).
    engine::Bounds AreaBounds() const;

    static void Register();
};

class CameraPanner : public engine::Component {
public:
    engine::Vec2 amount;  ///< world units
    static void Register();
};

class CameraZoomer : public engine::Component {
public:
    int32_t zoom = 1;  ///< divisor of the camera's starting size; 0 or less is refused
    float lerp = 0.f;  ///< authored, not used
    static void Register();
};
