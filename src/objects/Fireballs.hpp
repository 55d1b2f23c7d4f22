#pragma once
// Chasing fireballs, fire-tile groups and the areas that pause fireballs.

#include <cstdint>

#include "engine/object/Component.hpp"

class AutoFireballBehaviour : public engine::Component {
public:
    bool canChasePlayer = false;
    virtual void Stop();
    virtual void Reset();
};

/// The id of a fire-tile group (and of the activator that starts it).
class FireballTileId : public engine::Component {
public:
    int32_t id = 0;
};

/// An area that pauses (or, with `unpauseAll`, wakes) the chasing fireballs.
class AutoFireballPauser : public engine::Component {
public:
    bool unpauseAll = false;
};
