#pragma once
// The player character's action set: the two buttons that run, dash and fire
// the jetpack. Owned by the player controller (its CharacterInput), created
// on first use; its bindings are rebuilt, never the set itself.

#include <cstdint>

#include "engine/input/InputAction.hpp"

class PlayerControllerActions : public engine::InputActionSet {
public:
    /// Creates "Move Left" and "Move Right", without bindings.
    explicit PlayerControllerActions(engine::InputSystem* system = nullptr);

    engine::InputAction& Left;   ///< "Move Left"
    engine::InputAction& Right;  ///< "Move Right"

    /// Clears every binding of Left and Right and binds them again:
    ///   Move Left:  key Left Arrow; key A; left bumper; left trigger;
    ///               with thumb control also d-pad left
    ///   Move Right: key Right Arrow; key D; right bumper; right trigger;
    ///               with thumb control also face button 2
    /// Thumb control lets a gamepad player hold left with the left thumb on
    /// the d-pad and right with the right thumb on face button 2. A binding
    /// that goes away while held reads as a release in the next frame.
    void BindDefaults(bool thumbControl);

    /// The presses and releases of Left and Right that a snapshot has already
    /// reported (GloomInputState::Take keeps these).
    struct SeenEdges {
        uint32_t leftPresses = 0;
        uint32_t leftReleases = 0;
        uint32_t rightPresses = 0;
        uint32_t rightReleases = 0;
    };
    SeenEdges seenEdges;
    /// Marks every press and release so far as reported. For the moments the
    /// player starts listening again after a stretch without updates (the
    /// un-pause at the end of a level load), so that presses made while no
    /// update ran are not reported late.
    void ForgetUnseenEdges() {
        seenEdges = {Left.PressCount(), Left.ReleaseCount(), Right.PressCount(), Right.ReleaseCount()};
    }
};
