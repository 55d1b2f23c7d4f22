#pragma once
// Static game events raised by higher folders and listened to by the game
// frame: the player's death (PlayerController.OnPlayerDies) and a DVD being
// collected (CollectibleScript.OnCollected, raised after the counter rose).

#include "engine/object/Event.hpp"

struct GameEvents {
    static inline engine::Event<> OnPlayerDies;
    static inline engine::Event<> OnCollected;
};
