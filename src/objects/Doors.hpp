#pragma once
// Doors and the switches that open them: plain doors the player bumps open,
// locked doors with their switch, sequential doors whose switches must be
// hit in order, and timed doors that close again. These bases keep the state
// the world-state registry reads and restores (a door's open flag, a
// switch's lock); the doors' movement, timing and sound fill them in.

#include <cstdint>
#include <vector>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/GameObject.hpp"

/// A plain door ("DoorUnlocked"): opens when the player bumps into it.
class DoorBehaviour : public engine::Component {
public:
    int32_t doorId = 0;
    bool _isOpen = false;
    bool IsClosed() const { return !_isOpen; }
    virtual void Open(bool playAudio);
    virtual void ForceClose();
};

class DoorLockedBaseBehaviour : public DoorBehaviour {
public:
    bool isLocked = true;
    virtual void Unlock();
    virtual void ResetDoor();
    virtual void ForceOpen();
};

class DoorLockedBehaviour : public DoorLockedBaseBehaviour {};

class DoorSeqBehaviour : public DoorLockedBaseBehaviour {
public:
    /// The order number of the switch expected next (1 at the first frame).
    int32_t lastDoorSwitch = 1;
    bool isBeaten = false;
    virtual void ResetSwitchOrder();
};

class DoorTimedBehaviour : public DoorLockedBaseBehaviour {
public:
    /// The door's position at the last physics step and its movement since
    /// then (units); the character motion controller carries the character
    /// along a moving timed door with it.
    engine::Vec3 lastFramePos;
    engine::Vec3 deltaMove;
    virtual void _Open(bool noWaitToClose, bool playSound);
};

/// Marks a switch that is not drawn (and makes no sound).
class HideSprite : public engine::Component {};

class DoorSwitch : public engine::Component {
public:
    int32_t doorId = 0;
    std::vector<engine::Handle<DoorLockedBaseBehaviour>> doorsToOpen;
    bool locked = true;
    /// Hidden switches (with a HideSprite) make no sound.
    bool IsVisible() const { return GetComponent<HideSprite>() == nullptr; }
    virtual void UnlockDoor(bool playSound);
    virtual void Reset();
    virtual void ForceOpen();
};

class DoorLockedSwitch : public DoorSwitch {};

class DoorSeqSwitch : public DoorSwitch {
public:
    int32_t seqOrder = 1;
    int32_t switchAmount = 1;
    virtual void WrongSwitch();
};

class DoorTimedSwitch : public DoorSwitch {
public:
    virtual void Lock();
};
