#pragma once
// What the player collects and lights: DVDs, notes and golden notes,
// torches and power-up pickups. Each keeps the state the world-state
// registry saves and offers the restore that shows it in its final look
// without sound (loadRead, LoadLightUp, PickedUp(false)).

#include <cstdint>

#include "engine/object/Component.hpp"
#include "player/PlayerTypes.hpp"

class TorchBehaviour : public engine::Component {
public:
    bool isLit = false;
    /// The player's hitbox touched the torch.
    virtual void LightUp();
    virtual void LoadLightUp();
};

class PupBaseBehaviour : public engine::Component {
public:
    PUP_TYPE type = PUP_TYPE::BalletSuit;
    bool pickedUp = false;
    virtual void PickedUp(bool playSound);
};

class NotesBehaviour : public engine::Component {
public:
    int32_t index = 0;
    bool read = false;
    virtual void loadRead();
};

class NotesGoldenBehaviour : public NotesBehaviour {
public:
    uint16_t dvdprereq = 0;
};

/// A DVD.
class CollectibleScript : public engine::Component {
public:
    bool collected = false;
    /// Taken by the player.
    virtual void Collect();
    virtual void loadRead();
};
