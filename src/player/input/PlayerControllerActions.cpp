/*
 * Creates the two movement actions unbound and fills in their default keys and controls on
 * request, with one extra control each for thumb control.
 */
#include "player/input/PlayerControllerActions.hpp"

using engine::InputControlType;
using engine::Key;

PlayerControllerActions::PlayerControllerActions(engine::InputSystem* system)
    : engine::InputActionSet(system), Left(CreateAction("Move Left")), Right(CreateAction("Move Right")) {}

void PlayerControllerActions::BindDefaults(bool thumbControl) {
    // Clearing first keeps repeated calls from piling up bindings. It also drops remapped ones, so
    // Remapping::ApplyStored has to run after this.
    Left.ClearBindings();
    Right.ClearBindings();

    Left.AddKeyBinding(Key::LeftArrow);
    Left.AddKeyBinding(Key::A);
    Left.AddControlBinding(InputControlType::LeftBumper);
    Left.AddControlBinding(InputControlType::LeftTrigger);
    if (thumbControl) Left.AddControlBinding(InputControlType::DPadLeft);

    Right.AddKeyBinding(Key::RightArrow);
    Right.AddKeyBinding(Key::D);
    Right.AddControlBinding(InputControlType::RightBumper);
    Right.AddControlBinding(InputControlType::RightTrigger);
    if (thumbControl) Right.AddControlBinding(InputControlType::Action2);
}
