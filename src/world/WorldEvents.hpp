#pragma once
// The player's static respawn event as the world-state registry listens to
// it: raised after every death, once the character has been put back at the
// respawn point (after the zombie reset). The player controller raises it.

#include "engine/object/Event.hpp"

struct WorldEvents {
    static inline engine::Event<> OnPlayerRespawn;
};
