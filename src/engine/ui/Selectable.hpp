#pragma once
// Interactive UI elements. None of them navigates by itself: the game's own
// menu navigator decides what is selected; these only answer the pointer
// and calls.
//
// Pointer events come from the UI system (UiSystem) in this order: enter
// (the pointer moved onto the element, `primaryHeld` telling whether the
// primary button is down), down, up, click (down and up on the same element
// while interactable), exit. Listeners of the events may change the
// element's interactable flag or deactivate it.

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Event.hpp"

namespace engine::ui {

struct PointerEvent {
    Vec2 position;  ///< canvas units
    bool primaryHeld = false;
};

class Selectable : public Component {
public:
    bool interactable = true;

    Event<const PointerEvent&> onPointerDown;
    Event<const PointerEvent&> onPointerUp;
    Event<const PointerEvent&> onPointerEnter;
    Event<const PointerEvent&> onPointerExit;
    /// Raised when the element becomes active and enabled, and when it stops being so.
    Event<> onEnabled;
    Event<> onDisabled;

    bool IsInteractable() const { return interactable && isActiveAndEnabled(); }
    bool pressed() const { return _pressed; }
    bool hovered() const { return _hovered; }

    // Called by the UI system.
    virtual void PointerDown(const PointerEvent& e);
    virtual void PointerUp(const PointerEvent& e, bool overThis);
    virtual void PointerEnter(const PointerEvent& e);
    virtual void PointerExit(const PointerEvent& e);
    virtual void PointerDrag(const PointerEvent&) {}

protected:
    virtual void Click() {}
    void OnEnable() override { onEnabled.Raise(); }
    void OnDisable() override;

private:
    bool _pressed = false;
    bool _hovered = false;
};

class Button : public Selectable {
public:
    Event<> onClick;
    /// Presses the button as a click would (when interactable).
    void Press();

protected:
    void Click() override { Press(); }
};

class Toggle : public Selectable {
public:
    /// Raised with the new state, only when the state changes.
    Event<bool> onValueChanged;

    bool isOn() const { return _isOn; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { _isOn = on; }

protected:
    void Click() override { SetIsOn(!_isOn); }

private:
    bool _isOn = false;
};

/// A horizontal slider over its box: a press or a drag sets the value from
/// the pointer's x.
class Slider : public Selectable {
public:
    float minValue = 0.f;
    float maxValue = 1.f;
    bool wholeNumbers = false;
    /// Raised with the new value, only when the value changes.
    Event<float> onValueChanged;

    float value() const { return _value; }
    void SetValue(float v);
    void SetValueWithoutNotify(float v) { _value = Clamp(v); }
    /// The value as a fraction of the range (0..1).
    float normalizedValue() const;

    void PointerDown(const PointerEvent& e) override;
    void PointerDrag(const PointerEvent& e) override;

private:
    float Clamp(float v) const;
    void SetFromPointer(Vec2 p);
    float _value = 0.f;
};

}  // namespace engine::ui
