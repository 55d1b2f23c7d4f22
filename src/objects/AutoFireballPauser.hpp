#pragma once
// An area (tag "AutoFireballPauser") whose entry releases the chasing
// fireballs within 8 units (`unpauseAll`) or orders their final halt.

#include "engine/object/Component.hpp"

class AutoFireballPauser : public engine::Component {
public:
    bool unpauseAll = false;
    static void Register();
};
