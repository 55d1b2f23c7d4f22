#pragma once
// A warp (tag "Gloomwarp"): "earth" ends the main game, "endimpossible" the
// bonus mode, any other type (an empty one included) sends the player back to
// the entrance level. The player's contact dispatch runs the transition; the
// warp itself keeps only its type.

#include <string>

#include "engine/object/Component.hpp"

class GloomwarpScript : public engine::Component {
public:
    /// Authored as "warpType" (a content definition's "type" names its component).
    std::string type;
    static void Register();
};
