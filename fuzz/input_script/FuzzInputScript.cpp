// Input scripts come from files (replays, test scripts): any text must either
// parse or be refused with line-numbered errors, never crash. A script that
// parses must write back to text that parses to the same events, and must
// play through an input system.

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/input/InputAction.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/input/InputSystem.hpp"

using namespace engine;

namespace {

bool SameEvents(const InputScript& a, const InputScript& b) {
    const auto& x = a.Events();
    const auto& y = b.Events();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].frame != y[i].frame || x[i].kind != y[i].kind || x[i].key != y[i].key ||
            x[i].action != y[i].action || x[i].control != y[i].control || x[i].value != y[i].value)
            return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto script = InputScript::Parse(text, "fuzz");
    if (!script) {
        if (script.error().lines.empty()) std::abort();  // refused without saying why
        for (const auto& e : script.error().lines)
            if (e.line <= 0) std::abort();
        return 0;
    }

    auto again = InputScript::Parse(script->ToText(), "round-trip");
    if (!again || !SameEvents(*script, *again)) std::abort();

    InputSystem sys;
    InputActionSet set(&sys);
    set.CreateAction("Move Left").AddKeyBinding(Key::A);
    set.CreateAction("Any").AddControlBinding(InputControlType::LeftStickX);
    ScriptedInput backend(*script);
    sys.AddBackend(&backend);
    int64_t last = -1;
    for (const auto& e : script->Events()) {
        if (e.frame != last) sys.BeginFrame(e.frame);
        last = e.frame;
    }
    if (!backend.Finished()) std::abort();
    return 0;
}
