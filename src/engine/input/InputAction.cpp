/*
 * Turns the held keys and control values of an InputSystem into per-action states, edges and
 * running counts. A set registers with its system on construction; BeginFrame then opens the frame
 * by dropping edges and noting the count bases, and Evaluate compares each action's value with its
 * previous state to find new edges. Resetting only marks the set for adoption, so it stays silent
 * until the next BeginFrame has taken over what is held. CurrentFrame and ReplayFrame express a
 * frame relative to the same count bases.
 */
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
    _bindings.push_back(b);
    return true;
}

// Erasing one match is enough, because AddBinding refuses duplicates.
bool InputAction::RemoveBinding(InputBinding b) {
    auto it = std::find(_bindings.begin(), _bindings.end(), b);
    if (it == _bindings.end()) return false;
    _bindings.erase(it);
    return true;
}

bool InputAction::HasBinding(InputBinding b) const {
    return std::find(_bindings.begin(), _bindings.end(), b) != _bindings.end();
}

float InputAction::Evaluate(const InputSystem& sys) const {
    // Starting from the script's hold means a held action reads 1 whatever its bindings say, and
    // an action without bindings reads 0.
    float v = _scriptHeld ? 1.f : 0.f;
    for (const InputBinding& b : _bindings) {
        float bv = b.kind == InputBinding::Kind::Key ? (sys.IsKeyDown(b.key) ? 1.f : 0.f)
                                                     : sys.ControlValue(b.control);
        v = std::max(v, bv);
    }
    return v;
}

InputAction::FrameState InputAction::CurrentFrame() const {
    // Unsigned subtraction stays right when a count wraps: base 4294967295 and count 1 give 2
    // presses.
    return FrameState{_pressed, _wasPressed, _wasReleased, _value, _pressCount - _framePressBase,
                      _releaseCount - _frameReleaseBase};
}

void InputAction::ReplayFrame(const FrameState& f) {
    _pressed = f.pressed;
    _wasPressed = f.wasPressed;
    _wasReleased = f.wasReleased;
    _value = f.value;
    // Counts from the base, not from the current count, so edges already counted in this frame are
    // replaced instead of added to.
    _pressCount = _framePressBase + f.presses;
    _releaseCount = _frameReleaseBase + f.releases;
}

// Leaves the press and release counts, the bindings and the script hold alone; an action still
// held by a script is adopted as pressed at the next frame.
void InputAction::Reset() {
    _pressed = _wasPressed = _wasReleased = false;
    _value = 0.f;
}

InputActionSet::InputActionSet(InputSystem* system) {
    _system = system ? system : InputSystem::Current();
    // Current() may answer null too; the set then stays unregistered, and the destructor skips
    // Unregister to match.
    if (_system) _system->Register(this);
}

InputActionSet::~InputActionSet() {
    if (_system) _system->Unregister(this);
}

InputAction& InputActionSet::CreateAction(std::string name) {
    if (InputAction* existing = FindAction(name)) {
        Log::Error("InputActionSet - [ERROR] - an action named \"" + name +
                   "\" already exists in this set; the existing one is used");
        assert(!"duplicate action name");
        return *existing;
    }
    _actions.push_back(std::make_unique<InputAction>(*this, std::move(name)));
    return *_actions.back();
}

InputAction* InputActionSet::FindAction(std::string_view name) const {
    for (const auto& a : _actions)
        if (a->Name() == name) return a.get();
    return nullptr;
}

void InputActionSet::SetEnabled(bool enabled) {
    // Setting the same state again must not reset actions that are held.
    if (enabled == _enabled) return;
    _enabled = enabled;
    for (auto& a : _actions) a->Reset();
    // Set on disabling as well, but BeginFrame returns early for a disabled set, so the flag waits
    // until the set is enabled.
    _adoptPending = true;
}

void InputActionSet::ClearInputState() {
    for (auto& a : _actions) a->Reset();
    _adoptPending = true;
}

void InputActionSet::BeginFrame(const InputSystem& sys) {
    if (!_enabled) return;
    for (auto& a : _actions) {
        a->_wasPressed = a->_wasReleased = false;
        a->_framePressBase = a->_pressCount;
        a->_frameReleaseBase = a->_releaseCount;
        // Adoption writes the state directly, without touching edges or counts, so the Evaluate
        // calls that follow see no change for a key that was already down.
        if (_adoptPending) {
            a->_value = a->Evaluate(sys);
            a->_pressed = a->_value > kPressThreshold;
        }
    }
    _adoptPending = false;
}

void InputActionSet::Evaluate(const InputSystem& sys) {
    // Until adoption has run, the stored state is blank and a held key would look like a fresh
    // press.
    if (!_enabled || _adoptPending) return;
    for (auto& a : _actions) {
        a->_value = a->Evaluate(sys);
        bool now = a->_value > kPressThreshold;
        // Edges add up over the frame: values 0, 1, 0 in successive calls set both flags and raise
        // each count by one, while _pressed ends false.
        if (now != a->_pressed) {
            if (now) {
                a->_wasPressed = true;
                ++a->_pressCount;
            } else {
                a->_wasReleased = true;
                ++a->_releaseCount;
            }
            a->_pressed = now;
        }
    }
}

// Only records the hold; the action's state follows at the next evaluation or adoption. `found` is
// never set to false here, so the caller must initialise it.
void InputActionSet::ApplyScriptAction(std::string_view name, bool down, bool* found) {
    for (auto& a : _actions) {
        if (a->Name() == name) {
            a->_scriptHeld = down;
            *found = true;
        }
    }
}

}  // namespace engine
