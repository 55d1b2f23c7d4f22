/*
 * Resolves anchored boxes into canvas units by walking up the parent chain on each call; no result
 * is cached. Layout recurses to the root and hands back the element's unscaled box with the
 * mapping built from its ancestors' scales. CanvasRect then applies the element's own scale and
 * that mapping, while ChildMapping folds the own scale into the mapping for the level below.
 * WorldY reads the pivot's height from CanvasRect, and SetWorldY turns a height difference back
 * into a local offset.
 */
#include "engine/ui/RectTransform.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/ui/Canvas.hpp"

namespace engine::ui {

// With the default anchors, pivot and size in a parent box {0, 0, 200, 100}, both anchors fall on
// (100, 50), the size stays 100 x 100 and the result is {50, 0, 100, 100}.
Rect RectTransform::LocalRect(Rect p) const {
    float ax0 = p.x + p.width * anchorMin.x, ax1 = p.x + p.width * anchorMax.x;
    float ay0 = p.y + p.height * anchorMin.y, ay1 = p.y + p.height * anchorMax.y;
    float w = (ax1 - ax0) + sizeDelta.x, h = (ay1 - ay0) + sizeDelta.y;
    float px = ax0 + (ax1 - ax0) * pivot.x + anchoredPosition.x;
    float py = ay0 + (ay1 - ay0) * pivot.y + anchoredPosition.y;
    return {px - w * pivot.x, py - h * pivot.y, w, h};
}

RectTransform* RectTransform::Parent() const {
    Transform* p = transform().parent();
    return p ? p->gameObject()->GetComponent<RectTransform>() : nullptr;
}

void RectTransform::Layout(Rect& rect, RectMapping& mapping) const {
    RectTransform* parent = Parent();
    Canvas* canvas = gameObject()->GetComponent<Canvas>();
    if (!parent || canvas) {
        // A canvas root covers the canvas; anything else without a parent
        // box lays out inside an empty box at the origin.
        Vec2 size = canvas ? canvas->size() : Vec2{};
        rect = canvas ? Rect{0.f, 0.f, size.x, size.y} : LocalRect(Rect{});
        mapping = {};
        return;
    }
    Rect parentRect;
    RectMapping parentMapping;
    parent->Layout(parentRect, parentMapping);
    // The parent's children live in the parent's scaled frame.
    Vec3 ps = parent->transform().localScale();
    // A canvas parent's local scale is left out, as in CanvasRect and ChildMapping, so its
    // children start at scale 1.
    if (!parent->gameObject()->GetComponent<Canvas>()) {
        Vec2 pp{parentRect.x + parentRect.width * parent->pivot.x, parentRect.y + parentRect.height * parent->pivot.y};
        // Scaling about a point c maps p to c * (1 - s) + s * p. With c = 50 and s = 2 the origin
        // becomes -50, so 50 stays put and 60 lands on 70. The origin must be updated before the
        // scale, because it uses the old one.
        parentMapping.origin = {parentMapping.origin.x + parentMapping.scale.x * pp.x * (1.f - ps.x),
                                parentMapping.origin.y + parentMapping.scale.y * pp.y * (1.f - ps.y)};
        parentMapping.scale = {parentMapping.scale.x * ps.x, parentMapping.scale.y * ps.y};
    }
    rect = LocalRect(parentRect);
    mapping = parentMapping;
}

Rect RectTransform::CanvasRect() const {
    Rect r;
    RectMapping m;
    Layout(r, m);
    // Own scale about the own pivot.
    Vec3 s = transform().localScale();
    if (gameObject()->GetComponent<Canvas>()) return r;
    Vec2 pp{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
    Rect scaled{pp.x - r.width * pivot.x * s.x, pp.y - r.height * pivot.y * s.y, r.width * s.x, r.height * s.y};
    return m.Apply(scaled);
}

RectMapping RectTransform::ChildMapping() const {
    Rect r;
    RectMapping m;
    Layout(r, m);
    if (gameObject()->GetComponent<Canvas>()) return m;
    Vec3 s = transform().localScale();
    Vec2 pp{r.x + r.width * pivot.x, r.y + r.height * pivot.y};
    m.origin = {m.origin.x + m.scale.x * pp.x * (1.f - s.x), m.origin.y + m.scale.y * pp.y * (1.f - s.y)};
    m.scale = {m.scale.x * s.x, m.scale.y * s.y};
    return m;
}

float RectTransform::WorldY() const {
    Rect r = CanvasRect();
    return r.y + r.height * pivot.y;
}

void RectTransform::SetWorldY(float y) {
    RectTransform* parent = Parent();
    // The anchored position is measured in the parent's scaled frame: under a parent scale of 2,
    // rising 10 canvas units adds 5. At scale 0 no offset could move the pivot, so the position is
    // kept.
    float scale = parent ? parent->ChildMapping().scale.y : 1.f;
    if (scale == 0.f) return;
    anchoredPosition.y += (y - WorldY()) / scale;
}

RectTransform* RectTransform::FindChild(const std::string& name) const {
    // The first child with the name decides; if it has no RectTransform the result is null, even
    // when a later sibling shares the name.
    for (Transform* c : transform().children())
        if (c->gameObject()->name() == name) return c->gameObject()->GetComponent<RectTransform>();
    return nullptr;
}

int RectTransform::childCount() const { return transform().childCount(); }

RectTransform* RectTransform::GetChild(int index) const {
    if (index < 0 || index >= transform().childCount()) return nullptr;
    return transform().GetChild(index)->gameObject()->GetComponent<RectTransform>();
}

}  // namespace engine::ui
