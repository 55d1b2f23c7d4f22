/*
 * Lets level content name the bubble an activator starts, through the field "jump".
 */
#include "objects/JumpMoveActivator.hpp"

#include "engine/scene/Reflect.hpp"

void JumpMoveActivator::Register() {
    engine::ComponentRegistry::Get()
        .Register<JumpMoveActivator>("JumpMoveActivator")
        .Field("jump", &JumpMoveActivator::jump);
}
