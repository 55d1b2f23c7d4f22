/*
 * Starts a bubble's sine mover on activation and plays its launch animation; both mover and
 * animator are optional, and a bubble lacking one skips that part without an error.
 */
#include "objects/JumpBehaviour.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/render/Animator.hpp"
#include "engine/scene/Reflect.hpp"
#include "objects/SineBehaviour.hpp"

void JumpBehaviour::Register() {
    engine::ComponentRegistry::Get().Register<JumpBehaviour>("JumpBehaviour").Field("jumpId", &JumpBehaviour::jumpId);
}

void JumpBehaviour::Awake() { _animator = GetComponent<engine::Animator>(); }

void JumpBehaviour::Activate() {
    if (SineBehaviour* sine = GetComponent<SineBehaviour>()) sine->StartMovement();
    active = true;
}

void JumpBehaviour::DoJumpAnimation() {
    if (_animator) _animator->Play("Jump", 0.f);
}
