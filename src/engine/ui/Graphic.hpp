#pragma once
// Drawn UI elements: the shared part of images and texts.
//
// A graphic is drawn while its object is active in the hierarchy, the
// component is enabled and `drawEnabled` is set (drawing can be switched off
// without deactivating the object, so its behaviours keep running). It
// takes pointer hits while drawn and `raycastTarget` is set; a hit graphic
// with no selectable above it blocks the pointer (a panel).

#include <string>
#include <string_view>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Event.hpp"
#include "engine/render/sdl/TextRenderer.hpp"

namespace engine::ui {

class RectTransform;
struct UiDrawList;

class Graphic : public Component {
public:
    Color color = Color::White();
    bool drawEnabled = true;
    bool raycastTarget = true;
    /// Raised when the element becomes active and enabled, and when it stops
    /// being so (its object or a parent switched off, the component
    /// disabled or destroyed).
    Event<> onEnabled;
    Event<> onDisabled;

    float alpha() const { return color.a; }
    void SetAlpha(float a) { color.a = a; }
    bool IsDrawn() const { return drawEnabled && isActiveAndEnabled(); }
    RectTransform* rectTransform() const;
    /// Appends this element's draw commands (window pixels).
    virtual void AppendDraw(UiDrawList& list, Rect screenRect, float pixelScale) = 0;

    void OnEnable() override { onEnabled.Raise(); }
    void OnDisable() override { onDisabled.Raise(); }
};

/// A box, optionally showing a sprite, tinted, and filled from the left up
/// to `fillAmount` (0..1) when `filled` is set.
class Image : public Graphic {
public:
    std::string sprite;  ///< art name; empty draws a plain box of `color`
    bool filled = false;
    float fillAmount = 1.f;

    void SetSprite(std::string name) { sprite = std::move(name); }
    void AppendDraw(UiDrawList& list, Rect screenRect, float pixelScale) override;
};

enum class VerticalAlign : uint8_t { Top, Middle, Bottom };

/// A UTF-8 text laid out in its box: wrapped at spaces (and between any two
/// Japanese or Chinese characters, never before closing punctuation; Korean
/// wraps at its spaces), lines beyond the box
/// cut off when `truncate` is set (the first line is always shown), and with `bestFit` the largest size from
/// bestFitMin to bestFitMax at which it fits. `fontSize` is in canvas units.
class Text : public Graphic {
public:
    int fontSize = 14;
    FontFace face = FontFace::Auto;
    TextAlign align = TextAlign::Left;
    VerticalAlign verticalAlign = VerticalAlign::Top;
    bool wrap = true;
    bool truncate = true;
    bool bestFit = false;
    int bestFitMin = 10;
    int bestFitMax = 40;
    float lineSpacing = 1.f;  ///< read when the text is laid out (a change of text, box or scale)

    const std::string& text() const { return _text; }
    void SetText(std::string_view t);
    /// Room for a text of `n` bytes: setting one that long later allocates nothing.
    void Reserve(size_t n) { _text.reserve(n); }

    /// The laid-out lines (views into the text) at the last draw.
    struct Line {
        size_t begin, length;
    };
    const std::vector<Line>& lines() const { return _lines; }
    std::string_view LineText(const Line& l) const { return std::string_view(_text).substr(l.begin, l.length); }
    /// The pixel size used at the last draw (best fit may lower it).
    int drawnPixelSize() const { return _pixelSize; }

    void AppendDraw(UiDrawList& list, Rect screenRect, float pixelScale) override;

private:
    void Layout(Rect screenRect, float pixelScale);
    /// Wraps at `px` into `out`; answers the height used.
    float Wrap(int px, float width, std::vector<Line>& out) const;

    std::string _text;
    std::vector<Line> _lines;
    int _pixelSize = 0;
    float _lineHeight = 0.f;
    // What the layout was made for; a frame with the same inputs reuses it.
    uint64_t _version = 1, _laidOutVersion = 0;
    Rect _laidOutRect{};
    float _laidOutScale = 0.f;
    int _laidOutMeasurer = -1;
};

}  // namespace engine::ui
