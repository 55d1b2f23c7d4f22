/*
 * Keeps the registered canvases sorted and walks their object trees both to draw and to hit-test,
 * so the two agree on what lies on top. BuildDrawList lets each graphic append its commands in
 * window pixels. HitGraphic takes the last match of the same walk, HitSelectable climbs from there
 * to a selectable, and the Pointer calls turn that into enter, exit, down, drag and up. Hovered
 * and pressed elements are kept between calls in handles.
 */
#include "engine/ui/UiSystem.hpp"

#include <algorithm>

#include "engine/object/GameObject.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine::ui {

namespace {

bool IsWide(uint32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFF60) || (cp >= 0x1100 && cp <= 0x11FF) || cp >= 0x20000;
}

Vec2 DefaultMeasure(std::string_view s, int px) {
    float w = 0.f;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte's top bits give the UTF-8 length: 110 means two bytes, 1110 three. E4 B8
        // AD has 0xE4 >> 4 == 14, so three bytes decode to 0x4E2D, which is wide; at 20 px it
        // measures 20 x 24. A sequence cut off by the end of the string stops early and still
        // counts as one character.
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
        uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
        for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        i += n;
        w += IsWide(cp) ? 1.f : 0.55f;
    }
    return {w * px, 1.2f * px};
}

template <class Fn>
void WalkObject(GameObject* go, Fn& fn) {
    // An inactive object ends the descent, so its whole subtree is neither drawn nor hit.
    if (!go->activeInHierarchy()) return;
    for (const auto& c : go->components())
        if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->IsDrawn() && !g->IsBeingDestroyed()) fn(*g);
    for (Transform* child : go->transform().children()) WalkObject(child->gameObject(), fn);
}

}  // namespace

UiSystem& UiSystem::Get() {
    static UiSystem s;
    return s;
}

void UiSystem::Reset() {
    _canvases.clear();
    _hits.clear();
    _measure = nullptr;
    // Bumped rather than zeroed, so a text that remembers an earlier version still notices the
    // change.
    ++_measurerVersion;
    _hovered = nullptr;
    _pressed = nullptr;
    _primaryHeld = false;
    _cursorVisible = true;
    _screen = {1280.f, 720.f};
}

void UiSystem::SetScreenSize(int width, int height) {
    _screen = {float(width), float(height)};
    for (Canvas* c : _canvases) c->SetScreenSize(width, height);
}

void UiSystem::SetMeasurer(MeasureFn fn) {
    _measure = std::move(fn);
    ++_measurerVersion;
}

Vec2 UiSystem::Measure(std::string_view text, int pixelSize, FontFace face) const {
    return _measure ? _measure(text, pixelSize, face) : DefaultMeasure(text, pixelSize);
}

void UiSystem::AddCanvas(Canvas* c) {
    if (std::find(_canvases.begin(), _canvases.end(), c) == _canvases.end()) _canvases.push_back(c);
    // Runs even for a canvas already in the list, so one added after the last resize gets the
    // current size.
    c->SetScreenSize(int(_screen.x), int(_screen.y));
}

void UiSystem::RemoveCanvas(Canvas* c) {
    _canvases.erase(std::remove(_canvases.begin(), _canvases.end(), c), _canvases.end());
}

void UiSystem::SortCanvases() {
    // Insertion sort: stable, allocation-free, and the list is nearly always sorted already.
    for (size_t i = 1; i < _canvases.size(); ++i)
        for (size_t j = i; j > 0; --j) {
            Canvas* a = _canvases[j - 1];
            Canvas* b = _canvases[j];
            bool after = a->sortingOrder > b->sortingOrder ||
                         (a->sortingOrder == b->sortingOrder && a->enableOrder() > b->enableOrder());
            // Everything before j is already in order, so the first pair that needs no swap ends
            // the pass.
            if (!after) break;
            std::swap(_canvases[j - 1], _canvases[j]);
        }
}

template <class Fn>
void UiSystem::Walk(Fn&& fn) {
    SortCanvases();
    // The callback must not add or remove canvases: this loop iterates the live list.
    for (Canvas* c : _canvases) WalkObject(c->gameObject(), fn);
}

