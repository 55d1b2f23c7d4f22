/*
 * Connects a UiSystem to an SDL front end. AttachTo installs the text measurer and cursor hook,
 * passes on the window size and wraps the front end's overlay and event callbacks, keeping the
 * earlier ones to chain to. On each overlay call DrawFrame refills a reused list and Draw issues
 * it in list order, while HandleSdlEvent translates mouse, touch and resize events. The destructor
 * puts the earlier callbacks back.
 */
#include "engine/ui/sdl/UiSdlRenderer.hpp"

#include <SDL.h>

#include <cmath>

#include "engine/render/ArtLibrary.hpp"
#include "engine/render/sdl/SdlFrontEnd.hpp"
#include "engine/render/sdl/SdlSpriteDrawer.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/ui/UiSystem.hpp"

namespace engine::ui {

UiSdlRenderer::UiSdlRenderer(SDL_Renderer* renderer, TextRenderer& text, SdlSpriteDrawer* sprites)
    : _renderer(renderer), _text(text), _sprites(sprites) {}

UiSdlRenderer::~UiSdlRenderer() {
    // _front is set in AttachTo; a renderer built directly has no callbacks to restore. An
    // attached front end must outlive this object, since the destructor writes to it.
    if (!_front) return;
    _front->onDrawOverlay = std::move(_previousOverlay);
    _front->onEvent = std::move(_previousEvent);
    UiSystem::Get().SetMeasurer(nullptr);
    UiSystem::Get().cursorHook = nullptr;
}

std::unique_ptr<UiSdlRenderer> UiSdlRenderer::AttachTo(SdlFrontEnd& front, UiSystem& ui) {
    auto r = std::make_unique<UiSdlRenderer>(front.renderer(), front.text(), &front.sprites());
    // The screens' pictures get textures of their own, painted at the size
    // they are drawn (the front end's follow the world camera's zoom).
    r->_ownSprites = std::make_unique<SdlSpriteDrawer>(front.renderer());
    r->_ownSprites->SetPaintAtDrawnSize(true);
    r->_sprites = r->_ownSprites.get();
    r->_front = &front;
    r->Install(ui);
    ui.SetScreenSize(front.Width(), front.Height());
    // Saved before the callbacks are replaced below; saved afterwards, each would hold the new
    // lambda and call itself without end.
    r->_previousOverlay = front.onDrawOverlay;
    r->_previousEvent = front.onEvent;
    // The lambdas keep this raw pointer. Returning the unique_ptr doesn't move the object, so it
    // stays valid until the destructor takes the lambdas out.
    UiSdlRenderer* self = r.get();
    UiSystem* system = &ui;
    front.onDrawOverlay = [self, system](SDL_Renderer* sdl) {
        // The UI is drawn first, so an earlier overlay lands on top of it. Events also chain, with
        // the earlier handler called before the UI.
        self->DrawFrame(*system);
        if (self->_previousOverlay) self->_previousOverlay(sdl);
    };
    front.onEvent = [self, system](const SDL_Event& e) {
        if (self->_previousEvent) self->_previousEvent(e);
        HandleSdlEvent(e, *system, self->_front->Width(), self->_front->Height());
    };
    return r;
}

void UiSdlRenderer::Install(UiSystem& ui) {
    // The measurer captures the text renderer and not this object, so the text renderer has to
    // live as long as the measurer is installed.
    TextRenderer* text = &_text;
    ui.SetMeasurer([text](std::string_view s, int px, FontFace face) { return text->Size(s, px, face); });
    ui.cursorHook = [](bool visible) { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); };
}

void UiSdlRenderer::DrawFrame(UiSystem& ui) {
    ui.BuildDrawList(_list);
    Draw(_list);
}

