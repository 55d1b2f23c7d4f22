/*
 * Collects input from SDL events, backends and touch as queued changes, and applies them once per
 * frame to key, device and action state. The Queue methods, AttachDevice and DetachDevice only add
 * to the queue; BeginFrame polls the backends, starts the frame on the action sets, applies the
 * queue in arrival order and raises device events last. Sets are evaluated after each change that
 * can alter a pressed state, not just at the end, so a press and its release within one frame both
 * reach them. A recorder, when set, is given changes as they are applied.
 */
#include "engine/input/InputSystem.hpp"

#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <cmath>

#include "engine/input/InputAction.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/input/TouchControls.hpp"
#include "engine/log/Log.hpp"
#include "engine/time/Time.hpp"

namespace engine {

namespace {

// The first system built becomes current, and its destructor clears the pointer; SetCurrent can
// override this.
InputSystem* gCurrent = nullptr;

using Mask = std::bitset<kControlCount>;

// Snapshot of which controls count as pressed. Apply takes one before and one after a value change
// and compares them, to tell whether the change crossed a threshold.
Mask PressedMask(const InputDevice& d) {
    Mask m;
    for (int i = 1; i < kControlCount; ++i) m[i] = d.IsPressed(static_cast<InputControlType>(i));
    return m;
}

/// A game controller opened through SDL.
class SdlGamepad final : public InputDevice {
public:
    SdlGamepad(SDL_GameController* gc, std::string name, std::string guid)
        : InputDevice(InputDeviceKind::Gamepad, std::move(name), std::move(guid)), _gc(gc) {}
    ~SdlGamepad() override {
        if (_gc) SDL_GameControllerClose(_gc);
    }
    bool Rumble(float low, float high, uint32_t ms) override {
        // SDL takes strengths from 0 to 65535: 0.5 gives 32767.5, rounded to 32768. The clamp
        // keeps values outside 0 to 1 from wrapping in the cast.
        auto strength = [](float v) {
            return static_cast<Uint16>(std::lround(std::clamp(v, 0.f, 1.f) * 65535.f));
        };
        return _gc && SDL_GameControllerRumble(_gc, strength(low), strength(high), ms) == 0;
    }

private:
    SDL_GameController* _gc;
};

InputControlType FromSdlButton(Uint8 b) {
    using C = InputControlType;
    switch (b) {
        case SDL_CONTROLLER_BUTTON_A: return C::Action1;
        case SDL_CONTROLLER_BUTTON_B: return C::Action2;
        case SDL_CONTROLLER_BUTTON_X: return C::Action3;
        case SDL_CONTROLLER_BUTTON_Y: return C::Action4;
        case SDL_CONTROLLER_BUTTON_BACK: return C::Menu;
        case SDL_CONTROLLER_BUTTON_START: return C::Command;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return C::LeftStickButton;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return C::RightStickButton;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return C::LeftBumper;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return C::RightBumper;
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return C::DPadUp;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return C::DPadDown;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return C::DPadLeft;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return C::DPadRight;
        default: return C::None;  // guide, paddles, touchpad: not used by the game
    }
}

}  // namespace

// One pending change. The type decides which fields count: key and down for Key; deviceId, control
// and value for Control; name, down and origin for Action; deviceId alone for Attach and Detach.
struct InputSystem::Queued {
    enum class Type : uint8_t { Key, ReleaseKeys, Control, Action, Attach, Detach };
    Type type;
    Key key = Key::None;
    bool down = false;
    int deviceId = -1;
    InputControlType control = InputControlType::None;
    float value = 0.f;
    std::string name;
    std::string origin;
};

InputSystem::InputSystem() : _keys(kKeyCount, false) {
    if (!gCurrent) gCurrent = this;
    // A frame's events queue into room made here (the two lists swap).
    _queue.reserve(64);
    _applying.reserve(64);
}

InputSystem::~InputSystem() {
    // The recorder and the sets hold pointers back to this system; clearing them keeps them from
    // using it after it is gone.
    if (_recorder) _recorder->_sys = nullptr;
    for (InputActionSet* s : _sets) s->_system = nullptr;
    if (gCurrent == this) gCurrent = nullptr;
}

InputSystem* InputSystem::Current() { return gCurrent; }
void InputSystem::SetCurrent(InputSystem* sys) { gCurrent = sys; }

void InputSystem::Register(InputActionSet* set) { _sets.push_back(set); }
void InputSystem::Unregister(InputActionSet* set) { std::erase(_sets, set); }

void InputSystem::AddBackend(InputBackend* b) {
    if (std::find(_backends.begin(), _backends.end(), b) == _backends.end()) _backends.push_back(b);
}
void InputSystem::RemoveBackend(InputBackend* b) { std::erase(_backends, b); }

void InputSystem::SetRecorder(InputRecorder* r) {
    // The recorder being replaced loses its link, so its IsRecording turns false and its
    // destructor no longer calls into this system.
    if (_recorder && _recorder != r) _recorder->_sys = nullptr;
    _recorder = r;
}

namespace {
InputScriptEvent KeyEvent(int64_t frame, Key k, bool down) {
    InputScriptEvent e;
    e.frame = frame;
    e.kind = InputScriptEvent::Kind::Key;
    e.key = k;
    e.value = down ? 1.f : 0.f;
    return e;
}
InputScriptEvent ControlEvent(int64_t frame, InputControlType c, float v) {
    InputScriptEvent e;
    e.frame = frame;
    e.kind = InputScriptEvent::Kind::Control;
    e.control = c;
    e.value = v;
    return e;
}
}  // namespace

// ---- Queueing --------------------------------------------------------------

void InputSystem::QueueKey(Key k, bool down) {
    int code = static_cast<int>(k);
    // Apply indexes _keys with this code unchecked, so codes outside 1 to kKeyCount - 1 must stop
    // here.
    if (code <= 0 || code >= kKeyCount) return;
    Queued q{Queued::Type::Key};
    q.key = k;
    q.down = down;
    _queue.push_back(std::move(q));
}

void InputSystem::QueueReleaseAllKeys() { _queue.push_back(Queued{Queued::Type::ReleaseKeys}); }

void InputSystem::QueueControl(int deviceId, InputControlType c, float value) {
    if (c == InputControlType::None || c == InputControlType::Count) return;
    Queued q{Queued::Type::Control};
    q.deviceId = deviceId;
    q.control = c;
    q.value = value;
    _queue.push_back(std::move(q));
}

void InputSystem::QueueAction(std::string name, bool down, std::string origin) {
    Queued q{Queued::Type::Action};
    q.name = std::move(name);
    q.down = down;
    q.origin = std::move(origin);
    _queue.push_back(std::move(q));
}

int InputSystem::AttachDevice(std::unique_ptr<InputDevice> device) {
    // A negative id means none was given yet. SDL gamepads arrive with their instance id and keep
    // it, since later SDL events name the device by it.
    if (device->_id < 0) device->_id = _nextVirtualId++;
    int id = device->_id;
    // The system owns the device from here, but FindDevice doesn't see it until the queued Attach
    // is applied. The returned id can already be used to queue controls, which are applied after
    // the attach.
    _pendingAttach.push_back(std::move(device));
    Queued q{Queued::Type::Attach};
    q.deviceId = id;
    _queue.push_back(std::move(q));
    return id;
}

void InputSystem::DetachDevice(int deviceId) {
    Queued q{Queued::Type::Detach};
    q.deviceId = deviceId;
    _queue.push_back(std::move(q));
}

int InputSystem::TouchDeviceId() {
    // The id is stored when the attach is queued, so further calls before the next frame don't
    // create a second device. Applying a detach resets it to -1, and the next call attaches a new
    // one.
    if (_touchDeviceId < 0)
        _touchDeviceId =
            AttachDevice(std::make_unique<InputDevice>(InputDeviceKind::Touch, "Touch controls", "touch"));
    return _touchDeviceId;
}

// ---- State -------------------------------------------------------------------

bool InputSystem::IsKeyDown(Key k) const {
    int code = static_cast<int>(k);
    return code > 0 && code < kKeyCount && _keys[code];
}

float InputSystem::ControlValue(InputControlType c) const {
    float v = 0.f;
    // Takes the largest magnitude over the devices, so the sign is lost: -0.8 on one and 0.3 on
    // another give 0.8. With no devices the result is 0.
    for (const auto& d : _devices) v = std::max(v, std::fabs(d->GetValue(c)));
    return v;
}

InputDevice* InputSystem::FindDevice(int id) const {
    for (const auto& d : _devices)
        if (d->_id == id) return d.get();
    return nullptr;
}

const InputDevice& InputSystem::ActiveDevice() const { return _active ? *_active : InputDevice::Null(); }

TouchControls& InputSystem::Touch() {
    if (!_touch) _touch = std::make_unique<TouchControls>(*this);
    return *_touch;
}

// ---- Haptics -------------------------------------------------------------------

bool InputSystem::Rumble(float low, float high, uint32_t ms) {
    // Tries the active device if it is a gamepad, then the remembered gamepad, so a pad can still
    // rumble while a touch device is active. False when neither accepts.
    if (_active && _active->Kind() == InputDeviceKind::Gamepad && _active->Rumble(low, high, ms)) return true;
    return _lastGamepad && _lastGamepad != _active && _lastGamepad->Rumble(low, high, ms);
}

void InputSystem::StopRumble() {
    for (auto& d : _devices)
        if (d->Kind() == InputDeviceKind::Gamepad) d->Rumble(0.f, 0.f, 0);
}

// ---- Frame ----------------------------------------------------------------------

void InputSystem::BeginFrame() {
    Clock* clock = Clock::Current();
    BeginFrame(clock ? clock->frameCount : _frame + 1);
}

void InputSystem::BeginFrame(int64_t frame) {
    _frame = frame;
    // A backend may add or remove backends while it polls: walk a copy
    // (kept between frames, so a frame allocates nothing).
    _polling.assign(_backends.begin(), _backends.end());
    // Polling comes before the queue is taken below, so what a backend queues now is applied in
    // this same frame.
    for (InputBackend* b : _polling) b->Poll(*this, frame);
    if (_touch) _touch->Refresh();

    for (InputActionSet* s : _sets) s->BeginFrame(*this);

    // Apply in arrival order. Events queued while applying (none today) wait
    // for the next frame.
    _applying.swap(_queue);
    for (Queued& q : _applying) Apply(q);
    _applying.clear();  // keeps its capacity for the next frame's swap
    // Pressed states are final; this brings the analog values up to date.
    EvaluateSets();

    // Handlers run only now, with the frame's changes applied and the sets evaluated. The swap
    // keeps the list being walked apart from _notices.
    _raising.swap(_notices);
    for (const auto& [kind, dev] : _raising) {
        switch (kind) {
            case Notice::Attached: OnDeviceAttached.Raise(*dev); break;
            case Notice::Detached: OnDeviceDetached.Raise(*dev); break;
            case Notice::ActiveChanged: OnActiveDeviceChanged.Raise(dev ? *dev : InputDevice::Null()); break;
        }
    }
    _raising.clear();
    // Detached devices are freed only after the notices that point at them have been raised.
    _graveyard.clear();
}

void InputSystem::EvaluateSets() {
    for (InputActionSet* s : _sets) s->Evaluate(*this);
}

void InputSystem::Apply(Queued& q) {
    using T = Queued::Type;
    switch (q.type) {
        case T::Key: {
            int code = static_cast<int>(q.key);
            // A repeated down or up changes nothing, so it is neither recorded nor evaluated.
            if (_keys[code] == q.down) return;
            _keys[code] = q.down;
            if (_recorder) _recorder->Record(KeyEvent(_frame, q.key, q.down));
            EvaluateSets();
            return;
        }
        case T::ReleaseKeys: {
            bool any = std::find(_keys.begin(), _keys.end(), true) != _keys.end();
            if (_recorder)
                for (int k = 1; k < kKeyCount; ++k)
                    if (_keys[k]) _recorder->Record(KeyEvent(_frame, static_cast<Key>(k), false));
            std::fill(_keys.begin(), _keys.end(), false);
            if (any) EvaluateSets();
            return;
        }
        case T::Control: {
            InputDevice* d = FindDevice(q.deviceId);
            if (!d) return;
            Mask before = PressedMask(*d);
            d->SetValue(q.control, q.value);
            // Recorded before the early return below, so analog moves that cross no threshold are
            // in the script too. The value is the one read back from the device, not the queued
            // one.
            if (_recorder) _recorder->Record(ControlEvent(_frame, q.control, d->GetValue(q.control)));
            Mask after = PressedMask(*d);
            // An action's pressed state can only change when some device
            // control crosses the threshold; axis noise costs no evaluation.
            if (before == after) return;
            // Only a new press makes a device active: after & ~before holds the controls pressed
            // now but not before, so letting go of a button on another pad doesn't switch to it.
            if ((after & ~before).any() && _active != d) {
                _active = d;
                _notices.push_back({Notice::ActiveChanged, d});
            }
            EvaluateSets();
            return;
        }
        case T::Action: {
            bool found = false;
            // The name goes to each set, since more than one may have such an action; one match is
            // enough to record the event and avoid the warning.
            for (InputActionSet* s : _sets) s->ApplyScriptAction(q.name, q.down, &found);
            if (found && _recorder) {
                InputScriptEvent e;
                e.frame = _frame;
                e.kind = InputScriptEvent::Kind::Action;
                e.action = q.name;
                e.value = q.down ? 1.f : 0.f;
                _recorder->Record(std::move(e));
            }
            if (!found) {
                Log::Warning("InputSystem - [WARNING] - " + (q.origin.empty() ? "" : q.origin + ": ") +
                             "no action named \"" + q.name + "\"");
                return;
            }
            EvaluateSets();
            return;
        }
        case T::Attach: {
            auto it = std::find_if(_pendingAttach.begin(), _pendingAttach.end(),
                                   [&](const auto& p) { return p->_id == q.deviceId; });
            if (it == _pendingAttach.end()) return;
            std::unique_ptr<InputDevice> dev = std::move(*it);
            _pendingAttach.erase(it);
            dev->_attached = true;
            if (dev->Kind() == InputDeviceKind::Gamepad) _lastGamepad = dev.get();
            _notices.push_back({Notice::Attached, dev.get()});
            _devices.push_back(std::move(dev));
            return;
        }
        case T::Detach: {
            auto it = std::find_if(_devices.begin(), _devices.end(),
                                   [&](const auto& p) { return p->_id == q.deviceId; });
            if (it == _devices.end()) {
                // Detached before its attach was applied: it never appeared.
                std::erase_if(_pendingAttach, [&](const auto& p) { return p->_id == q.deviceId; });
                return;
            }
            // Taken before the unique_ptr is moved out; d stays valid afterwards because
            // _graveyard keeps the device alive to the end of BeginFrame.
            InputDevice* d = it->get();
            // Read before ClearState wipes it: the sets need an evaluation only if something was
            // pressed.
            bool held = d->AnyPressed();
            // Devices are recorded as one scripted gamepad, so without these zero lines a control
            // held at the detach would stay held in playback.
            if (_recorder)
                for (int c = 1; c < kControlCount; ++c)
                    if (d->_raw[c] != 0.f) _recorder->Record(ControlEvent(_frame, static_cast<InputControlType>(c), 0.f));
            d->ClearState();
            d->_attached = false;
            _graveyard.push_back(std::move(*it));
            _devices.erase(it);
            if (held) EvaluateSets();
            if (d->_id == _touchDeviceId) _touchDeviceId = -1;
            if (_lastGamepad == d) {
                _lastGamepad = nullptr;
                // The loop runs to the end, so the last match wins; as attached devices go to the
                // back of _devices, that is the most recently attached gamepad left.
                for (auto& other : _devices)
                    if (other->Kind() == InputDeviceKind::Gamepad) _lastGamepad = other.get();
            }
            _notices.push_back({Notice::Detached, d});
            if (_active == d) {
                _active = nullptr;
                _notices.push_back({Notice::ActiveChanged, nullptr});
            }
            return;
        }
    }
}

// ---- SDL backend ------------------------------------------------------------------

void InputSystem::OpenConnectedGamepads() {
    // Feeds each connected controller through the same path as SDL's own added event. That path
    // skips a controller already attached or pending, so a repeated call, or SDL's event coming as
    // well, doesn't open it twice.
    if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    int n = SDL_NumJoysticks();
    for (int i = 0; i < n; ++i) {
        if (!SDL_IsGameController(i)) continue;
        SDL_Event e{};
        e.type = SDL_CONTROLLERDEVICEADDED;
        e.cdevice.which = i;
        HandleSdlEvent(e);
    }
}

void InputSystem::HandleSdlEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.repeat) return;
            // The cast relies on Key using SDL scancode numbers; QueueKey drops those out of
            // range.
            QueueKey(static_cast<Key>(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
            return;
        case SDL_WINDOWEVENT:
            // A key let go while another window has focus may send no event here, so held keys are
            // released now.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) QueueReleaseAllKeys();
            return;
        case SDL_CONTROLLERDEVICEADDED: {
            // For an added event SDL gives a device index; for removal, button and axis events it
            // gives the instance id. Devices are stored under instance ids, so the index is
            // converted first.
            int index = e.cdevice.which;
            SDL_JoystickID iid = SDL_JoystickGetDeviceInstanceID(index);
            if (iid < 0) return;
            if (FindDevice(iid)) return;
            // A controller whose attach is still queued isn't in _devices yet, so FindDevice alone
            // would miss it and it would be opened twice.
            for (const auto& p : _pendingAttach)
                if (p->_id == iid) return;
            SDL_GameController* gc = SDL_GameControllerOpen(index);
            if (!gc) {
                Log::Error("InputSystem - [ERROR] - could not open game controller " + std::to_string(index) +
                           ": " + SDL_GetError());
                return;
            }
            SDL_Joystick* joy = SDL_GameControllerGetJoystick(gc);
            char guid[64] = {};
            SDL_JoystickGetGUIDString(SDL_JoystickGetGUID(joy), guid, sizeof guid);
            const char* name = SDL_GameControllerName(gc);
            auto dev = std::make_unique<SdlGamepad>(gc, name ? name : "Gamepad", guid);
            // Must be set before AttachDevice, which would otherwise hand out a virtual id instead
            // of the one SDL events carry.
            dev->_id = SDL_JoystickInstanceID(joy);
            AttachDevice(std::move(dev));
            return;
        }
        case SDL_CONTROLLERDEVICEREMOVED:
            DetachDevice(e.cdevice.which);
            return;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            InputControlType c = FromSdlButton(e.cbutton.button);
            if (c != InputControlType::None)
                QueueControl(e.cbutton.which, c, e.cbutton.state == SDL_PRESSED ? 1.f : 0.f);
            return;
        }
        case SDL_CONTROLLERAXISMOTION: {
            // SDL axes run from -32768 to 32767, so the lowest value gives about -1.00003 and
            // needs the clamp.
            float v = std::clamp(e.caxis.value / 32767.f, -1.f, 1.f);
            InputControlType c = InputControlType::None;
            switch (e.caxis.axis) {
                case SDL_CONTROLLER_AXIS_LEFTX: c = InputControlType::LeftStickX; break;
                // SDL counts stick Y as positive downwards; the sign is turned so that up is
                // positive.
                case SDL_CONTROLLER_AXIS_LEFTY: c = InputControlType::LeftStickY; v = -v; break;
                case SDL_CONTROLLER_AXIS_RIGHTX: c = InputControlType::RightStickX; break;
                case SDL_CONTROLLER_AXIS_RIGHTY: c = InputControlType::RightStickY; v = -v; break;
                case SDL_CONTROLLER_AXIS_TRIGGERLEFT: c = InputControlType::LeftTrigger; break;
                case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: c = InputControlType::RightTrigger; break;
                default: return;
            }
            QueueControl(e.caxis.which, c, v);
            return;
        }
        case SDL_FINGERDOWN:
            Touch().FingerDown(e.tfinger.fingerId, {e.tfinger.x, e.tfinger.y});
            return;
        case SDL_FINGERMOTION:
            Touch().FingerMove(e.tfinger.fingerId, {e.tfinger.x, e.tfinger.y});
            return;
        case SDL_FINGERUP:
            Touch().FingerUp(e.tfinger.fingerId);
            return;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
        case SDL_MOUSEMOTION: {
            if (!_mouseDrivesTouch) return;
            // Touches that SDL also reports as mouse events are handled as fingers.
            Uint32 which = e.type == SDL_MOUSEMOTION ? e.motion.which : e.button.which;
            if (which == SDL_TOUCH_MOUSEID) return;
            Uint32 windowId = e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID;
            int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
            int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
            int w = 0, h = 0;
            if (SDL_Window* win = SDL_GetWindowFromID(windowId)) SDL_GetWindowSize(win, &w, &h);
            if (w <= 0 || h <= 0) {
                w = static_cast<int>(Touch().ScreenSize().x);
                h = static_cast<int>(Touch().ScreenSize().y);
            }
            // Matches the 0 to 1 positions SDL gives for fingers: x 400 in a window 800 wide gives
            // 0.5.
            Vec2 pos{static_cast<float>(x) / static_cast<float>(w), static_cast<float>(y) / static_cast<float>(h)};
            constexpr int64_t kMouseFinger = -1;
            if (e.type == SDL_MOUSEMOTION) {
                // Moves without the left button held are not touches and are ignored.
                if (_mouseFingerDown) Touch().FingerMove(kMouseFinger, pos);
            } else if (e.button.button == SDL_BUTTON_LEFT) {
                _mouseFingerDown = e.type == SDL_MOUSEBUTTONDOWN;
                if (_mouseFingerDown)
                    Touch().FingerDown(kMouseFinger, pos);
                else
                    Touch().FingerUp(kMouseFinger);
            }
            return;
        }
        default: return;
    }
}

}  // namespace engine
