/*
 * Plays sprite animations through a state machine described by an AnimatorController. Game code
 * writes parameters into _values, and Update enters the first state whose conditions hold,
 * advances the clock and shows the frame that is due. Every change of state goes through Enter,
 * which resets the clock and uses up triggers. _values runs parallel to the controller's parameter
 * list and is indexed by the conditions, so a change of controller has to go through Rebind. The
 * controller is held by plain pointer and must stay alive while it is set.
 */
#include "engine/render/Animator.hpp"

#include <algorithm>
#include <cmath>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/RenderWorld.hpp"
#include "engine/render/SpriteRenderer.hpp"

namespace engine {

namespace {
// One bit per parameter type lets Param accept several types at once, as GetBool does.
constexpr int kMaskFloat = 1 << int(AnimatorParamType::Float);
constexpr int kMaskInt = 1 << int(AnimatorParamType::Int);
constexpr int kMaskBool = 1 << int(AnimatorParamType::Bool);
constexpr int kMaskTrigger = 1 << int(AnimatorParamType::Trigger);
const std::string kNoState;
}  // namespace

void Animator::Awake() { _renderer = GetComponent<SpriteRenderer>(); }

void Animator::OnEnable() {
    if (RenderWorld* w = RenderWorld::Current()) w->AddAnimator(this);
}
void Animator::OnDisable() {
    if (RenderWorld* w = RenderWorld::Current()) w->RemoveAnimator(this);
}

void Animator::SetController(const AnimatorController* c) {
    _controller = c;
    Rebind();
}

bool Animator::SetController(std::string_view name) {
    const AnimatorController* c = AnimatorController::Find(name);
    if (!c) {
        Log::Warning("Animator '" + (gameObject() ? gameObject()->Path() : std::string("?")) +
                     "': unknown controller '" + std::string(name) + "'");
        // An unknown name leaves the current controller and its state running.
        return false;
    }
    SetController(c);
    return true;
}

void Animator::Rebind() {
    // Room for a controller's usual parameters from the first bind: the
    // player's suit changing controllers in play makes no new list.
    constexpr size_t kParamRoom = 32;
    if (_values.capacity() < kParamRoom) _values.reserve(kParamRoom);
    _values.clear();
    if (_controller)
        for (const auto& p : _controller->parameters) _values.push_back(p.defaultValue);
    // Triggers start unset whatever default the controller gives them.
    for (size_t i = 0; _controller && i < _values.size(); ++i)
        if (_controller->parameters[i].type == AnimatorParamType::Trigger) _values[i] = 0.f;
    _state = -1;
    _frame = -1;
    _time = 0.f;
    // State 0 is the starting state. The values must be filled before this, because Enter writes
    // to them.
    if (_controller && !_controller->states.empty()) Enter(0, 0.f);
}

// Finds the index of a parameter, or -1 when the name is missing or its type is not in typeMask;
// setters then do nothing and getters answer zero or false. Each name is warned about once per
// animator, so a call made every frame does not flood the log.
int Animator::Param(std::string_view name, int typeMask, const char* what) const {
    if (_controller) {
        int i = _controller->FindParameter(name);
        if (i >= 0 && (typeMask & (1 << int(_controller->parameters[size_t(i)].type)))) return i;
    }
    if (std::find(_warned.begin(), _warned.end(), name) == _warned.end()) {
        _warned.emplace_back(name);
        Log::Warning("Animator '" + (gameObject() ? gameObject()->Path() : std::string("?")) + "': no " + what +
                     " parameter '" + std::string(name) + "' in controller '" +
                     (_controller ? _controller->name : std::string("none")) + "'");
    }
    return -1;
}

void Animator::SetBool(std::string_view n, bool v) {
    int i = Param(n, kMaskBool, "bool");
    if (i >= 0) _values[size_t(i)] = v ? 1.f : 0.f;
}
void Animator::SetFloat(std::string_view n, float v) {
    int i = Param(n, kMaskFloat, "float");
    if (i >= 0) _values[size_t(i)] = v;
}
void Animator::SetInteger(std::string_view n, int v) {
    int i = Param(n, kMaskInt, "int");
    // Integers are kept as floats, which are exact up to 16,777,216.
    if (i >= 0) _values[size_t(i)] = float(v);
}
void Animator::SetTrigger(std::string_view n) {
    int i = Param(n, kMaskTrigger, "trigger");
    if (i >= 0) _values[size_t(i)] = 1.f;
}
void Animator::ResetTrigger(std::string_view n) {
    int i = Param(n, kMaskTrigger, "trigger");
    if (i >= 0) _values[size_t(i)] = 0.f;
}
bool Animator::GetBool(std::string_view n) const {
    // Triggers can be read too, and show true until a state uses them up or they are reset.
    int i = Param(n, kMaskBool | kMaskTrigger, "bool");
    return i >= 0 && _values[size_t(i)] != 0.f;
}
float Animator::GetFloat(std::string_view n) const {
    int i = Param(n, kMaskFloat, "float");
    return i >= 0 ? _values[size_t(i)] : 0.f;
}
int Animator::GetInteger(std::string_view n) const {
    int i = Param(n, kMaskInt, "int");
    return i >= 0 ? int(_values[size_t(i)]) : 0;
}
bool Animator::HasParameter(std::string_view n) const { return _controller && _controller->FindParameter(n) >= 0; }

const std::string& Animator::currentStateName() const {
    return _controller && _state >= 0 ? _controller->states[size_t(_state)].name : kNoState;
}
float Animator::currentStateLength() const {
    return _controller && _state >= 0 ? _controller->states[size_t(_state)].length() : 0.f;
}
float Animator::currentNormalizedTime() const {
    float len = currentStateLength();
    // The time is not wrapped for looping states: 1.25 s into a 0.5 s loop gives 2.5.
    return len > 0.f ? _time / len : 0.f;
}

void Animator::Play(std::string_view state, float normalizedTime) {
    int s = _controller ? _controller->FindState(state) : -1;
    if (s < 0) {
        Log::Warning("Animator '" + (gameObject() ? gameObject()->Path() : std::string("?")) + "': no state '" +
                     std::string(state) + "' in controller '" +
                     (_controller ? _controller->name : std::string("none")) + "'");
        return;
    }
    // Play ignores the state's conditions and restarts it even when it is already current. The
    // next Update may leave it again if another state's conditions hold.
    Enter(s, normalizedTime * _controller->states[size_t(s)].length());
}

bool Animator::ConditionsHold(const AnimatorStateDef& s) const {
    // A state without conditions is never picked by Update; it is reached as state 0, through
    // another state's next, or by Play.
    if (s.when.empty()) return false;
    for (const AnimatorCondition& c : s.when) {
        float v = _values[size_t(c.param)];
        bool ok = false;
        switch (c.op) {
            case AnimatorCondition::Op::IsTrue: ok = v != 0.f; break;
            case AnimatorCondition::Op::IsFalse: ok = v == 0.f; break;
            case AnimatorCondition::Op::Eq: ok = v == c.value; break;
            case AnimatorCondition::Op::Ne: ok = v != c.value; break;
            case AnimatorCondition::Op::Lt: ok = v < c.value; break;
            case AnimatorCondition::Op::Le: ok = v <= c.value; break;
            case AnimatorCondition::Op::Gt: ok = v > c.value; break;
            case AnimatorCondition::Op::Ge: ok = v >= c.value; break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::Enter(int state, float timeSeconds) {
    _state = state;
    _time = std::max(0.f, timeSeconds);
    // No real frame is -1, so ShowFrame sets the sprite even if the new state starts on the same
    // frame number.
    _frame = -1;
    // Triggers that chose this state are used up.
    for (const AnimatorCondition& c : _controller->states[size_t(state)].when)
        if (_controller->parameters[size_t(c.param)].type == AnimatorParamType::Trigger) _values[size_t(c.param)] = 0.f;
    ShowFrame();
}

void Animator::ShowFrame() {
    const AnimatorStateDef& s = _controller->states[size_t(_state)];
    int n = static_cast<int>(s.frames.size());
    // A state without frames leaves the previous sprite showing.
    if (n == 0) return;
    int f = static_cast<int>(std::floor(_time * s.fps));
    // With 4 frames, frame 6 shows as 2 when looping and as 3 otherwise. The second modulo handles
    // a looping clock that runs below zero: -1 becomes 3.
    f = s.loop ? (f >= 0 ? f % n : ((f % n) + n) % n) : std::min(f, n - 1);
    if (f == _frame) return;
    _frame = f;
    // The renderer is looked up again here in case it was not there at Awake.
    if (!_renderer) _renderer = GetComponent<SpriteRenderer>();
    if (_renderer) _renderer->SetSprite(s.frames[size_t(f)]);
}

void Animator::Update(float dt) {
    if (!_controller || _controller->states.empty()) return;
    const AnimatorStateDef& cur = _controller->states[size_t(_state)];
    // A holding state keeps the machine until its last frame shows.
    bool held = cur.hold && std::floor(_time * cur.fps) < float(cur.frames.size()) - 1.f;
    // With 5 frames at 10 fps a state is held until 0.4 s. A trigger set meanwhile stays set and
    // can still act afterwards.
    if (!held) {
        // The order of the states is their priority: the first match ends the search, even when it
        // is the current state and nothing is entered.
        for (size_t i = 0; i < _controller->states.size(); ++i) {
            if (!ConditionsHold(_controller->states[i])) continue;
            bool byTrigger = false;
            for (const AnimatorCondition& c : _controller->states[i].when)
                byTrigger |= _controller->parameters[size_t(c.param)].type == AnimatorParamType::Trigger;
            // A trigger restarts its state even when it is the current one.
            if (int(i) != _state || byTrigger) Enter(int(i), 0.f);
            break;
        }
    }
    // Pausing stops only the clock; conditions can still change the state.
    if (_playing) _time += dt * _speed;
    // The state is fetched again because Enter may have changed it above.
    const AnimatorStateDef& now = _controller->states[size_t(_state)];
    // The last frame gets its full time: 5 frames at 10 fps move on at 0.5 s, not at 0.4 s when
    // the last one appears.
    if (!now.loop && now.next >= 0 && now.fps > 0.f && _time * now.fps >= float(now.frames.size())) {
        Enter(now.next, 0.f);
        // Enter has already shown the next state's first frame.
        return;
    }
    ShowFrame();
}

}  // namespace engine
