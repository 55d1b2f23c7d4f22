/*
 * Turns finger positions into control values on the virtual touch device. Adding or removing a
 * button, resizing the screen and finger changes all end in Refresh, which recomputes the held
 * state of the buttons from scratch and queues only the controls whose value differs from the one
 * last sent.
 */
#include "engine/input/TouchControls.hpp"

#include <algorithm>

#include "engine/input/InputSystem.hpp"

namespace engine {

TouchButton& TouchControls::AddButton(InputControlType target, Vec2 anchor, Vec2 offset, Vec2 size) {
    _sys->TouchDeviceId();
    auto b = std::make_unique<TouchButton>();
    b->target = target;
    b->anchor = anchor;
    b->offset = offset;
    b->size = size;
    _buttons.push_back(std::move(b));
    Refresh();
    return *_buttons.back();
}

void TouchControls::RemoveButton(TouchButton& b) {
    std::erase_if(_buttons, [&](const std::unique_ptr<TouchButton>& p) { return p.get() == &b; });
    Refresh();
}

void TouchControls::SetScreenSize(Vec2 pixels) {
    _screen = pixels;
    Refresh();
}

void TouchControls::FingerDown(int64_t fingerId, Vec2 pos) {
    for (Finger& f : _fingers) {
        // A second down for a known finger only moves it, so it is neither stored twice nor
        // counted as a new touch.
        if (f.id == fingerId) {
            f.pos = pos;
            Refresh();
            return;
        }
    }
    _fingers.push_back({fingerId, pos});
    ++_fingerDowns;
    Refresh();
}

void TouchControls::FingerMove(int64_t fingerId, Vec2 pos) {
    for (Finger& f : _fingers) {
        if (f.id == fingerId) {
            f.pos = pos;
            Refresh();
            return;
        }
    }
}

void TouchControls::FingerUp(int64_t fingerId) {
    std::erase_if(_fingers, [&](const Finger& f) { return f.id == fingerId; });
    Refresh();
}

void TouchControls::ReleaseAllFingers() {
    _fingers.clear();
    Refresh();
}

void TouchControls::Refresh() {
    std::vector<float> want(kControlCount, 0.f);
    for (auto& b : _buttons) {
        b->_held = false;
        if (!b->visible) continue;
        Rect r = b->ScreenRect(_screen);
        for (const Finger& f : _fingers) {
            // Fingers are scaled to pixels to match the button rectangle. On a 1280x720 screen,
            // finger (0.1, 0.85) becomes (128, 612), which is inside a 100x100 button with anchor
            // (0, 1) and offset (100, -100), spanning x 50 to 150 and y 570 to 670.
            if (r.Contains({f.pos.x * _screen.x, f.pos.y * _screen.y})) {
                b->_held = true;
                break;
            }
        }
        if (b->_held) want[static_cast<int>(b->target)] = 1.f;
    }
    // With no buttons and no device yet, finger events must not attach one. Once the device
    // exists, the code goes on even without buttons, so removing a held button still queues its
    // release.
    if (_buttons.empty() && _sys->_touchDeviceId < 0) return;
    int id = _sys->TouchDeviceId();
    for (int c = 1; c < kControlCount; ++c) {
        if (want[c] != _sent[c]) {
            _sys->QueueControl(id, static_cast<InputControlType>(c), want[c]);
            _sent[c] = want[c];
        }
    }
}

}  // namespace engine
