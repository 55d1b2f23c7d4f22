#pragma once
// Jump bubbles ("Jump", "JumpDestroy") and the activators that start a
// moving bubble.

#include <cstdint>

#include "engine/object/Component.hpp"
#include "engine/object/Object.hpp"

class JumpBehaviour : public engine::Component {
public:
    int32_t jumpId = 0;
    /// The bubble's movement has been started.
    bool active = false;
    virtual void Activate();
    /// The launch animation (the player touched the bubble).
    virtual void DoJumpAnimation() {}
};

/// Starts the movement of its bubble when the player enters it.
class JumpMoveActivator : public engine::Component {
public:
    engine::Handle<JumpBehaviour> jump;
};
