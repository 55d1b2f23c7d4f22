// Zombies.

#include "objects/Zombies.hpp"

#include "engine/object/Transform.hpp"

void ZombieBehaviour::AwakeZombie() { _awake = true; }
void ZombieBehaviour::DisableZombie() { _awake = false; }
void ZombieBehaviour::Stop() { _awake = false; }
void ZombieBehaviour::ResetPosition() { transform().SetPosition(initialPosition); }
void ZombieBehaviour::Reset() {
    _dead = false;
    _awake = false;
}
void ZombieBehaviour::ZombieDies(engine::Vec3) {
    _dead = true;
    _awake = false;
}
