#pragma once
// The input system: devices, the event queue, and the action sets it updates.
//
// Input arrives as events and is queued, never sampled:
//   - the SDL backend: the window's event pump hands every SDL_Event to
//     HandleSdlEvent() (keys, game controllers with hot-plug, touch fingers);
//   - backends polled at the start of each frame (InputBackend, e.g. the
//     scripted backend of ScriptedInput) queue their events for that frame;
//   - code may queue events directly (QueueKey, QueueControl, ...).
//
// BeginFrame() is step 1 of the frame: it polls the backends, then applies
// the queued events in arrival order, re-evaluating every enabled action set
// after each one, so that every press and release of the frame is seen even
// when both fall into the same frame. Device attached / detached /
// active-device-changed events are raised at the end of BeginFrame, after the
// action states are final, in the order they happened. A detached device's
// controls fall to rest first (its held actions report a release), and the
// device object lives until its detached event has been raised.
//
// Main thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/CallbackList.hpp"
#include "engine/input/InputControl.hpp"
#include "engine/input/InputDevice.hpp"

union SDL_Event;
struct _SDL_GameController;

namespace engine {

class InputActionSet;
class InputRecorder;
class InputSystem;
class TouchControls;

/// A source of events polled once per frame, before the queue is applied.
class InputBackend {
public:
    virtual ~InputBackend() = default;
    /// Queue the events of frame `frame` on `sys`.
    virtual void Poll(InputSystem& sys, int64_t frame) = 0;
};

class InputSystem {
public:
    InputSystem();
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    /// The system new action sets register with; the first one constructed
    /// becomes current until it is destroyed or replaced.
    static InputSystem* Current();
    static void SetCurrent(InputSystem* sys);

    // ---- Frame -----------------------------------------------------------
    /// Step 1 of the frame, numbered with the current engine clock's frame
    /// counter (or one more than the last frame when there is no clock).
    void BeginFrame();
    void BeginFrame(int64_t frame);
    /// Number of the frame of the last BeginFrame (0 before the first).
    int64_t Frame() const { return _frame; }

    // ---- SDL backend -------------------------------------------------------
    /// Queues what an SDL event means for input; other events are ignored.
    /// Gamepads go through SDL's game controller API: joysticks that SDL has
    /// no controller mapping for are not used.
    /// Handles SDL_KEYDOWN/UP (repeats ignored), SDL_CONTROLLERDEVICEADDED /
    /// REMOVED / BUTTONDOWN / BUTTONUP / AXISMOTION, SDL_FINGERDOWN / MOTION /
    /// UP, SDL_WINDOWEVENT_FOCUS_LOST (every key is released: a key let go
    /// while another window has the focus would otherwise stay held) and, when
    /// MouseDrivesTouch() is set, the left mouse button as a finger.
    void HandleSdlEvent(const SDL_Event& e);
    /// Opens the game controllers SDL already knows of and queues their
    /// attach; controllers already open are skipped. Needs SDL's game
    /// controller subsystem; does nothing without it.
    void OpenConnectedGamepads();
    bool MouseDrivesTouch() const { return _mouseDrivesTouch; }
    void SetMouseDrivesTouch(bool on) { _mouseDrivesTouch = on; }

    // ---- Backends ----------------------------------------------------------
    /// Not owned; must outlive its registration.
    void AddBackend(InputBackend* b);
    void RemoveBackend(InputBackend* b);
    /// Use InputRecorder::Start/Stop.
    void SetRecorder(InputRecorder* r);

    // ---- Queueing ----------------------------------------------------------
    void QueueKey(Key k, bool down);
    void QueueReleaseAllKeys();
    /// Sets a control of the attached (or queued-for-attach) device `deviceId`.
    void QueueControl(int deviceId, InputControlType c, float value);
    /// Holds or lets go an action by name in every registered set (input
    /// scripts). `origin` names where the request came from for the warning
    /// given when no action has that name ("replay.txt:12").
    void QueueAction(std::string name, bool down, std::string origin = {});
    /// Takes the device; it is attached (and its attached event raised) in the
    /// next BeginFrame. Returns its id.
    int AttachDevice(std::unique_ptr<InputDevice> device);
    /// Detached in the next BeginFrame; unknown ids are ignored.
    void DetachDevice(int deviceId);

    // ---- State ---------------------------------------------------------------
    bool IsKeyDown(Key k) const;
    /// Largest magnitude of `c` over the attached devices.
    float ControlValue(InputControlType c) const;
    const std::vector<std::unique_ptr<InputDevice>>& Devices() const { return _devices; }
    InputDevice* FindDevice(int id) const;
    /// The device whose control was pressed last, or InputDevice::Null().
    const InputDevice& ActiveDevice() const;
    TouchControls& Touch();

    // ---- Haptics -------------------------------------------------------------
    /// Rumbles the active gamepad, or the most recently attached one when the
    /// active device has no rumble. low/high: motor strengths 0..1. False when
    /// no gamepad could rumble.
    bool Rumble(float low, float high, uint32_t ms);
    void StopRumble();

    // ---- Events (raised at the end of BeginFrame) -----------------------------
    CallbackList<const InputDevice&> OnDeviceAttached;
    CallbackList<const InputDevice&> OnDeviceDetached;
    CallbackList<const InputDevice&> OnActiveDeviceChanged;

private:
    friend class InputActionSet;
    friend class TouchControls;

    struct Queued;
    enum class Notice : uint8_t { Attached, Detached, ActiveChanged };

    void Register(InputActionSet* set);
    void Unregister(InputActionSet* set);
    void Apply(Queued& q);
    void EvaluateSets();
    int TouchDeviceId();  // attaches the touch device on first use

    std::vector<InputActionSet*> _sets;
    std::vector<InputBackend*> _backends;
    std::vector<Queued> _queue;
    // Scratch of BeginFrame, kept so that a frame allocates nothing.
    std::vector<InputBackend*> _polling;
    std::vector<Queued> _applying;
    std::vector<std::pair<Notice, const InputDevice*>> _raising;
    std::vector<std::unique_ptr<InputDevice>> _devices;
    std::vector<std::unique_ptr<InputDevice>> _pendingAttach;
    std::vector<std::unique_ptr<InputDevice>> _graveyard;  // detached this frame
    std::vector<std::pair<Notice, const InputDevice*>> _notices;
    std::unique_ptr<TouchControls> _touch;
    InputRecorder* _recorder = nullptr;
    InputDevice* _active = nullptr;
    InputDevice* _lastGamepad = nullptr;
    std::vector<bool> _keys;
    int64_t _frame = 0;
    int _nextVirtualId = 1 << 20;  // ids of non-SDL devices, away from SDL instance ids
    int _touchDeviceId = -1;
    bool _mouseDrivesTouch = false;
    bool _mouseFingerDown = false;
};

}  // namespace engine
