#pragma once
// Draws the UI's draw list with SDL: boxes as filled rectangles, sprites
// through the sprite drawer (clipped for filled images), texts through the
// text renderer and its cache (a text drawn before costs one texture copy
// and no allocation). Also feeds the mouse and touch events to the UI
// system, installs the text renderer as its measurer and the system cursor
// as its cursor.

#include <functional>
#include <memory>

#include "engine/ui/UiDrawList.hpp"

union SDL_Event;
struct SDL_Renderer;

namespace engine {
class TextRenderer;
class SdlSpriteDrawer;
class SdlFrontEnd;
}  // namespace engine

namespace engine::ui {

class UiSystem;

class UiSdlRenderer {
public:
    UiSdlRenderer(SDL_Renderer* renderer, TextRenderer& text, SdlSpriteDrawer* sprites = nullptr);
    ~UiSdlRenderer();
    UiSdlRenderer(const UiSdlRenderer&) = delete;
    UiSdlRenderer& operator=(const UiSdlRenderer&) = delete;

    /// The UI of an open window: measured with its text renderer, its
    /// sprites drawn on its renderer by a drawer of the UI's own (each
    /// painted at the size it is drawn, whatever the world camera's zoom), drawn after the game and before
    /// the overlay that was set (the shell's notices stay on top), and fed
    /// the window's events after the handler that was set. The window's
    /// previous callbacks come back when the renderer goes.
    static std::unique_ptr<UiSdlRenderer> AttachTo(SdlFrontEnd& front, UiSystem& ui);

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
    SdlFrontEnd* _front = nullptr;
    TextRenderer& _text;
    SdlSpriteDrawer* _sprites;
    std::unique_ptr<SdlSpriteDrawer> _ownSprites;  ///< AttachTo's drawer
    UiDrawList _list;
    std::function<void(SDL_Renderer*)> _previousOverlay;
    std::function<void(const SDL_Event&)> _previousEvent;
};

}  // namespace engine::ui
