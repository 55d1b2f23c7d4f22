#pragma once
// A teleporter to another level: an operation that content binds (a button,
// an animation event); nothing in the game's code calls it.

#include <cstdint>
#include <string>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"

class DestinationTeleporter : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<DestinationTeleporter> Log{};

    /// The number of the level to load (the number in its name).
    int32_t destinationLevel = 0;
    int32_t destinationSpawner = 1;
    /// The destination's music theme.
    std::string introClip, loopClip;

    /// Aimed at the current level: logs "Cannot teleport to current level."
    /// and does nothing. Otherwise ends any dash, prepares the player for the
    /// transition, fades the music over to the theme and loads the level,
    /// setting LevelManager::InLevelTransition once the load has started, as
    /// a portal does. Answers whether the load started.
    virtual bool TeleportToLevel();

    static void Register();
};
