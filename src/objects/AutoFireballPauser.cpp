/*
 * Makes the pauser area available to content, with unpauseAll as its authored field.
 */
#include "objects/AutoFireballPauser.hpp"

#include "engine/scene/Reflect.hpp"

void AutoFireballPauser::Register() {
    engine::ComponentRegistry::Get()
        .Register<AutoFireballPauser>("AutoFireballPauser")
        .Field("unpauseAll", &AutoFireballPauser::unpauseAll);
}