void UiSystem::BuildDrawList(UiDrawList& list) {
    list.Clear();
    Walk([&](Graphic& g) {
        RectTransform* rt = g.rectTransform();
        Canvas* canvas = CanvasOf(g);
        if (!rt || !canvas) return;
        Rect r = rt->CanvasRect();
        // One factor serves the graphic, taken from the vertical scale: a scaleFactor of 1.5 and
        // an accumulated scale of 2, the element's own included, give 3.
        float pixelScale = canvas->scaleFactor() * rt->ChildMapping().scale.y;
        g.AppendDraw(list, canvas->CanvasToScreen(r), pixelScale);
    });
}

Canvas* UiSystem::CanvasOf(const Component& g) const {
    for (const Transform* t = &g.transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject()->GetComponent<Canvas>()) return c;
    return nullptr;
}

Graphic* UiSystem::HitGraphic(Vec2 pixel) {
    // A member rather than a local, so its storage is reused between hit tests.
    _hits.clear();
    Walk([&](Graphic& g) {
        if (!g.raycastTarget) return;
        RectTransform* rt = g.rectTransform();
        Canvas* canvas = CanvasOf(g);
        if (rt && canvas && rt->CanvasRect().Contains(canvas->ScreenToCanvas(pixel))) _hits.push_back(&g);
    });
    return _hits.empty() ? nullptr : _hits.back();
}

Selectable* UiSystem::HitSelectable(Vec2 pixel) {
    Graphic* g = HitGraphic(pixel);
    if (!g) return nullptr;
    for (const Transform* t = &g->transform(); t; t = t->parent()) {
        // A disabled selectable is passed over and the climb goes on. One that is enabled but not
        // interactable is still returned, so it takes the pointer instead of a parent.
        if (Selectable* s = t->gameObject()->GetComponent<Selectable>(); s && s->isActiveAndEnabled()) return s;
        // Checked after the selectable, so one on the canvas object itself can still receive the
        // hit.
        if (t->gameObject()->GetComponent<Canvas>()) break;
    }
    return nullptr;
}

PointerEvent UiSystem::MakeEvent(Vec2 pixel, Canvas* canvas) const {
    PointerEvent e;
    e.primaryHeld = _primaryHeld;
    e.position = canvas ? canvas->ScreenToCanvas(pixel) : pixel;
    return e;
}

void UiSystem::PointerMove(Vec2 pixel) {
    Selectable* over = HitSelectable(pixel);
    Selectable* was = _hovered.Get();
    auto eventFor = [&](Selectable* s) { return MakeEvent(pixel, CanvasOf(*s)); };
    if (over != was) {
        if (was) was->PointerExit(eventFor(was));
        _hovered = over;
        if (over) over->PointerEnter(eventFor(over));
    }
    // Drag follows the pressed element, not the hovered one, so a slider keeps tracking after the
    // pointer leaves its box.
    if (Selectable* p = _pressed.Get(); p && _primaryHeld) p->PointerDrag(eventFor(p));
}

void UiSystem::PointerDown(Vec2 pixel) {
    // Moving first gives enter before down even when no motion came before, as with a touch. The
    // held flag is still false here on a fresh press, so no drag is sent.
    PointerMove(pixel);
    _primaryHeld = true;
    // Hit again, because enter and exit listeners may have changed what lies under the pointer.
    Selectable* s = HitSelectable(pixel);
    _pressed = s;
    if (s) s->PointerDown(MakeEvent(pixel, CanvasOf(*s)));
}

void UiSystem::PointerUp(Vec2 pixel) {
    _primaryHeld = false;
    Selectable* p = _pressed.Get();
    // Forgotten before the call, so a listener that feeds pointer input back in finds no press
    // pending.
    _pressed = nullptr;
    if (p) p->PointerUp(MakeEvent(pixel, CanvasOf(*p)), HitSelectable(pixel) == p);
    // The click may have opened or hidden elements, so the hover is worked out again at the same
    // pixel.
    PointerMove(pixel);
}

void UiSystem::SetCursorVisible(bool visible) {
    _cursorVisible = visible;
    if (cursorHook) cursorHook(visible);
}

}  // namespace engine::ui
