// The object bases' own state changes and the persistent-id component's
// content registration.

#include "engine/scene/Reflect.hpp"
#include "objects/C2Object.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Movers.hpp"
#include "objects/Zombies.hpp"

void C2Object::Register() {
    engine::ComponentRegistry::Get().Extend<C2Object>("C2Object").Custom(
        "Uid", "int", [](C2Object& c, const engine::Value& v, engine::LoadContext&, std::string& err) {
            if (!v.IsNumber() || v.AsNumber() != static_cast<double>(static_cast<int32_t>(v.AsNumber()))) {
                err = std::string("expected a 32-bit whole number, got ") + v.TypeName();
                return false;
            }
            c.SetUid(static_cast<int32_t>(v.AsNumber()));
            return true;
        });
}

int32_t UidOf(const engine::GameObject& go) {
    const C2Object* c = go.GetComponent<C2Object>();
    return c ? c->Uid() : 0;
}

int32_t UidOf(const engine::Component& c) { return c.gameObject() ? UidOf(*c.gameObject()) : 0; }

void DoorBehaviour::Open(bool) { _isOpen = true; }
void DoorBehaviour::ForceClose() { _isOpen = false; }

void DoorLockedBaseBehaviour::Unlock() { isLocked = false; }
void DoorLockedBaseBehaviour::ResetDoor() {
    isLocked = true;
    _isOpen = false;
}
void DoorLockedBaseBehaviour::ForceOpen() {
    isLocked = false;
    _isOpen = true;
}

void DoorSeqBehaviour::ResetSwitchOrder() { lastDoorSwitch = 1; }

void DoorTimedBehaviour::_Open(bool, bool) { _isOpen = true; }

void DoorSwitch::UnlockDoor(bool) { locked = false; }
void DoorSwitch::Reset() { locked = true; }
void DoorSwitch::ForceOpen() { locked = false; }
void DoorSeqSwitch::WrongSwitch() {}
void DoorTimedSwitch::Lock() { locked = true; }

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

void AutoFireballBehaviour::Stop() { canChasePlayer = false; }
void AutoFireballBehaviour::Reset() { canChasePlayer = false; }

void TorchBehaviour::LightUp() { isLit = true; }
void TorchBehaviour::LoadLightUp() { isLit = true; }
void PupBaseBehaviour::PickedUp(bool) { pickedUp = true; }
void NotesBehaviour::loadRead() { read = true; }
void CollectibleScript::Collect() { collected = true; }
void CollectibleScript::loadRead() { collected = true; }
void SineBehaviour::GotoStartingPos() { _time = 0.f; }
void JumpBehaviour::Activate() { active = true; }
