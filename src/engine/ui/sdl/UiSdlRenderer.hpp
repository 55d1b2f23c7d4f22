#pragma once
// Draws the UI's draw list with SDL: boxes as filled rectangles, sprites
// through the sprite drawer (clipped for filled images), texts through the
// text renderer and its cache (a text drawn before costs one texture copy
// and no allocation). Also feeds the mouse and touch events to the UI
// system, installs the text renderer as its measurer and the system cursor
// as its cursor.

#include "engine/ui/UiDrawList.hpp"

union SDL_Event;
struct SDL_Renderer;

namespace engine {
class TextRenderer;
class SdlSpriteDrawer;
}  // namespace engine

namespace engine::ui {

class UiSystem;

class UiSdlRenderer {
public:
    UiSdlRenderer(SDL_Renderer* renderer, TextRenderer& text, SdlSpriteDrawer* sprites = nullptr);

    /// Measurer and cursor of `ui` from this renderer's text and SDL.
    void Install(UiSystem& ui);
    /// Builds the frame's list from `ui` and draws it (the overlay hook).
    void DrawFrame(UiSystem& ui);
    void Draw(const UiDrawList& list);
    /// Mouse motion and buttons, touches (as the primary pointer), and
    /// window size changes. Answers true when the event was the pointer's.
    static bool HandleSdlEvent(const SDL_Event& e, UiSystem& ui, int windowWidth, int windowHeight);

    const UiDrawList& lastList() const { return _list; }

private:
    SDL_Renderer* _renderer;
    TextRenderer& _text;
    SdlSpriteDrawer* _sprites;
    UiDrawList _list;
};

}  // namespace engine::ui
