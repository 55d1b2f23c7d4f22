#pragma once
// TouchButtonControl: an on-screen touch button placed in a scene. While its
// object is active and the component enabled it is one button of the input
// system's TouchControls and drives the control `target` of the "Touch
// controls" device; deactivating the object (the pause screen hides the touch
// buttons this way) removes the button, and a finger on it lets go.
//
// Authored fields (content names as below):
//   target  control name, e.g. "DPadLeft" or "Action2"
//   anchor  0..1 of the screen, (0,0) top left
//   offset  pixels from the anchor to the button's centre
//   size    pixels; the button's sprite is drawn at this size
//   sprite  the art drawn for the button (an art definition's name)

#include <string>

#include "engine/input/InputControl.hpp"
#include "engine/input/TouchControls.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"

namespace engine {

class InputSystem;

class TouchButtonControl : public Component {
public:
    InputControlType target = InputControlType::None;
    Vec2 anchor{0.f, 1.f};
    Vec2 offset{};
    Vec2 size{100.f, 100.f};
    std::string sprite;

    void OnEnable() override;
    void OnDisable() override;

    Vec2 Offset() const { return offset; }
    Vec2 Size() const { return size; }
    /// Move or resize; a registered button follows at once. (Writing the
    /// fields directly only takes effect at the next enable.)
    void SetAnchor(Vec2 a);
    void SetOffset(Vec2 o);
    void SetSize(Vec2 s);

    /// The registered button; null while disabled or without an input system.
    TouchButton* Button() const { return _button; }
    bool IsHeld() const { return _button && _button->IsHeld(); }

private:
    InputSystem* _system = nullptr;
    TouchButton* _button = nullptr;
};

/// Registers the input layer's scene components with the content registry.
void RegisterInputComponents();

}  // namespace engine
