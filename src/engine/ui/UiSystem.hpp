#pragma once
// The UI of a run: the enabled canvases, the window size they lay out in,
// the text measurer, the pointer, and the draw list of a frame.
//
// Draw order: canvases by sortingOrder, then by the order they were
// enabled; inside a canvas, depth first, an object before its children and
// children in their order; on one object, its graphics in component order.
// Pointer hits go the other way: the last drawn graphic under the pointer
// that takes hits decides. Its nearest selectable (on it or a parent, up to
// the canvas) receives the events; with none, the hit is blocked (a panel
// over a button keeps the button from being pressed).
//
// The desktop front end calls SetScreenSize when the window changes, feeds
// the mouse and touch events to the Pointer* calls (window pixels), and
// draws BuildDrawList's result after the game (UiSdlRenderer). Without a
// measurer (headless runs) texts are measured as 0.55 em per character,
// 1 em for CJK, 1.2 em a line.

#include <functional>
#include <string_view>
#include <vector>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/render/sdl/TextRenderer.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiDrawList.hpp"

namespace engine::ui {

class Canvas;
class Graphic;
class Selectable;

class UiSystem {
public:
    using MeasureFn = std::function<Vec2(std::string_view text, int pixelSize, FontFace face)>;

    static UiSystem& Get();

    void SetScreenSize(int width, int height);
    Vec2 screenSize() const { return _screen; }

    void SetMeasurer(MeasureFn fn);
    Vec2 Measure(std::string_view text, int pixelSize, FontFace face) const;
    /// Changes whenever the measurer changes (texts lay out again).
    int measurerVersion() const { return _measurerVersion; }

    /// Fills `list` with this frame's commands, in draw order.
    void BuildDrawList(UiDrawList& list);
    /// The last drawn graphic under a window pixel that takes hits, or none.
    Graphic* HitGraphic(Vec2 pixel);
    /// The selectable that would receive a pointer event there, or none
    /// (nothing hit, or blocked).
    Selectable* HitSelectable(Vec2 pixel);

    void PointerMove(Vec2 pixel);
    void PointerDown(Vec2 pixel);
    void PointerUp(Vec2 pixel);
    bool primaryHeld() const { return _primaryHeld; }

    void SetCursorVisible(bool visible);
    bool cursorVisible() const { return _cursorVisible; }
    /// Shows or hides the system cursor (installed by the front end).
    std::function<void(bool)> cursorHook;

    void AddCanvas(Canvas* c);
    void RemoveCanvas(Canvas* c);
    const std::vector<Canvas*>& canvases() const { return _canvases; }

    /// Back to no canvases, no pointer and the default measurer (tests).
    void Reset();

private:
    void SortCanvases();
    template <class Fn>
    void Walk(Fn&& fn);
    Canvas* CanvasOf(const Component& c) const;
    PointerEvent MakeEvent(Vec2 pixel, Canvas* canvas) const;

    std::vector<Canvas*> _canvases;
    std::vector<Graphic*> _hits;
    Vec2 _screen{1280.f, 720.f};
    MeasureFn _measure;
    int _measurerVersion = 0;
    Handle<Selectable> _hovered;
    Handle<Selectable> _pressed;
    bool _primaryHeld = false;
    bool _cursorVisible = true;
};

}  // namespace engine::ui
