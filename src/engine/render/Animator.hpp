#pragma once
// An animation state machine that flips sprite frames on the SpriteRenderer
// of its object.
//
// A controller (an AnimatorController from the art definitions, see
// ArtLibrary.hpp) declares parameters (float, int, bool, trigger) and states
// (frame lists with a rate, looping or not). States are chosen like this, at
// each update:
//   1. If the current state "holds" and its last frame has not been shown
//      yet, it stays.
//   2. Otherwise the first state, in the controller's order, whose "when"
//      conditions all hold becomes current (a trigger in a condition holds
//      while the trigger is set, and is consumed when its state is entered).
//      A state entered restarts at its first frame; when no state's
//      conditions hold, the current state stays.
//   3. The current state advances by dt × speed and its frame is shown.
// Play(name) makes a state current at once (its conditions not asked). A
// non-looping state with a "next" state goes there once its last frame
// has been shown for a whole frame period.
//
// The render world updates every enabled animator once per frame, after the
// components' Update handlers (so parameters set there show in the same
// frame), with the scaled frame time. Update(dt) may be called directly to
// apply parameters at once (Update(0) shows the chosen state's frame).
//
// Swapping the controller (SetController) resets the parameters to the new
// controller's defaults, clears triggers and enters its first state, as a
// freshly bound animator; the caller pushes its parameter values again.
//
// Setting a parameter that the controller does not declare, or of another
// type, is ignored with a warning naming the object and the parameter, once
// per name (so a per-frame push does not flood the log).

#include <string>
#include <string_view>
#include <vector>

#include "engine/object/Component.hpp"
#include "engine/render/ArtLibrary.hpp"

namespace engine {

class SpriteRenderer;

class Animator : public Component {
public:

    const AnimatorController* controller() const { return _controller; }
    /// nullptr leaves the animator without states (it shows nothing new).
    void SetController(const AnimatorController* controller);
    /// By name from the current art library; false (and a warning) when unknown.
    bool SetController(std::string_view name);

    void SetBool(std::string_view name, bool value);
    void SetFloat(std::string_view name, float value);
    void SetInteger(std::string_view name, int value);
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool GetBool(std::string_view name) const;
    float GetFloat(std::string_view name) const;
    int GetInteger(std::string_view name) const;
    /// True when the controller declares a parameter of exactly that name.
    bool HasParameter(std::string_view name) const;
    int parameterCount() const { return static_cast<int>(_values.size()); }

    /// Playback speed multiplier (0 freezes the pose).
    float speed() const { return _speed; }
    void SetSpeed(float s) { _speed = s; }
    /// Advance on real time instead of game time (menus and credits that
    /// animate while the game is paused).
    bool useUnscaledTime = false;

    /// Holds the current frame without advancing (StopPlayback) or lets it
    /// run again (StartPlayback); parameters still choose states.
    void StartPlayback() { _playing = true; }
    void StopPlayback() { _playing = false; }
    bool isPlaying() const { return _playing; }

    /// Makes `state` current, at `normalizedTime` (0..1 of one cycle).
    /// Unknown names are ignored with a warning.
    void Play(std::string_view state, float normalizedTime = 0.f);
    /// Back to the controller's defaults and its first state; triggers cleared.
    void Rebind();

    /// The current state's name (empty without a controller).
    const std::string& currentStateName() const;
    /// Seconds of one cycle of the current state (0 without one).
    float currentStateLength() const;
    /// Time in the current state in cycles (1 = one full cycle).
    float currentNormalizedTime() const;
    int currentFrameIndex() const { return _frame; }

    /// Chooses the state and advances it by dt × speed (see the top).
    void Update(float dt);

    void Awake() override;

protected:
    void OnEnable() override;
    void OnDisable() override;

private:
    int Param(std::string_view name, int typeMask, const char* what) const;
    bool ConditionsHold(const AnimatorStateDef& s) const;
    void Enter(int state, float timeSeconds);
    void ShowFrame();

    const AnimatorController* _controller = nullptr;
    std::vector<float> _values;
    int _state = -1;
    float _time = 0.f;  ///< seconds in the current state (unscaled by fps)
    int _frame = -1;
    float _speed = 1.f;
    bool _playing = true;
    SpriteRenderer* _renderer = nullptr;
    mutable std::vector<std::string> _warned;
};

}  // namespace engine
