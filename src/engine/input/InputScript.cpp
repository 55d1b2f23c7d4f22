/*
 * Turns input script text into a list of frame-stamped events and back, records applied input into
 * such a list, and plays a list into an InputSystem. Text goes through Tokenize and then Parse,
 * which gathers the errors of the whole text before it settles on a script or a refusal. Parse and
 * Append both keep frames from decreasing, and Poll depends on that to walk the events with one
 * cursor. Recorder and system point at each other, so Start and Stop go through SetRecorder to
 * keep both ends in step.
 */
#include "engine/input/InputScript.hpp"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

namespace {

// Quoting is kept beside the text because a quoted number must not pass as a frame.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits one line into fields: runs of non-blank characters or "quoted
// strings"; '#' outside quotes starts a comment. False on an unterminated
// quote.
bool Tokenize(std::string_view line, std::vector<Token>& out) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            // There are no escapes, so the field ends at the next quote: "Jump Now" gives the
            // single token Jump Now, and "" gives an empty one.
            size_t end = line.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            out.push_back({std::string(line.substr(i + 1, end - i - 1)), true});
            i = end + 1;
        } else {
            size_t start = i;
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r' && line[i] != '#' &&
                   line[i] != '"')
                ++i;
            out.push_back({std::string(line.substr(start, i - start)), false});
        }
    }
    return true;
}

std::string Quote(std::string_view s) {
    std::string q;
    q.reserve(s.size() + 2);
    q.push_back('"');
    q.append(s);
    q.push_back('"');
    return q;
}

std::string FormatValue(float v) {
    std::ostringstream os;
    os.precision(9);  // enough digits to read back the same float
    os << v;
    return os.str();
}

}  // namespace

std::string InputScriptError::ToString() const {
    return source + ":" + std::to_string(line) + ": " + message;
}

std::string InputScriptErrors::ToString() const {
    std::string s;
    for (const InputScriptError& e : lines) s += e.ToString() + "\n";
    return s;
}

Result<InputScript, InputScriptErrors> InputScript::Parse(std::string_view text, std::string_view sourceName) {
    InputScript script;
    script._source = std::string(sourceName);
    std::vector<InputScriptError> found;
    auto fail = [&](int line, std::string msg) { found.push_back({script._source, line, std::move(msg)}); };

    int64_t lastFrame = 0;
    int lineNo = 0;
    size_t pos = 0;
    // The test is <= so that what follows the last line break, even when empty, still counts as a
    // line; setting pos to size + 1 ends the loop. Empty text is one blank line and gives an empty
    // script, not an error.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;

        std::vector<Token> tok;
        if (!Tokenize(line, tok)) {
            fail(lineNo, "unterminated quoted name");
            continue;
        }
        if (tok.empty()) continue;
        if (tok.size() != 4) {
            fail(lineNo, "expected 4 fields <frame> <key|action|control> <name> <down|up|tap>, found " +
                             std::to_string(tok.size()));
            continue;
        }

        InputScriptEvent ev;
        ev.line = lineNo;

        const std::string& f = tok[0].text;
        // from_chars stops at the first character that doesn't fit, so 12x reads as 12 and is
        // refused by the end check. A number too large for int64_t sets ec.
        auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), ev.frame);
        if (tok[0].quoted || ec != std::errc() || end != f.data() + f.size() || ev.frame < 0) {
            fail(lineNo, "frame " + Quote(f) + " is not a whole number of 0 or more");
            continue;
        }
        if (ev.frame < lastFrame) {
            fail(lineNo, "frame " + f + " comes after frame " + std::to_string(lastFrame) +
                             "; frames must not decrease");
            continue;
        }

        const std::string& kind = tok[1].text;
        const std::string& name = tok[2].text;
        if (kind == "key") {
            ev.kind = InputScriptEvent::Kind::Key;
            auto k = KeyFromName(name);
            if (!k) {
                fail(lineNo, "unknown key " + Quote(name));
                continue;
            }
            ev.key = *k;
        } else if (kind == "action") {
            ev.kind = InputScriptEvent::Kind::Action;
            if (name.empty()) {
                fail(lineNo, "empty action name");
                continue;
            }
            ev.action = name;
        } else if (kind == "control") {
            ev.kind = InputScriptEvent::Kind::Control;
            auto c = ControlFromName(name);
            if (!c) {
                fail(lineNo, "unknown control " + Quote(name));
                continue;
            }
            ev.control = *c;
        } else {
            fail(lineNo, "unknown kind " + Quote(kind) + " (expected key, action or control)");
            continue;
        }

        const std::string& state = tok[3].text;
        bool tap = false;
        if (state == "down") {
            ev.value = 1.f;
        } else if (state == "up") {
            ev.value = 0.f;
        } else if (state == "tap") {
            ev.value = 1.f;
            tap = true;
        } else if (ev.kind == InputScriptEvent::Kind::Control) {
            float v = 0.f;
            auto [vend, vec] = std::from_chars(state.data(), state.data() + state.size(), v);
            bool twoSided = IsTwoSidedAxis(ev.control);
            if (vec != std::errc() || vend != state.data() + state.size() || !std::isfinite(v)) {
                fail(lineNo, "unknown state " + Quote(state) + " (expected down, up, tap or a value)");
                continue;
            }
            // On a two-sided axis -0.5 passes; on any other control it is refused, as the lower
            // bound is then 0.
            if (v > 1.f || v < (twoSided ? -1.f : 0.f)) {
                fail(lineNo, "value " + state + " is out of range for " + std::string(ControlName(ev.control)) +
                                 (twoSided ? " (-1 to 1)" : " (0 to 1)"));
                continue;
            }
            ev.value = v;
        } else {
            fail(lineNo, "unknown state " + Quote(state) + " (expected down, up or tap)");
            continue;
        }

        // Moved only by an accepted line, so a refused line with a high frame doesn't make the
        // good lines after it fail the order check.
        lastFrame = ev.frame;
        if (ev.kind == InputScriptEvent::Kind::Control) script._controlEvents += tap ? 2 : 1;
        script._events.push_back(ev);
        // A tap becomes two events with the same frame and line: 5 action "Jump" tap stores Jump
        // at 1 and then at 0, both on frame 5. That is why a control tap counts as 2 above.
        if (tap) {
            ev.value = 0.f;
            script._events.push_back(ev);
        }
    }

    if (!found.empty()) return InputScriptErrors{std::move(found)};
    return script;
}

