#include "engine/input/TouchControls.hpp"

#include <algorithm>

#include "engine/input/InputSystem.hpp"

namespace engine {

TouchButton& TouchControls::AddButton(InputControlType target, Vec2 anchor, Vec2 offset, Vec2 size) {
    sys_->TouchDeviceId();
    auto b = std::make_unique<TouchButton>();
    b->target = target;
    b->anchor = anchor;
    b->offset = offset;
    b->size = size;
    buttons_.push_back(std::move(b));
    Refresh();
    return *buttons_.back();
}

void TouchControls::RemoveButton(TouchButton& b) {
    std::erase_if(buttons_, [&](const std::unique_ptr<TouchButton>& p) { return p.get() == &b; });
    Refresh();
}

void TouchControls::SetScreenSize(Vec2 pixels) {
    screen_ = pixels;
    Refresh();
}

void TouchControls::FingerDown(int64_t fingerId, Vec2 pos) {
    for (Finger& f : fingers_) {
        if (f.id == fingerId) {
            f.pos = pos;
            Refresh();
            return;
        }
    }
    fingers_.push_back({fingerId, pos});
    Refresh();
}

void TouchControls::FingerMove(int64_t fingerId, Vec2 pos) {
    for (Finger& f : fingers_) {
        if (f.id == fingerId) {
            f.pos = pos;
            Refresh();
            return;
        }
    }
}

void TouchControls::FingerUp(int64_t fingerId) {
    std::erase_if(fingers_, [&](const Finger& f) { return f.id == fingerId; });
    Refresh();
}

void TouchControls::ReleaseAllFingers() {
    fingers_.clear();
    Refresh();
}

void TouchControls::Refresh() {
    std::vector<float> want(kControlCount, 0.f);
    for (auto& b : buttons_) {
        b->held_ = false;
        if (!b->visible) continue;
        Rect r = b->ScreenRect(screen_);
        for (const Finger& f : fingers_) {
            if (r.Contains({f.pos.x * screen_.x, f.pos.y * screen_.y})) {
                b->held_ = true;
                break;
            }
        }
        if (b->held_) want[static_cast<int>(b->target)] = 1.f;
    }
    if (buttons_.empty() && sys_->touchDeviceId_ < 0) return;
    int id = sys_->TouchDeviceId();
    for (int c = 1; c < kControlCount; ++c) {
        if (want[c] != sent_[c]) {
            sys_->QueueControl(id, static_cast<InputControlType>(c), want[c]);
            sent_[c] = want[c];
        }
    }
}

}  // namespace engine
