/*
 * Registers the camera areas' authored fields with the engine and works out the world box from
 * which a halter takes its line.
 */
#include "camera/CameraAreas.hpp"

#include <cmath>

#include "engine/object/GameObject.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/scene/Reflect.hpp"

engine::Bounds CameraHalterData::AreaBounds() const {
    if (auto* box = GetComponent<engine::Collider2D>()) {
        // A collider not yet registered has no bounds to ask for, so a box is computed from its
        // offset, size and scale. Rotation is not taken into account there.
        if (box->IsRegistered()) return box->bounds();
        if (auto* b = dynamic_cast<engine::BoxCollider2D*>(box)) {
            engine::Vec3 s = transform().lossyScale();
            engine::Vec3 c = transform().position() + engine::Vec3{b->offset.x * s.x, b->offset.y * s.y, 0.f};
            // A mirrored object has a negative scale, which would turn the box inside out: size 4
            // at scale -2 has to give 8, not -8.
            return engine::Bounds(c, {b->size.x * std::fabs(s.x), b->size.y * std::fabs(s.y), 0.f});
        }
    }
    return engine::Bounds(transform().position(), {});
}

void CameraHalterData::Register() {
    engine::ComponentRegistry::Get()
        .Register<CameraHalterData>("CameraHalterData")
        .Field("HalterType", &CameraHalterData::HalterType)
        .Field("haltX", &CameraHalterData::haltX)
        .Field("haltY", &CameraHalterData::haltY)
        .Field("putCameraOnMid", &CameraHalterData::putCameraOnMid)
        .Field("pinCameraToRight", &CameraHalterData::pinCameraToRight)
        .Field("pinCameraToBottom", &CameraHalterData::pinCameraToBottom)
        .Field("resetLerpOnHalt", &CameraHalterData::resetLerpOnHalt)
        .Field("mustChangeState", &CameraHalterData::mustChangeState);
}

void CameraPanner::Register() {
    // The string keys are the authored field names, so renaming one cuts it off from existing
    // level data.
    engine::ComponentRegistry::Get().Register<CameraPanner>("CameraPanner").Field("amount", &CameraPanner::amount);
}

void CameraZoomer::Register() {
    engine::ComponentRegistry::Get()
        .Register<CameraZoomer>("CameraZoomer")
        .Field("zoom", &CameraZoomer::zoom)
        .Field("lerp", &CameraZoomer::lerp);
}
