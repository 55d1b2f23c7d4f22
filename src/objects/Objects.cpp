// The object bases' own state changes.

#include "engine/scene/Reflect.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Zombies.hpp"

// The argument is ignored here; the base only records the state.
void DoorBehaviour::Open(bool) { _isOpen = true; }
void DoorBehaviour::ForceClose() { _isOpen = false; }

// Unlocking leaves the door shut: opening is a separate step, whereas ForceOpen does both.
void DoorLockedBaseBehaviour::Unlock() { isLocked = false; }
// Locks and shuts together, so a reset door needs unlocking again before normal use.
void DoorLockedBaseBehaviour::ResetDoor() {
    isLocked = true;
    _isOpen = false;
}
void DoorLockedBaseBehaviour::ForceOpen() {
    isLocked = false;
    _isOpen = true;
}

// The sequence restarts at 1, not 0.
void DoorSeqBehaviour::ResetSwitchOrder() { lastDoorSwitch = 1; }

void DoorTimedBehaviour::_Open(bool, bool) { _isOpen = true; }

void DoorSwitch::UnlockDoor(bool) { locked = false; }
void DoorSwitch::Reset() { locked = true; }
void DoorSwitch::ForceOpen() { locked = false; }
// The base has no reaction to a wrong switch.
void DoorSeqSwitch::WrongSwitch() {}
void DoorTimedSwitch::Lock() { locked = true; }

void ZombieBehaviour::AwakeZombie() { _awake = true; }
void ZombieBehaviour::DisableZombie() { _awake = false; }
// Same effect as DisableZombie; neither touches `_dead`.
void ZombieBehaviour::Stop() { _awake = false; }
void ZombieBehaviour::ResetPosition() { transform().SetPosition(initialPosition); }
// Clears the state but does not move the zombie; putting it back at its start takes ResetPosition
// as well.
void ZombieBehaviour::Reset() {
    _dead = false;
    _awake = false;
}
// Death also ends the awake state. The vector is unused here.
void ZombieBehaviour::ZombieDies(engine::Vec3) {
    _dead = true;
    _awake = false;
}

void TorchBehaviour::LightUp() { isLit = true; }
void TorchBehaviour::LoadLightUp() { isLit = true; }
void PupBaseBehaviour::PickedUp(bool) { pickedUp = true; }
void NotesBehaviour::loadRead() { read = true; }
void CollectibleScript::Collect() { collected = true; }
void CollectibleScript::loadRead() { collected = true; }
