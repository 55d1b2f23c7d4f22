/*
 * Turns pointer calls into pressed and hovered state, events and value changes. Selectable tracks
 * the press and calls the virtual Click, which Button and Toggle override; Slider instead reads
 * the pointer's x on press and drag. The notifying setters compare first, so setting the current
 * value raises nothing.
 */
#include "engine/ui/Selectable.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object/GameObject.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine::ui {

void Selectable::PointerDown(const PointerEvent& e) {
    if (!isActiveAndEnabled()) return;
    _pressed = true;
    onPointerDown.Raise(e);
}

void Selectable::PointerUp(const PointerEvent& e, bool overThis) {
    bool wasPressed = _pressed;
    // Cleared before the active check and the event, so a disabled element doesn't stay pressed
    // and listeners already see it released.
    _pressed = false;
    if (!isActiveAndEnabled()) return;
    onPointerUp.Raise(e);
    // Interactability is tested after onPointerUp, since a listener may have just switched it off.
    if (wasPressed && overThis && IsInteractable()) Click();
}

void Selectable::PointerEnter(const PointerEvent& e) {
    _hovered = true;
    onPointerEnter.Raise(e);
}

void Selectable::PointerExit(const PointerEvent& e) {
    _hovered = false;
    onPointerExit.Raise(e);
}

void Selectable::OnDisable() {
    _pressed = false;
    _hovered = false;
    onDisabled.Raise();
}

void Button::Press() {
    if (!IsInteractable()) return;
    onClick.Raise();
}

void Toggle::SetIsOn(bool on) {
    if (_isOn == on) return;
    _isOn = on;
    onValueChanged.Raise(on);
}

float Slider::Clamp(float v) const {
    float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // std::clamp would let NaN through, and NaN never equals the stored value, so SetValue would
    // raise on each call.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    return wholeNumbers ? std::round(v) : v;
}

void Slider::SetValue(float v) {
    v = Clamp(v);
    if (v == _value) return;
    _value = v;
    onValueChanged.Raise(v);
}

float Slider::normalizedValue() const {
    return maxValue == minValue ? 0.f : (_value - minValue) / (maxValue - minValue);
}

void Slider::SetFromPointer(Vec2 p) {
    if (!IsInteractable()) return;
    RectTransform* rt = gameObject()->GetComponent<RectTransform>();
    if (!rt) return;
    Rect r = rt->CanvasRect();
    if (r.width <= 0.f) return;
    float t = std::clamp((p.x - r.x) / r.width, 0.f, 1.f);
    // For a range of 10 to 20 and a box at x 100, 200 wide, a pointer at 150 gives t = 0.25 and
    // the value 12.5, or 13 with wholeNumbers.
    SetValue(minValue + t * (maxValue - minValue));
}

void Slider::PointerDown(const PointerEvent& e) {
    Selectable::PointerDown(e);
    SetFromPointer(e.position);
}

void Slider::PointerDrag(const PointerEvent& e) {
    if (pressed()) SetFromPointer(e.position);
}

}  // namespace engine::ui
