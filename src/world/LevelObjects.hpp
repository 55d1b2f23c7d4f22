#pragma once
// The level's persistent objects as the world-state registry sees them: the
// element types of LevelEntities and the few components the registry finds in
// the loaded scenes. Each type carries the fields the registry reads and the
// operations it calls, as virtual functions; the world-object components
// (doors, zombies, fireballs, collectibles, sine movers ...) derive from these
// and give the operations their behaviour. The bodies here only keep the
// state the registry reads (a door's open flag, a switch's lock), so a level
// whose objects are not built out yet still loads, saves and restores.

#include <cstdint>
#include <string>
#include <vector>

#include "core/frame/LevelEntities.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/GameObject.hpp"
#include "player/PlayerContactTargets.hpp"
#include "player/PlayerTypes.hpp"

/// The persistent id of a level object (DVDs, torches, autosave points,
/// breakable blocks, chasing fireballs): authored, unique within its level.
class C2Object : public engine::Component, public IPersistentObject {
public:
    int32_t Uid() const override { return _uid; }
    /// Keeps the first value it is given and ignores later ones.
    void SetUid(int32_t uid) {
        if (_uidSet) return;
        _uid = uid;
        _uidSet = true;
    }
    const char* TypeName() const override { return "C2Object"; }
    static void Register();

private:
    int32_t _uid = 0;
    bool _uidSet = false;
};

/// The uid of the C2Object on a component's object; 0 when it has none.
int32_t UidOf(const engine::Component& c);
int32_t UidOf(const engine::GameObject& go);

class DoorBehaviour : public engine::Component {
public:
    int32_t doorId = 0;
    bool _isOpen = false;
    virtual void Open(bool playAudio);
    virtual void ForceClose();
    const char* TypeName() const override { return "DoorBehaviour"; }
};

class DoorLockedBaseBehaviour : public DoorBehaviour {
public:
    bool isLocked = true;
    virtual void Unlock();
    virtual void ResetDoor();
    virtual void ForceOpen();
    const char* TypeName() const override { return "DoorLockedBaseBehaviour"; }
};

class DoorLockedBehaviour : public DoorLockedBaseBehaviour {
public:
    const char* TypeName() const override { return "DoorLockedBehaviour"; }
};

class DoorSeqBehaviour : public DoorLockedBaseBehaviour {
public:
    /// The order number of the switch expected next (1 at the first frame).
    int32_t lastDoorSwitch = 1;
    bool isBeaten = false;
    virtual void ResetSwitchOrder();
    const char* TypeName() const override { return "DoorSeqBehaviour"; }
};

class DoorTimedBehaviour : public DoorLockedBaseBehaviour {
public:
    virtual void _Open(bool noWaitToClose, bool playSound);
    const char* TypeName() const override { return "DoorTimedBehaviour"; }
};

class HideSprite : public engine::Component {
public:
    const char* TypeName() const override { return "HideSprite"; }
};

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
    const char* TypeName() const override { return "DoorSwitch"; }
};

class DoorLockedSwitch : public DoorSwitch {
public:
    const char* TypeName() const override { return "DoorLockedSwitch"; }
};

class DoorSeqSwitch : public DoorSwitch {
public:
    int32_t seqOrder = 1;
    int32_t switchAmount = 1;
    virtual void WrongSwitch();
    const char* TypeName() const override { return "DoorSeqSwitch"; }
};

class DoorTimedSwitch : public DoorSwitch {
public:
    virtual void Lock();
    const char* TypeName() const override { return "DoorTimedSwitch"; }
};

class ZombieBehaviour : public engine::Component {
public:
    int32_t enemyId = 0;
    /// Awake or to be woken (cleared for uncommitted dead zombies of a restore).
    bool isActive = true;
    bool isBeaten = false;
    bool modifiedInitialPos = false;
    engine::Vec3 initialPosition;
    virtual bool IsDead() const { return _dead; }
    virtual void AwakeZombie();
    virtual void DisableZombie();
    virtual void Stop();
    virtual void ResetPosition();
    virtual void Reset();
    const char* TypeName() const override { return "ZombieBehaviour"; }

protected:
    bool _dead = false;
    bool _awake = false;
};

class AutoFireballBehaviour : public engine::Component {
public:
    bool canChasePlayer = false;
    virtual void Stop();
    virtual void Reset();
    const char* TypeName() const override { return "AutoFireballBehaviour"; }
};

class TorchBehaviour : public engine::Component {
public:
    bool isLit = false;
    virtual void LoadLightUp();
    const char* TypeName() const override { return "TorchBehaviour"; }
};

class PupBaseBehaviour : public engine::Component {
public:
    PUP_TYPE type = PUP_TYPE::BalletSuit;
    bool pickedUp = false;
    virtual void PickedUp(bool playSound);
    const char* TypeName() const override { return "PupBaseBehaviour"; }
};

class NotesBehaviour : public engine::Component {
public:
    int32_t index = 0;
    bool read = false;
    virtual void loadRead();
    const char* TypeName() const override { return "NotesBehaviour"; }
};

class NotesGoldenBehaviour : public NotesBehaviour {
public:
    uint16_t dvdprereq = 0;
    const char* TypeName() const override { return "NotesGoldenBehaviour"; }
};

class CollectibleScript : public engine::Component {
public:
    bool collected = false;
    virtual void loadRead();
    const char* TypeName() const override { return "CollectibleScript"; }
};

/// The id of a fire-tile group (and of the activator that starts it).
class FireballTileId : public engine::Component {
public:
    int32_t id = 0;
    const char* TypeName() const override { return "FireballTileId"; }
};

/// A mover whose position is a function of time; saved as its time.
class SineBehaviour : public engine::Component {
public:
    virtual float GetTime() const { return _time; }
    virtual void SetTime(float t) { _time = t; }
    virtual void GotoStartingPos();
    const char* TypeName() const override { return "SineBehaviour"; }

protected:
    float _time = 0.f;
};

/// A back-and-forth tween used by a few fire tiles instead of a sine mover.
class SineTween : public engine::Component {
public:
    virtual void GotoStartingPos() {}
    virtual void DoTween() {}
    const char* TypeName() const override { return "SineTween"; }
};

class AutoSaveTriggerScript : public engine::Component {
public:
    bool used = false;
    bool isDisposble = false;
    const char* TypeName() const override { return "AutoSaveTriggerScript"; }
};

class JumpBehaviour : public engine::Component {
public:
    int32_t jumpId = 0;
    bool activated = false;
    virtual void Activate();
    const char* TypeName() const override { return "JumpBehaviour"; }
};
