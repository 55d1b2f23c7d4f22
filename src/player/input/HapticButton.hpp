#pragma once
// HapticButton: placed on an on-screen button; gives haptic feedback when the
// button is pressed and let go, if the touch vibration option is on. The UI
// hands it pointer down, up, enter and exit. Sliding a finger across buttons
// gives one pulse on entering and one on leaving each.

#include "engine/input/Vibration.hpp"
#include "engine/object/Component.hpp"

class HapticButton : public engine::Component {
public:
    engine::HapticType hapticType = engine::HapticType::ImpactLight;
    bool held = false;
    // Which pointer events give feedback.
    bool OnDown = true;
    bool OnUp = true;
    bool OnEnter = true;
    bool OnExit = true;

    /// If OnDown, the option is on and not held: feedback, then held.
    void OnPointerDown();
    /// If OnUp and held: held cleared, then feedback if the option is on.
    void OnPointerUp();
    /// If OnEnter and the primary pointer button is down: as pointer down.
    void OnPointerEnter(bool primaryButtonDown);
    /// If OnExit and the primary pointer button is still down: as pointer up.
    void OnPointerExit(bool primaryButtonDown);
};

/// Registers InputButtonResizer and HapticButton with the content registry.
void RegisterPlayerInputComponents();
