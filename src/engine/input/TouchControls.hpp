#pragma once
// On-screen touch controls: buttons on the screen that drive a control of
// the virtual "Touch controls" device, so that they reach actions through
// ordinary control bindings (a button whose target is DPadLeft presses every
// action bound to d-pad left).
//
// A button is held while at least one finger is inside it; a finger that
// slides off releases it and one that slides onto another button presses
// that one. Hidden buttons ignore fingers (and let go at once when hidden).
// Several buttons may drive the same control; the control is held while any
// of them is.
//
// Geometry is in screen pixels, y down: the button's centre is
// anchor * screenSize + offset, its extent is size. Code that moves or resizes
// a button (InputButtonResizer) edits the fields; the change is picked up at
// the next finger event or frame.
//
// The touch device is attached to the InputSystem when the first button is
// added and stays attached, so hiding the buttons never reads as a device
// detach.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/input/InputControl.hpp"
#include "engine/math/Vector.hpp"

namespace engine {

class InputSystem;

struct TouchButton {
    InputControlType target = InputControlType::None;
    Vec2 anchor{};  ///< 0..1 of the screen, (0,0) top left
    Vec2 offset{};  ///< pixels from the anchor to the centre
    Vec2 size{};    ///< pixels
    bool visible = true;
    std::string sprite;  ///< art drawn over the button's rectangle; none: not drawn

    Rect ScreenRect(Vec2 screenSize) const {
        Vec2 c{anchor.x * screenSize.x + offset.x, anchor.y * screenSize.y + offset.y};
        return {c.x - size.x * 0.5f, c.y - size.y * 0.5f, size.x, size.y};
    }
    bool IsHeld() const { return _held; }

private:
    friend class TouchControls;
    bool _held = false;
};

class TouchControls {
public:
    explicit TouchControls(InputSystem& sys) : _sys(&sys) {}

    /// The button lives until RemoveButton (its address is stable).
    TouchButton& AddButton(InputControlType target, Vec2 anchor, Vec2 offset, Vec2 size);
    void RemoveButton(TouchButton& b);
    const std::vector<std::unique_ptr<TouchButton>>& Buttons() const { return _buttons; }

    void SetScreenSize(Vec2 pixels);
    Vec2 ScreenSize() const { return _screen; }

    /// Positions are normalised to the screen (0..1), as SDL reports fingers.
    void FingerDown(int64_t fingerId, Vec2 pos);
    void FingerMove(int64_t fingerId, Vec2 pos);
    void FingerUp(int64_t fingerId);
    void ReleaseAllFingers();
    /// How many fingers have come down on the screen so far (anywhere, on a
    /// button or not, shown or hidden): a change says the screen was touched.
    uint64_t FingerDowns() const { return _fingerDowns; }

    /// Re-tests every finger against the buttons and queues the control
    /// changes. Called after every finger event and at the start of each
    /// frame.
    void Refresh();

private:
    struct Finger {
        int64_t id;
        Vec2 pos;
    };

    InputSystem* _sys;
    std::vector<std::unique_ptr<TouchButton>> _buttons;
    std::vector<Finger> _fingers;
    std::vector<float> _sent = std::vector<float>(kControlCount, 0.f);  // values last queued
    Vec2 _screen{1280.f, 720.f};
    uint64_t _fingerDowns = 0;
};

}  // namespace engine
