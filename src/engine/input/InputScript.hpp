#pragma once
// Input scripts: recorded or hand-written input, one event per line, played
// back through the scripted backend (ScriptedInput) for tests and replays.
// The format is described in SCRIPT_FORMAT.md next to this file.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.hpp"
#include "engine/input/InputControl.hpp"
#include "engine/input/InputSystem.hpp"

namespace engine {

struct InputScriptEvent {
    enum class Kind : uint8_t { Key, Action, Control };

    int64_t frame = 0;
    Kind kind = Kind::Key;
    Key key = Key::None;
    std::string action;
    InputControlType control = InputControlType::None;
    /// 1 down, 0 up; a control line may give any value (axes -1..1).
    float value = 0.f;
    int line = 0;  ///< line number in the script, from 1
};

struct InputScriptError {
    std::string source;
    int line = 0;
    std::string message;
    /// "source:line: message"
    std::string ToString() const;
};

/// Why a script was refused: every malformed line, in script order.
struct InputScriptErrors {
    std::vector<InputScriptError> lines;
    /// One "source:line: message" per line, each ended by a line break.
    std::string ToString() const;
};

class InputScript {
public:
    /// Parses a whole script. A script with any malformed line is refused,
    /// and the error lists every bad line with its line number. `sourceName`
    /// names the script in messages.
    static Result<InputScript, InputScriptErrors> Parse(std::string_view text, std::string_view sourceName);
    /// Reads and parses a file; an unreadable file is one error at line 0.
    static Result<InputScript, InputScriptErrors> LoadFile(const std::string& path);

    const std::string& Source() const { return _source; }
    /// In script order (frames never decrease).
    const std::vector<InputScriptEvent>& Events() const { return _events; }
    /// Frame of the last event; 0 for an empty script.
    int64_t LastFrame() const { return _events.empty() ? 0 : _events.back().frame; }
    /// The script has control lines (kept up to date by Parse and Append:
    /// playback asks every frame).
    bool UsesControls() const { return _controlEvents > 0; }

    /// Writes the script back in its text form.
    std::string ToText() const;

    /// Appends an event; refused (false) when its frame is before the last.
    bool Append(InputScriptEvent e);

private:
    std::string _source;
    std::vector<InputScriptEvent> _events;
    size_t _controlEvents = 0;
};

/// The scripted backend: queues each event of a script on the frame it names.
/// Key lines press keys of the keyboard, action lines hold actions by name in
/// every registered set, control lines move the controls of a "Scripted
/// gamepad" device that is attached on the first frame polled when the
/// script has control lines. Events whose frame has already passed when the
/// script is first polled are applied on that first frame.
class ScriptedInput final : public InputBackend {
public:
    explicit ScriptedInput(InputScript script) : _script(std::move(script)) {}

    void Poll(InputSystem& sys, int64_t frame) override;

    const InputScript& Script() const { return _script; }
    /// Every event has been queued.
    bool Finished() const { return _next >= _script.Events().size(); }
    int64_t LastFrame() const { return _script.LastFrame(); }
    /// Id of the scripted gamepad; -1 until it is attached.
    int DeviceId() const { return _deviceId; }

private:
    InputScript _script;
    size_t _next = 0;
    int _deviceId = -1;
};

/// Records the input an InputSystem applies, as an input script that
/// ScriptedInput plays back to the same action states frame for frame: keys
/// as key lines, device controls (gamepads, touch buttons) as control lines
/// of the one scripted gamepad, actions held by a script as action lines. A
/// device detached with controls held records their release.
class InputRecorder {
public:
    InputRecorder() = default;
    ~InputRecorder() { Stop(); }
    InputRecorder(const InputRecorder&) = delete;
    InputRecorder& operator=(const InputRecorder&) = delete;

    /// Records from the next applied event on; replaces any recorder `sys` had.
    void Start(InputSystem& sys);
    void Stop();
    bool IsRecording() const { return _sys != nullptr; }

    const InputScript& Script() const { return _script; }

private:
    friend class InputSystem;
    void Record(InputScriptEvent e) { _script.Append(std::move(e)); }

    InputSystem* _sys = nullptr;
    InputScript _script;
};

}  // namespace engine
