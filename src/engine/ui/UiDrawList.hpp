#pragma once
// What the UI draws in one frame, in window pixels and in draw order. The
// list keeps its storage from frame to frame, so a steady frame allocates
// nothing; texts are views into their elements' strings (valid until the
// element changes or goes).

#include <string_view>
#include <vector>

#include "engine/math/Vector.hpp"
#include "engine/render/sdl/TextRenderer.hpp"

namespace engine::ui {

struct UiDrawCommand {
    enum class Kind : uint8_t { Box, Sprite, Text };
    Kind kind = Kind::Box;
    Rect rect;  ///< window pixels, y down; for texts the line's box
    Color color;
    std::string_view sprite;
    std::string_view text;
    int pixelSize = 0;
    TextAlign align = TextAlign::Left;
    FontFace face = FontFace::Auto;
    /// For filled sprites: the part of the sprite's width shown (0..1).
    float fill = 1.f;
};

struct UiDrawList {
    std::vector<UiDrawCommand> commands;
    void Clear() { commands.clear(); }
};

}  // namespace engine::ui
