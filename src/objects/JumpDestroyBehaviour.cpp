/*
 * Runs the cycle of a bubble that vanishes when used. DoJumpAnimation dims it, turns its collider
 * off and starts a delayed routine; the routine calls Reactivate, whose colour tween ends in
 * Restore. The `_used` flag spans the whole cycle, so OnEnable can finish one that OnDisable cut
 * short.
 */
#include "objects/JumpDestroyBehaviour.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/tween/Tweens.hpp"

void JumpDestroyBehaviour::Register() {
    engine::ComponentRegistry::Get()
        .Register<JumpDestroyBehaviour>("JumpDestroyBehaviour")
        .Custom("jumpId", "int",
                [](JumpDestroyBehaviour& j, const engine::Value& v, engine::LoadContext& ctx) {
                    return engine::FieldTraits<int32_t>::Read(v, j.jumpId, ctx);
                })
        .Field("particles", &JumpDestroyBehaviour::particles);
}

void JumpDestroyBehaviour::Awake() {
    // The base call fetches the animator that the launch animation needs.
    JumpBehaviour::Awake();
    _spriteRenderer = GetComponent<engine::SpriteRenderer>();
    _boxCollider = GetComponent<engine::BoxCollider2D>();
    // Each bubble pops with its own copy of the template, carried along with it.
    if (particles)
        if (engine::GameObject* copy = engine::Instantiate(particles, &transform(), transform().position()))
            _particles = copy->GetComponent<engine::ParticleSystem>();
    // This also runs when a copy was made but has no particle system on its root object.
    if (!_particles) _particles = GetComponentInChildren<engine::ParticleSystem>(true);
}

void JumpDestroyBehaviour::DoJumpAnimation() {
    JumpBehaviour::DoJumpAnimation();
    if (_particles) _particles->Play();
    if (_spriteRenderer) _spriteRenderer->SetColor(kClear);
    _used = true;
    // A bubble that is inactive or disabled here starts no routine; `_used` stays true and the
    // next OnEnable restores it.
    if (gameObject()->activeInHierarchy() && isActiveAndEnabled()) StartCoroutine(ReturnAfterDelay());
    if (_boxCollider) _boxCollider->SetEnabled(false);
}

engine::Routine JumpDestroyBehaviour::ReturnAfterDelay() {
    co_await engine::WaitForSeconds(kReturnDelay);
    Reactivate();
}

void JumpDestroyBehaviour::Reactivate() {
    if (!_spriteRenderer) {
        Restore();
        return;
    }
    // Five legs of 0.05 s take 0.25 s, so contacts return about 1.15 s after the use.
    engine::SpriteRenderer* sr = _spriteRenderer;
    engine::tween::ColorTo([sr] { return sr->color(); }, [sr](engine::Color c) { sr->SetColor(c); }, kOpaque, kFlashLeg,
                           sr)
        .SetEase(engine::Ease::Flash)
        .SetLoops(kFlashLegs, engine::LoopType::Yoyo)
        .OnComplete([this] { Restore(); });
}

void JumpDestroyBehaviour::Restore() {
    // Set outright, because an interrupted flash can leave the alpha anywhere between faint and
    // opaque.
    if (_spriteRenderer) _spriteRenderer->SetColor(kOpaque);
    if (_boxCollider) _boxCollider->SetEnabled(true);
    _used = false;
}

void JumpDestroyBehaviour::OnEnable() {
    if (_used) Restore();
}

void JumpDestroyBehaviour::OnDisable() {
    StopAllCoroutines();
    if (_spriteRenderer) engine::tween::Kill(engine::TweenTarget(static_cast<const engine::Object*>(_spriteRenderer)));
}
