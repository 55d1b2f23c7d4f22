#pragma once
// A portal: the trigger (tag "Portal") that loads another level at a chosen
// spawner. The player's contact dispatch resets the character's dash and run,
// fades the music over to `nextTrack`, calls GotoDestLevel and records the
// spawner in the respawn record.

#include <cstdint>
#include <string>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"

class PortalScript : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<PortalScript> Log{};

    /// The number of the level to load: the number in its name (4 for
    /// "Level4"), not a position in any list.
    int32_t destinationLevel = 0;
    int32_t destinationSpawner = 1;
    /// The intro clip of the theme the next level starts with (its loop
    /// follows the naming rule); empty: silence.
    std::string nextTrack;

    /// Loads the destination level. A destination that is no level is
    /// logged and nothing else happens: the player stays where it is and
    /// the game stays playable. LevelManager::InLevelTransition is set only
    /// once the load has started (the loader clears it at the end).
    /// Answers whether the load started.
    virtual bool GotoDestLevel();
    /// The destination is a level of the game; logs the shut portal when not.
    virtual bool DestinationExists() const;

    static void Register();
};
