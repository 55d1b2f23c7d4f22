/*
 * Assembles the widgets of a settings screen from the measures it is given and keeps no state of
 * its own. MakeRow returns a row with its menu item, and AddSlider or AddSwitch then puts a widget
 * on that row and links it to the item, so the row comes first. Attaching the handler and adding
 * the item to the menu list are left to the caller.
 */
#include "ui/menu/SettingsRows.hpp"

#include "engine/ui/RectTransform.hpp"
#include "ui/menu/MenuWidgets.hpp"

using engine::GameObject;
namespace ui = engine::ui;
namespace W = MenuWidgets;

namespace SettingsRows {

Shell MakeShell(GameObject* parent, const std::string& name, const std::string& part, const ShellLayout& layout,
                HUDTextMap title, const char* fallback) {
    GameObject* screen = W::Stretch(parent, name)->gameObject();
    // Switched off before anything is added, so that no component starts while the screen is half
    // built.
    screen->SetActive(false);
    screen->AddComponent<ui::Image>()->color = W::kShade;
    GameObject* panel = W::Panel(screen, part + "Panel", {}, layout.panelSize)->gameObject();
    W::Localize(
        W::Label(panel, part + "Title", {0.f, layout.titleY}, layout.titleSize, layout.titleFont, W::kHighlight), title,
        fallback);
    return {screen, panel};
}

RowParts MakeRow(GameObject* panel, const RowLayout& layout, const std::string& name, float y, HUDTextMap code,
                 const char* fallback, bool localized) {
    ui::RectTransform* rt = W::Element(panel, name, {0.f, y}, {layout.width, layout.height});
    GameObject* row = rt->gameObject();
    // The arrow lies outside the row: with a width of 660 and a gap of 30 its centre is at -330 -
    // 30 = -360.
    ui::Text* arrow = W::Label(row, name + "Arrow", {-layout.width * 0.5f - layout.arrowGap, 0.f},
                               {layout.arrowWidth, layout.height}, layout.arrowFont, W::kHighlight);
    arrow->bestFit = false;
    arrow->SetText(">");
    arrow->gameObject()->SetActive(false);
    ui::Text* label = W::Label(row, name + "Label", {layout.labelX, 0.f}, {layout.labelWidth, layout.height},
                               layout.labelFont, W::kInk);
    label->align = engine::TextAlign::Left;
    // A row that is not localized ignores `code` and shows `fallback` for good.
    if (localized)
        W::Localize(label, code, fallback);
    else
        label->SetText(fallback);
    auto* item = row->AddComponent<UiMenuItem>();
    item->ArrowRefPos = arrow->rectTransform();
    return {row, item};
}

SliderParts AddSlider(const RowParts& r, const SliderLayout& layout, const std::string& name) {
    ui::RectTransform* bar = W::Element(r.row, name + "Slider", layout.barPosition, layout.barSize);
    bar->gameObject()->AddComponent<ui::Image>()->sprite = "ui_bar_back";
    auto* s = bar->gameObject()->AddComponent<ui::Slider>();
    // With a range of 0..1 the slider's normalized value equals its value, so either can be used
    // as the fill.
    s->minValue = 0.f;  // the settings' internal level
    s->maxValue = 1.f;
    // The fill is not tied to the slider here: the owner of the screen must copy the value to
    // `fillAmount` whenever it changes.
    auto* fill = W::Stretch(bar->gameObject(), name + "Fill")->gameObject()->AddComponent<ui::Image>();
    fill->sprite = "ui_bar_fill";
    fill->filled = true;
    // The fill covers the bar, so it lets presses through to the slider beneath.
    fill->raycastTarget = false;
    ui::Text* value =
        W::Label(r.row, name + layout.valueSuffix, layout.valuePosition, layout.valueSize, layout.valueFont, W::kDim);
    // Fixed size, so "5%" and "100%" are drawn in the same height of type.
    value->bestFit = false;
    r.item->Slider = s;
    return {s, fill, value};
}

SwitchParts AddSwitch(const RowParts& r, const SwitchLayout& layout, const std::string& name) {
    ui::RectTransform* sw = W::Element(r.row, name + "Switch", layout.position, layout.size);
    auto* image = sw->gameObject()->AddComponent<ui::Image>();
    image->sprite = "ui_toggle_off";
    auto* toggle = sw->gameObject()->AddComponent<ui::Toggle>();
    // Image and toggle share one object, so the drawn switch is also the area that is pressed;
    // this link lets the row's item work it too.
    r.item->Toggle = toggle;
    return {toggle, image};
}

}  // namespace SettingsRows
