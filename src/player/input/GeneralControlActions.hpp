#pragma once
// The general action set: the menu and game-flow actions. Owned by
// ApplicationManager as its Input and rebuilt by ApplicationManager.SetupInput
// (CreateWithDefaultBindings) on every Init.
//
// Readers: the pause handling and slide screens (Pause, Confirm, Cancel,
// Any), the menu navigation (Up, Down, Left, Right, Confirm, Cancel), the
// level loader (Up and Down held together) and the player's un-pause gate
// (Any).

#include <memory>

#include "engine/input/InputAction.hpp"

class GeneralControlActions : public engine::InputActionSet {
public:
    /// Creates the eight actions, in this order, without bindings.
    explicit GeneralControlActions(engine::InputSystem* system = nullptr);

    engine::InputAction& Left;     ///< "Left button"
    engine::InputAction& Right;    ///< "Right button"
    engine::InputAction& Pause;    ///< "Pause menu"
    engine::InputAction& Up;       ///< "Cycle up"
    engine::InputAction& Down;     ///< "Cycle down"
    engine::InputAction& Confirm;  ///< "Confirm"
    engine::InputAction& Cancel;   ///< "Cancel"
    engine::InputAction& Any;      ///< "Any key"

    /// A new set with the default bindings (see the .cpp for the table).
    /// Return reaches Pause, Confirm and Any at once, Escape Pause and Cancel.
    static std::unique_ptr<GeneralControlActions> CreateWithDefaultBindings(engine::InputSystem* system = nullptr);
};
