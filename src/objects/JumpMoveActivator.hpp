#pragma once
// An area (tag "JumpMoveActivator") that starts its bubble's movement when
// the player enters it; the player's dispatch also records the bubble with
// the registry. An activator whose bubble is already active does nothing.

#include "engine/object/Component.hpp"
#include "objects/JumpBehaviour.hpp"

class JumpMoveActivator : public engine::Component {
public:
    engine::Handle<JumpBehaviour> jump;
    static void Register();
};
