#include "engine/input/InputAction.hpp"

#include <algorithm>
#include <cassert>

#include "engine/input/InputSystem.hpp"
#include "engine/log/Log.hpp"

namespace engine {

std::string InputBinding::ToString() const {
    return kind == Kind::Key ? "key " + KeyName(key) : "control " + std::string(ControlName(control));
}

bool InputAction::AddBinding(InputBinding b) {
    if (HasBinding(b)) return false;
    bindings_.push_back(b);
    return true;
}

bool InputAction::RemoveBinding(InputBinding b) {
    auto it = std::find(bindings_.begin(), bindings_.end(), b);
    if (it == bindings_.end()) return false;
    bindings_.erase(it);
    return true;
}

bool InputAction::HasBinding(InputBinding b) const {
    return std::find(bindings_.begin(), bindings_.end(), b) != bindings_.end();
}

float InputAction::Evaluate(const InputSystem& sys) const {
    float v = scriptHeld_ ? 1.f : 0.f;
    for (const InputBinding& b : bindings_) {
        float bv = b.kind == InputBinding::Kind::Key ? (sys.IsKeyDown(b.key) ? 1.f : 0.f)
                                                     : sys.ControlValue(b.control);
        v = std::max(v, bv);
    }
    return v;
}

void InputAction::Reset() {
    pressed_ = wasPressed_ = wasReleased_ = false;
    value_ = 0.f;
}

InputActionSet::InputActionSet(InputSystem* system) {
    system_ = system ? system : InputSystem::Current();
    if (system_) system_->Register(this);
}

InputActionSet::~InputActionSet() {
    if (system_) system_->Unregister(this);
}

InputAction& InputActionSet::CreateAction(std::string name) {
    if (InputAction* existing = FindAction(name)) {
        Log::Error("InputActionSet - [ERROR] - an action named \"" + name +
                   "\" already exists in this set; the existing one is used");
        assert(!"duplicate action name");
        return *existing;
    }
    actions_.push_back(std::make_unique<InputAction>(*this, std::move(name)));
    return *actions_.back();
}

InputAction* InputActionSet::FindAction(std::string_view name) const {
    for (const auto& a : actions_)
        if (a->Name() == name) return a.get();
    return nullptr;
}

void InputActionSet::SetEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    for (auto& a : actions_) a->Reset();
    adoptPending_ = true;
}

void InputActionSet::ClearInputState() {
    for (auto& a : actions_) a->Reset();
    adoptPending_ = true;
}

void InputActionSet::BeginFrame(const InputSystem& sys) {
    if (!enabled_) return;
    for (auto& a : actions_) {
        a->wasPressed_ = a->wasReleased_ = false;
        if (adoptPending_) {
            a->value_ = a->Evaluate(sys);
            a->pressed_ = a->value_ > kPressThreshold;
        }
    }
    adoptPending_ = false;
}

void InputActionSet::Evaluate(const InputSystem& sys) {
    if (!enabled_ || adoptPending_) return;
    for (auto& a : actions_) {
        a->value_ = a->Evaluate(sys);
        bool now = a->value_ > kPressThreshold;
        if (now != a->pressed_) {
            if (now) {
                a->wasPressed_ = true;
                ++a->pressCount_;
            } else {
                a->wasReleased_ = true;
                ++a->releaseCount_;
            }
            a->pressed_ = now;
        }
    }
}

void InputActionSet::ApplyScriptAction(std::string_view name, bool down, bool* found) {
    for (auto& a : actions_) {
        if (a->Name() == name) {
            a->scriptHeld_ = down;
            *found = true;
        }
    }
}

}  // namespace engine
