/*
 * Builds the general action set in two stages: the constructor creates the named actions without
 * bindings, and the factory then attaches keys and gamepad controls through two small file-local
 * helpers. The reference members are tied to the created actions once, so the factory reaches each
 * action directly rather than by name. One key may feed several actions, since each action gets
 * its own bindings.
 */
#include "player/input/GeneralControlActions.hpp"

using engine::InputAction;
using engine::InputControlType;
using engine::Key;

// These name strings are repeated in Remapping::Actions() and become part of its store keys.
// Renaming one here alone makes the remapping code find no defaults for it and detaches any
// binding already stored.
GeneralControlActions::GeneralControlActions(engine::InputSystem* system)
    : engine::InputActionSet(system),
      Left(CreateAction("Left button")),
      Right(CreateAction("Right button")),
      Pause(CreateAction("Pause menu")),
      Up(CreateAction("Cycle up")),
      Down(CreateAction("Cycle down")),
      Confirm(CreateAction("Confirm")),
      Cancel(CreateAction("Cancel")),
      Any(CreateAction("Any key")) {}

namespace {

void Keys(InputAction& a, std::initializer_list<Key> keys) {
    for (Key k : keys) a.AddKeyBinding(k);
}
void Controls(InputAction& a, std::initializer_list<InputControlType> controls) {
    for (InputControlType c : controls) a.AddControlBinding(c);
}

}  // namespace

std::unique_ptr<GeneralControlActions> GeneralControlActions::CreateWithDefaultBindings(engine::InputSystem* system) {
    using C = InputControlType;
    auto s = std::make_unique<GeneralControlActions>(system);

    // Bindings in the order they are made; each key is its own binding.
    Keys(s->Pause, {Key::Return, Key::Escape});
    Controls(s->Pause, {C::Command});

    Keys(s->Left, {Key::LeftArrow, Key::A});
    Controls(s->Left, {C::DPadLeft, C::LeftStickLeft});

    Keys(s->Right, {Key::RightArrow, Key::D});
    Controls(s->Right, {C::DPadRight, C::LeftStickRight});

    // Up also takes the left inputs and Down the right ones, so a list can be cycled along either
    // axis. Key A therefore drives Left and Up together.
    Keys(s->Up, {Key::UpArrow, Key::LeftArrow, Key::W, Key::A});
    Controls(s->Up, {C::LeftStickUp, C::LeftStickLeft, C::DPadUp, C::DPadLeft, C::LeftBumper, C::LeftTrigger});

    Keys(s->Down, {Key::DownArrow, Key::RightArrow, Key::S, Key::D});
    Controls(s->Down,
             {C::LeftStickDown, C::LeftStickRight, C::DPadDown, C::DPadRight, C::RightBumper, C::RightTrigger});

    Keys(s->Confirm, {Key::Return});
    Controls(s->Confirm, {C::Command, C::Action1});

    // Any reacts just to the inputs listed here; moving another action to a new key does not add
    // that key to Any.
    Keys(s->Any, {Key::Return});
    Controls(s->Any, {C::Action1, C::Action2, C::Action3, C::Action4});
    Keys(s->Any, {Key::UpArrow, Key::LeftArrow, Key::RightArrow, Key::W, Key::A, Key::D});
    Controls(s->Any, {C::LeftStickUp, C::DPadUp});
    Keys(s->Any, {Key::DownArrow, Key::S});
    Controls(s->Any, {C::LeftStickX, C::LeftStickY, C::RightStickX, C::RightStickY, C::DPadX, C::DPadY,
                      C::LeftBumper, C::RightBumper, C::LeftTrigger, C::RightTrigger, C::Command, C::Menu});
    Keys(s->Any, {Key::Space});

    Controls(s->Cancel, {C::Action2});
    Keys(s->Cancel, {Key::Escape});

    return s;
}
