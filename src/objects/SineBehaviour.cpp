#include "objects/SineBehaviour.hpp"

#include <cmath>

#include "core/frame/GameManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/scene/Reflect.hpp"
#include "objects/SineBehaviourManager.hpp"

using engine::Vec3;

namespace {
/// The play time, or none without a game state.
bool PlayTime(float& t) {
    GameManager* gm = GameManager::Existing();
    if (!gm) return false;
    t = gm->playTime;
    return true;
}
}  // namespace

void SineBehaviour::Register() {
    auto b = engine::ComponentRegistry::Get()
                 .Register<SineBehaviour>("SineBehaviour")
                 .Field("magnitude", &SineBehaviour::magnitude)
                 .Field("period", &SineBehaviour::period)
                 .Field("periodOffset", &SineBehaviour::periodOffset)
                 .Field("direction", &SineBehaviour::direction);
    AddCullableFields(b);
}

void SineBehaviour::Awake() {
    CullableMonobehaviour::Awake();
    startPos = lastFramePos = transform().position();
    amplitude = magnitude;
    _collider = GetComponent<engine::BoxCollider2D>();
    if (!(period > 0.f) || !std::isfinite(period)) {
        Log.Warning("\"{0}\": period {1} is not a positive number of seconds; the mover stands still",
                    gameObject()->Path(), period);
        frequency = angularFrequency = 0.f;
    } else {
        frequency = 1.f / period;
        angularFrequency = frequency * kTwoPi;
    }
    // A mover the content leaves enabled moves from the start; one it leaves
    // disabled waits for its activation.
    _started = enabled();
    // Its phase starts with it: a level's movers start as authored however
    // long the game took to get there (a saved game's restore sets it again).
    float t = 0.f;
    if (PlayTime(t)) elapsedTimeOffset = t;
}

float SineBehaviour::Step(float t) {
    currOmegaProduct = angularFrequency * ((t - elapsedTimeOffset) + periodOffset);
    currSine = amplitude * std::sin(currOmegaProduct);
    const Vec3 p = startPos + direction * currSine;
    transform().SetPosition(p);
    deltaMovement = p - lastFramePos;
    lastFramePos = p;
    return currSine;
}

Vec3 SineBehaviour::FakeCombineStep(float t) {
    currOmegaProduct = angularFrequency * ((t - elapsedTimeOffset) + periodOffset);
    currSine = amplitude * std::sin(currOmegaProduct);
    return direction * currSine;
}

void SineBehaviour::ForgetLastFrame() {
    lastFramePos = transform().position();
    deltaMovement = Vec3::Zero();
}

void SineBehaviour::GotoStartingPos() {
    transform().SetPosition(startPos);
    float t = 0.f;
    if (PlayTime(t)) elapsedTimeOffset = t;
    ForgetLastFrame();
}

void SineBehaviour::SignUp() {
    if (SineBehaviourManager* m = SineBehaviourManager::Existing()) m->AddSine(*this);
}

void SineBehaviour::SignOff() {
    if (SineBehaviourManager* m = SineBehaviourManager::Existing()) m->RemoveSine(*this);
}

void SineBehaviour::StopMovement() {
    SignOff();
    GotoStartingPos();
    _started = false;
}

void SineBehaviour::SetCombined() {
    SignOff();
    _combined = true;
}

void SineBehaviour::StartMovement() {
    _started = true;
    if (!enabled()) SetEnabled(true);
    GotoStartingPos();
    if (isActiveAndEnabled() && !_combined) SignUp();
}

void SineBehaviour::ResumeAt(float t) {
    _started = true;
    if (!enabled()) SetEnabled(true);
    SetTime(t);
    float now = 0.f;
    if (!_combined && PlayTime(now)) Step(now);
    ForgetLastFrame();
    if (isActiveAndEnabled() && !_combined) SignUp();
}

void SineBehaviour::OnEnable() {
    if (!_started || _combined) {
        ForgetLastFrame();
        return;
    }
    // Drawn where it belongs from the first frame it is on; the step is a
    // snap, not a movement.
    float t = 0.f;
    if (PlayTime(t)) Step(t);
    ForgetLastFrame();
    SignUp();
}

void SineBehaviour::OnDisable() {
    SignOff();
    ForgetLastFrame();
}

void SineBehaviour::OnDestroy() {
    if (SineBehaviourManager* m = SineBehaviourManager::Existing()) m->Forget(*this);
}
