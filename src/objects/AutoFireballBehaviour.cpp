/*
 * Update moves the fireball one damped step per frame towards a target chosen by state: the
 * player's current position in a chase, or the point stored by Stop in a halt. canChasePlayer
 * gates the movement and _stoping only selects the target, so reaching the halt point clears both.
 * _smoothDampVelocity carries the motion from one frame to the next.
 */
#include "objects/AutoFireballBehaviour.hpp"

#include <algorithm>
#include <cmath>

#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/time/Time.hpp"
#include "engine/tween/Tweens.hpp"
#include "objects/LevelLists.hpp"
#include "player/PlayerController.hpp"

using engine::Vec3;

void AutoFireballBehaviour::Register() {
    engine::ComponentRegistry::Get()
        .Register<AutoFireballBehaviour>("AutoFireballBehaviour")
        .Field("smoothDampTime", &AutoFireballBehaviour::smoothDampTime)
        .Field("startsPaused", &AutoFireballBehaviour::startsPaused);
}

Vec3 AutoFireballBehaviour::SmoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    // Approximates exp(-x). With smoothTime 0.2 and dt 0.02, omega is 10, x is 0.2 and e about
    // 0.819; from rest 5 units away, the first step covers only about 0.086 units.
    const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const Vec3 change = current - target;
    const Vec3 temp = (velocity + change * omega) * dt;
    velocity = (velocity - temp * omega) * e;
    Vec3 out = target + (change + temp) * e;
    // No overshoot past the target.
    const Vec3 toTarget = target - current, past = out - target;
    // A positive dot product means the step went beyond the target as seen from current.
    if (toTarget.x * past.x + toTarget.y * past.y + toTarget.z * past.z > 0.f) {
        out = target;
        velocity = dt > 0.f ? (out - target) * (1.f / dt) : Vec3::Zero();
    }
    return out;
}

void AutoFireballBehaviour::Awake() {
    _initialPosition = transform().position();
    if (LevelEntities* lists = LevelListsOf(*this)) JoinLevelList(lists->autoFireballs, this);
}

void AutoFireballBehaviour::OnEnable() {
    // Derived anew on each enable, so a release given before a disable is not kept.
    canChasePlayer = !startsPaused;
    _willChangeLevel = LevelManager::OnWillChangeLevel.Connect([this] { StopChasing(); });
}

void AutoFireballBehaviour::OnDisable() { _willChangeLevel.Disconnect(); }

// With no player the fireball's own position is the answer, so the distance in Update is 0 and a
// chase has nowhere to go.
Vec3 AutoFireballBehaviour::PlayerPosition() const {
    if (GameManager* gm = GameManager::Existing())
        if (PlayerController* p = gm->PlayerController.Get()) return p->transform().position();
    if (PlayerController* p = PlayerController::Live()) return p->transform().position();
    return transform().position();
}

void AutoFireballBehaviour::Update() {
    if (!canChasePlayer) return;
    GameManager* gm = GameManager::Existing();
    if (gm && gm->paused) return;
    const Vec3 player = PlayerPosition();
    _target = _stoping ? _positionToStop : player;
    Vec3 p = transform().position();
    // The range is measured to the player even during a halt, so a halting fireball stands still
    // while the player is 6 units or more away.
    if (Vec3::Distance(p, player) < kChaseDistance) {
        p = SmoothDamp(p, _target, _smoothDampVelocity, smoothDampTime, engine::Time::deltaTime());
        transform().SetPosition(p);
    }
    // Tested per axis, not as a distance: 0.5 off in both x and y counts as arrived, though that
    // is about 0.71 units away.
    if (_stoping && std::fabs(p.x - _positionToStop.x) <= kStopReach &&
        std::fabs(p.y - _positionToStop.y) <= kStopReach && std::fabs(p.z - _positionToStop.z) <= kStopReach) {
        canChasePlayer = false;
        _stoping = false;  // smoothDampTime never changes, so there is nothing to restore
    }
}

// canChasePlayer is left as it is, so a fireball not yet released stays in place until it is
// destroyed.
void AutoFireballBehaviour::Stop() {
    _stoping = true;
    _positionToStop = PlayerPosition();
    engine::GameObject* go = gameObject();
    engine::tween::DelayedCall(kBurnOut, [h = engine::Handle<engine::GameObject>(go)] {
        if (engine::GameObject* o = h.Get()) engine::Destroy(o);
    }).SetTarget(go);
}

void AutoFireballBehaviour::Reset() {
    transform().SetPosition(_initialPosition);
    // Leftover velocity would otherwise carry the fireball away from home on its next step.
    _smoothDampVelocity = Vec3::Zero();
    _stoping = false;
    canChasePlayer = !startsPaused;
}
