#pragma once
// The group number of a fire tile, or, on an activator area (tag
// "FireballTileActivator"), of the group it starts. Group 0 marks a tile no
// activator starts; it is never saved. A fire tile moves by its SineBehaviour
// (or SineTween), which the content leaves disabled until the activation.

#include <cstdint>

#include "engine/object/Component.hpp"

class FireballTileId : public engine::Component {
public:
    int32_t id = 0;
    void Awake() override;
    static void Register();
};