void UiSdlRenderer::Draw(const UiDrawList& list) {
    // Clamps before scaling, so 1.7 gives 255 and 0.5 rounds from 127.5 to 128. fmax drops a NaN
    // in favour of 0, which keeps lround's input in range.
    auto byte = [](float v) { return Uint8(std::lround(std::fmin(std::fmax(v, 0.f), 1.f) * 255.f)); };
    // Without blending, the alpha of the filled boxes would be ignored.
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    for (const UiDrawCommand& c : list.commands) {
        switch (c.kind) {
            case UiDrawCommand::Kind::Box: {
                SDL_SetRenderDrawColor(_renderer, byte(c.color.r), byte(c.color.g), byte(c.color.b), byte(c.color.a));
                SDL_FRect r{c.rect.x, c.rect.y, c.rect.width, c.rect.height};
                SDL_RenderFillRectF(_renderer, &r);
                break;
            }
            case UiDrawCommand::Kind::Sprite: {
                // With no sprite drawer the lookup is skipped and the box is drawn instead, so
                // _sprites is non-null wherever it is used below.
                const Sprite* s = _sprites ? Sprite::Find(c.sprite) : nullptr;
                if (!s) {
                    // No art of that name: the box in the image's colour.
                    SDL_SetRenderDrawColor(_renderer, byte(c.color.r), byte(c.color.g), byte(c.color.b),
                                           byte(c.color.a));
                    SDL_FRect r{c.rect.x, c.rect.y, c.rect.width, c.rect.height};
                    SDL_RenderFillRectF(_renderer, &r);
                    break;
                }
                Rect full = c.rect;
                // The command's rect is already narrowed to the filled part. A width of 50 at fill
                // 0.25 gives a full width of 200, and the clip leaves the left quarter visible
                // instead of squeezing the picture. A fill of 0 is kept out of the division.
                if (c.fill < 1.f && c.fill > 0.f) {
                    full.width = c.rect.width / c.fill;
                    SDL_Rect clip{int(c.rect.x), int(c.rect.y), int(std::ceil(c.rect.width)),
                                  int(std::ceil(c.rect.height))};
                    SDL_RenderSetClipRect(_renderer, &clip);
                    _sprites->DrawSprite(*s, full, c.color);
                    // The clip belongs to the renderer, so leaving it set would cut off the
                    // commands that follow.
                    SDL_RenderSetClipRect(_renderer, nullptr);
                } else {
                    _sprites->DrawSprite(*s, full, c.color);
                }
                break;
            }
            case UiDrawCommand::Kind::Text:
                _text.Draw(c.text, c.rect.x, c.rect.y, c.pixelSize, c.color, c.align, c.face);
                break;
        }
    }
}

// Returns true when the event was passed to a pointer call; a resize is applied but still returns
// false.
bool UiSdlRenderer::HandleSdlEvent(const SDL_Event& e, UiSystem& ui, int w, int h) {
    switch (e.type) {
        case SDL_MOUSEMOTION:
            // SDL can also report a touch as a mouse event with this id. The finger cases below
            // handle touches, so letting these through would deliver each one twice.
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            ui.PointerMove({float(e.motion.x), float(e.motion.y)});
            return true;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) return false;
            ui.PointerDown({float(e.button.x), float(e.button.y)});
            return true;
        case SDL_MOUSEBUTTONUP:
            if (e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) return false;
            ui.PointerUp({float(e.button.x), float(e.button.y)});
            return true;
        // SDL gives finger positions as fractions of the window, so 0.5 in a window 1280 wide
        // becomes pixel 640.
        case SDL_FINGERDOWN: ui.PointerDown({e.tfinger.x * w, e.tfinger.y * h}); return true;
        case SDL_FINGERMOTION: ui.PointerMove({e.tfinger.x * w, e.tfinger.y * h}); return true;
        case SDL_FINGERUP: ui.PointerUp({e.tfinger.x * w, e.tfinger.y * h}); return true;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) ui.SetScreenSize(e.window.data1, e.window.data2);
            return false;
        default: return false;
    }
}

}  // namespace engine::ui
