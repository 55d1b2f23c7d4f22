#pragma once
// A jump bubble (tag "Jump"): launches the player upwards on contact (the
// launch is the player's). A movable bubble carries a SineBehaviour that the
// content leaves disabled until the bubble's activator starts it; the
// registry keeps the started bubbles by `jumpId`.

#include <cstdint>

#include "engine/object/Component.hpp"

namespace engine {
class Animator;
}

class JumpBehaviour : public engine::Component {
public:
    /// The id of a movable bubble, unique among the level's bubbles.
    int32_t jumpId = 0;
    /// The bubble's movement has been started (never back while the level
    /// is loaded).
    bool active = false;

    /// Starts the movement: the bubble's sine mover is started and sent to
    /// its start. A bubble without a mover is only marked active.
    virtual void Activate();
    /// The launch animation: the "Jump" state from its start. The player's
    /// dispatch calls it when it has launched the character from the bubble.
    virtual void DoJumpAnimation();

    void Awake() override;
    static void Register();

protected:
    engine::Animator* _animator = nullptr;  ///< own component
};