Result<InputScript, InputScriptErrors> InputScript::LoadFile(const std::string& path) {
    std::error_code ec;
    // A folder opens as a stream on Linux and reads as nothing: an empty
    // script would play, and the run would seem to pass.
    if (std::filesystem::is_directory(path, ec)) return InputScriptErrors{{{path, 0, "is a folder, not an input script"}}};
    std::ifstream in(path, std::ios::binary);
    if (!in) return InputScriptErrors{{{path, 0, "cannot open the input script"}}};
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return InputScriptErrors{{{path, 0, "cannot read the input script"}}};
    return Parse(ss.str(), path);
}


// Writes one line per event, so a parsed tap comes out as a down line and an up line. Action names
// are quoted so that blanks and # survive Tokenize.
std::string InputScript::ToText() const {
    std::string out;
    for (const auto& e : _events) {
        out += std::to_string(e.frame);
        switch (e.kind) {
            case InputScriptEvent::Kind::Key: out.append(" key ").append(KeyName(e.key)); break;
            case InputScriptEvent::Kind::Action: out.append(" action ").append(Quote(e.action)); break;
            case InputScriptEvent::Kind::Control: out.append(" control ").append(ControlName(e.control)); break;
        }
        // Exactly 1 and 0 become the words that Parse maps back to them; other values, such as -1
        // or 0.25, are written as numbers.
        if (e.value == 1.f)
            out += " down\n";
        else if (e.value == 0.f)
            out += " up\n";
        else
            out.append(" ").append(FormatValue(e.value)).append("\n");
    }
    return out;
}

bool InputScript::Append(InputScriptEvent e) {
    if (!_events.empty() && e.frame < _events.back().frame) return false;
    // An event without a line number gets its position in the list, which is also its line in
    // ToText's output: the third event gets 3.
    if (e.line == 0) e.line = static_cast<int>(_events.size()) + 1;
    if (e.kind == InputScriptEvent::Kind::Control) ++_controlEvents;
    _events.push_back(std::move(e));
    return true;
}

void InputRecorder::Start(InputSystem& sys) {
    // Leaves the system it was recording first, so two systems never hold the same recorder. The
    // script is kept, and new events go after the old ones.
    Stop();
    sys.SetRecorder(this);
    _sys = &sys;
}

void InputRecorder::Stop() {
    if (_sys) _sys->SetRecorder(nullptr);
    _sys = nullptr;
}

void ScriptedInput::Poll(InputSystem& sys, int64_t frame) {
    // The attach is queued ahead of the first control event, so the system applies it first and
    // the control events find their device.
    if (_deviceId < 0 && _script.UsesControls())
        _deviceId = sys.AttachDevice(
            std::make_unique<InputDevice>(InputDeviceKind::Scripted, "Scripted gamepad", "script"));
    const auto& events = _script.Events();
    // Frames are in order, so the loop can stop at the first event still to come, and _next never
    // goes back. The <= also picks up events of frames that were not polled.
    while (_next < events.size() && events[_next].frame <= frame) {
        const InputScriptEvent& e = events[_next++];
        switch (e.kind) {
            case InputScriptEvent::Kind::Key: sys.QueueKey(e.key, e.value > kPressThreshold); break;
            case InputScriptEvent::Kind::Action:
                // The origin, such as script.txt:7, lets the system name the script line when no
                // set has the action.
                sys.QueueAction(e.action, e.value > kPressThreshold,
                                _script.Source() + ":" + std::to_string(e.line));
                break;
            case InputScriptEvent::Kind::Control: sys.QueueControl(_deviceId, e.control, e.value); break;
        }
    }
}

}  // namespace engine
