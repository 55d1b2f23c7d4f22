#pragma once
// Action sets: named actions bound to keys and device controls.
//
// An action reads every one of its bindings and takes the largest value:
// a key gives 1 while it is down, a control gives its value on the device
// that pushes it furthest (two-sided axes by magnitude). The action is
// pressed while that value is past kPressThreshold (0.5).
//
// States are per frame and change only inside InputSystem::BeginFrame:
//   IsPressed()    held at the end of the frame's input
//   WasPressed()   went down at least once during this frame's input
//   WasReleased()  went up at least once during this frame's input
//   HasChanged()   WasPressed() || WasReleased(): the pressed state changed;
//                  a moving axis that stays on one side of the threshold is
//                  no change.
// Because events are applied one by one, a press and a release that both
// arrive within one frame give WasPressed() and WasReleased() in that frame
// while IsPressed() stays false: a fast tap is never lost.
//
// Several bindings may be held at once (Left Arrow and A together): the
// action is simply held. A key or control may be bound to any number of
// actions, in the same set or in others; one press reaches all of them.
//
// A disabled set reads as released (all states false, values 0) and is not
// updated. ClearInputState() and enabling a set both forget the past: the
// next frame takes over whatever is held at its start without reporting a
// press, so a key still held from before gives no WasPressed() edge.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputControl.hpp"

namespace engine {

class InputSystem;
class InputActionSet;

struct InputBinding {
    enum class Kind : uint8_t { Key, Control };

    Kind kind = Kind::Key;
    Key key = Key::None;
    InputControlType control = InputControlType::None;

    static constexpr InputBinding ForKey(Key k) { return {Kind::Key, k, InputControlType::None}; }
    static constexpr InputBinding ForControl(InputControlType c) { return {Kind::Control, Key::None, c}; }

    constexpr bool operator==(const InputBinding&) const = default;
    /// "key Return", "control Action1".
    std::string ToString() const;
};

class InputAction {
public:
    InputAction(InputActionSet& owner, std::string name) : _owner(&owner), _name(std::move(name)) {}
    InputAction(const InputAction&) = delete;
    InputAction& operator=(const InputAction&) = delete;

    const std::string& Name() const { return _name; }
    InputActionSet& Owner() const { return *_owner; }

    /// Appends a binding; false (and nothing changes) when the action already
    /// has it.
    bool AddBinding(InputBinding b);
    bool AddKeyBinding(Key k) { return AddBinding(InputBinding::ForKey(k)); }
    bool AddControlBinding(InputControlType c) { return AddBinding(InputBinding::ForControl(c)); }
    bool RemoveBinding(InputBinding b);
    bool HasBinding(InputBinding b) const;
    void ClearBindings() { _bindings.clear(); }
    const std::vector<InputBinding>& Bindings() const { return _bindings; }

    bool IsPressed() const { return _pressed; }
    bool WasPressed() const { return _wasPressed; }
    bool WasReleased() const { return _wasReleased; }
    bool HasChanged() const { return _wasPressed || _wasReleased; }
    /// Largest binding value at the end of this frame's input, 0..1.
    float Value() const { return _value; }
    /// Number of presses and releases since the action was created (they
    /// wrap around). Code that does not look every frame compares them with
    /// the counts it saw last to learn of edges it has not seen yet.
    uint32_t PressCount() const { return _pressCount; }
    uint32_t ReleaseCount() const { return _releaseCount; }

    /// What this frame's input did to the action, as a run log keeps it:
    /// the states above and the presses and releases since the frame began.
    struct FrameState {
        bool pressed = false;
        bool wasPressed = false;
        bool wasReleased = false;
        float value = 0.f;
        uint32_t presses = 0;
        uint32_t releases = 0;
        bool operator==(const FrameState&) const = default;
    };
    FrameState CurrentFrame() const;
    /// Replays: puts the action into a recorded frame's state (after the
    /// frame's input was applied; the counts move on from the frame's start).
    void ReplayFrame(const FrameState& f);

private:
    friend class InputActionSet;
    friend class InputSystem;

    float Evaluate(const InputSystem& sys) const;
    void Reset();

    InputActionSet* _owner;
    std::string _name;
    std::vector<InputBinding> _bindings;
    bool _scriptHeld = false;  // held by an input script's action line
    bool _pressed = false;
    bool _wasPressed = false;
    bool _wasReleased = false;
    float _value = 0.f;
    uint32_t _pressCount = 0;
    uint32_t _releaseCount = 0;
    uint32_t _framePressBase = 0;    // the counts when this frame's input began
    uint32_t _frameReleaseBase = 0;
};

class InputActionSet {
public:
    /// Registers with `system` (the current InputSystem when null), which
    /// updates the set in every BeginFrame. Without any system the set never
    /// changes state.
    explicit InputActionSet(InputSystem* system = nullptr);
    virtual ~InputActionSet();
    InputActionSet(const InputActionSet&) = delete;
    InputActionSet& operator=(const InputActionSet&) = delete;

    /// Creates an action; actions keep their creation order. A second action
    /// of the same name is a programming error: it is reported and the
    /// existing action returned.
    InputAction& CreateAction(std::string name);
    InputAction* FindAction(std::string_view name) const;
    const std::vector<std::unique_ptr<InputAction>>& Actions() const { return _actions; }

    bool Enabled() const { return _enabled; }
    /// Disabling releases every action at once (no WasReleased edge: the set
    /// simply stops reporting). Enabling takes over what is held at the start
    /// of the next frame without a WasPressed edge.
    void SetEnabled(bool enabled);
    /// Forgets every action's state now; see the header comment.
    void ClearInputState();

    InputSystem* System() const { return _system; }

private:
    friend class InputSystem;

    void BeginFrame(const InputSystem& sys);  // new frame: edges off, adopt if asked
    void Evaluate(const InputSystem& sys);    // after each applied event
    void ApplyScriptAction(std::string_view name, bool down, bool* found);

    InputSystem* _system = nullptr;
    std::vector<std::unique_ptr<InputAction>> _actions;
    bool _enabled = true;
    bool _adoptPending = true;  // take over the held state silently at the next frame
};

}  // namespace engine
