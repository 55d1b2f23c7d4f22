// Doors and their switches.

#include "objects/Doors.hpp"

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
