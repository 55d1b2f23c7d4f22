#pragma once
// The layout box of a UI element, inside its parent's box.
//
// Canvas units, y up, origin at the canvas' bottom-left corner. The anchors
// are fractions of the parent's box (0,0 bottom-left, 1,1 top-right); when
// both anchors are the same point the element keeps `sizeDelta` as its size,
// otherwise it stretches with the parent and `sizeDelta` is added to the
// anchored span. `anchoredPosition` (the element's local position) moves
// the pivot from the anchors' reference point; `pivot` is the fraction of
// the element's own box that sits there. The object's local scale scales
// the element and its children about the pivot.
//
// Order, names and activity come from the object: children are drawn in
// their order (a later sibling over an earlier one); FindChild looks a
// direct child up by name.

#include <string>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"

namespace engine::ui {

/// Canvas point = origin + scale * local point.
struct RectMapping {
    Vec2 origin{};
    Vec2 scale{1.f, 1.f};
    Vec2 Apply(Vec2 p) const { return {origin.x + scale.x * p.x, origin.y + scale.y * p.y}; }
    Rect Apply(Rect r) const {
        return {origin.x + scale.x * r.x, origin.y + scale.y * r.y, scale.x * r.width, scale.y * r.height};
    }
};

class RectTransform : public Component {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 anchoredPosition{};
    Vec2 sizeDelta{100.f, 100.f};
    Vec2 pivot{0.5f, 0.5f};

    /// Local position (the anchored position) and its parts, for tweens.
    Vec2 localPosition() const { return anchoredPosition; }
    void SetLocalPosition(Vec2 p) { anchoredPosition = p; }
    void SetLocalX(float x) { anchoredPosition.x = x; }
    /// The box in the parent's (unscaled) space, given the parent's box.
    Rect LocalRect(Rect parent) const;
    /// The box and its mapping to canvas units. For a canvas root: the
    /// canvas box at scale 1.
    Rect CanvasRect() const;
    RectMapping ChildMapping() const;  ///< how this element's children map to the canvas
    /// The world y of the pivot (canvas units), and setting it (tweens).
    float WorldY() const;
    void SetWorldY(float y);

    /// The parent's RectTransform, none at a canvas root.
    RectTransform* Parent() const;
    RectTransform* FindChild(const std::string& name) const;
    int childCount() const;
    RectTransform* GetChild(int index) const;


private:
    void Layout(Rect& rect, RectMapping& mapping) const;
};

}  // namespace engine::ui
