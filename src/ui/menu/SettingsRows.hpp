#pragma once
// The labelled rows of the settings screens (options, controls and
// assists): a row with its hidden selection arrow, its label and the menu
// item that drives it, and the slider and on/off switch that sit on such a
// row. Each screen passes its own measures; the widgets are made in the
// same order on every screen.

#include <string>

#include "engine/math/Vector.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/Selectable.hpp"
#include "localization/HUDTextMap.hpp"
#include "ui/UiMenuData.hpp"
#include "ui/UiMenuItem.hpp"

namespace SettingsRows {

/// The measures of a screen's rows, in canvas units.
struct RowLayout {
    float width, height;
    float arrowGap;  ///< from the row's left edge out to the arrow's centre
    float arrowWidth;
    int arrowFont;
    float labelX, labelWidth;
    int labelFont;
};

/// Where a slider row puts its bar and its value label.
struct SliderLayout {
    engine::Vec2 barPosition, barSize;
    const char* valueSuffix;  ///< the value label is named row name + this
    engine::Vec2 valuePosition, valueSize;
    int valueFont;
};

/// Where a switch row puts its switch.
struct SwitchLayout {
    engine::Vec2 position, size;
};

/// The measures of a screen's panel and title.
struct ShellLayout {
    engine::Vec2 panelSize;
    float titleY;
    engine::Vec2 titleSize;
    int titleFont;
};

struct Shell {
    engine::GameObject* screen;
    engine::GameObject* panel;
};
/// A settings screen `name` covering `parent`, made switched off (the rows'
/// handlers first run when it is shown): its shade, which blocks the screen
/// under it, the art panel `part` + "Panel" and its localized title
/// `part` + "Title".
Shell MakeShell(engine::GameObject* parent, const std::string& name, const std::string& part, const ShellLayout& layout,
                HUDTextMap title, const char* fallback);

/// The heights of a screen's rows, handed out from the top down.
class RowCursor {
public:
    RowCursor(float top, float step) : _y(top), _step(step) {}
    /// The next row's height.
    float Next() {
        const float at = _y;
        _y -= _step;
        return at;
    }
    /// The height the next row would get.
    float y() const { return _y; }

private:
    float _y, _step;
};

struct RowParts {
    engine::GameObject* row;
    UiMenuItem* item;
};

/// A row under `panel` at height `y`: the arrow (hidden until selected),
/// the left-aligned label (the words of `code`, or `fallback` as it is when
/// not `localized`) and the row's menu item.
RowParts MakeRow(engine::GameObject* panel, const RowLayout& layout, const std::string& name, float y, HUDTextMap code,
                 const char* fallback, bool localized = true);

struct SliderParts {
    engine::ui::Slider* slider;
    engine::ui::Image* fill;
    engine::ui::Text* value;
};
/// A 0..1 slider on `r`: the bar, its fill and the value label; the row's
/// menu item drives it.
SliderParts AddSlider(const RowParts& r, const SliderLayout& layout, const std::string& name);

struct SwitchParts {
    engine::ui::Toggle* toggle;
    engine::ui::Image* image;  ///< drawn off until the handler shows the state
};
/// An on/off switch on `r`; the row's menu item drives it.
SwitchParts AddSwitch(const RowParts& r, const SwitchLayout& layout, const std::string& name);

/// A whole slider row: the row, its slider, a `Handler` on the row that
/// keeps the setting, and the row's item appended to `data`.
template <class Handler>
struct SliderRow {
    SliderParts parts;
    Handler* handler;
};
template <class Handler>
SliderRow<Handler> SliderRowOf(engine::GameObject* panel, const RowLayout& row, const SliderLayout& slider,
                               const std::string& name, float y, HUDTextMap code, const char* fallback,
                               UiMenuData& data) {
    RowParts r = MakeRow(panel, row, name, y, code, fallback);
    SliderParts s = AddSlider(r, slider, name);
    auto* h = r.row->AddComponent<Handler>();
    h->mainSlider = s.slider;
    data.MenuItems.push_back(r.item);
    return {s, h};
}

/// A whole switch row: the row, its switch, a `Handler` on the row that
/// keeps the setting, and the row's item appended to `data`.
template <class Handler>
Handler* SwitchRowOf(engine::GameObject* panel, const RowLayout& row, const SwitchLayout& sw, const std::string& name,
                     float y, HUDTextMap code, const char* fallback, UiMenuData& data, bool localized = true) {
    RowParts r = MakeRow(panel, row, name, y, code, fallback, localized);
    SwitchParts s = AddSwitch(r, sw, name);
    auto* h = r.row->AddComponent<Handler>();
    h->Toggle = s.toggle;
    h->image = s.image;
    data.MenuItems.push_back(r.item);
    return h;
}

}  // namespace SettingsRows
