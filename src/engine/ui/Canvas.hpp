#pragma once
// A UI canvas: the root of one screen's elements, covering the whole window
// (the letterbox bars included), drawn above the game in `sortingOrder`
// (then in the order the canvases were enabled).
//
// Layout is in canvas units, independent of the window's resolution: the
// scale factor is that of the fixed 16:9 game view, min(width / 1280,
// height / 720), and the canvas is the window divided by it. So an element
// anchored at the centre stays inside the game view at any window shape,
// and one anchored to an edge follows that edge of the window. `onResize`
// is raised (with the new canvas size) when the window size changes.

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Event.hpp"

namespace engine::ui {

class Canvas : public Component {
public:
    static constexpr Vec2 kReferenceResolution{1280.f, 720.f};

    int sortingOrder = 0;
    Event<Vec2> onResize;

    float scaleFactor() const { return _scale; }
    Vec2 size() const { return _size; }
    /// Sets the window size in pixels (the UI system calls this for every
    /// canvas when the window changes, and when a canvas is enabled).
    void SetScreenSize(int width, int height);
    /// Window pixel (x right, y down) to canvas units (y up) and back.
    Vec2 ScreenToCanvas(Vec2 pixel) const;
    Rect CanvasToScreen(Rect r) const;

    void OnEnable() override;
    void OnDisable() override;
    uint64_t enableOrder() const { return _enableOrder; }

private:
    float _scale = 1.f;
    Vec2 _size = kReferenceResolution;
    Vec2 _screen = kReferenceResolution;
    uint64_t _enableOrder = 0;
};

}  // namespace engine::ui
