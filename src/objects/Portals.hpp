#pragma once
// Ways out of a level and the points that save on the way: portals to the
// next level, the gloom warps of the endings, and autosave triggers.

#include <cstdint>
#include <string>

#include "engine/object/Component.hpp"

class PortalScript : public engine::Component {
public:
    /// The intro clip of the theme the next level starts with (its loop
    /// follows the naming rule); empty: silence.
    std::string nextTrack;
    int32_t destinationSpawner = 1;
    /// Loads the destination level.
    virtual void GotoDestLevel() {}
};

/// A warp: "earth" ends the main game, "endimpossible" the bonus mode, any
/// other type sends the player back to the entrance.
class GloomwarpScript : public engine::Component {
public:
    std::string type;
};

class AutoSaveTriggerScript : public engine::Component {
public:
    bool used = false;
    bool isDisposble = false;
};
