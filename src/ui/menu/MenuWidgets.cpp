#include "ui/menu/MenuWidgets.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "localization/HUDText.hpp"
#include "ui/TextSnapOnMouseDown.hpp"
#include "ui/UiMenuItem.hpp"

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

namespace MenuWidgets {

const engine::Color kInk{0.94f, 0.91f, 0.81f, 1.f};      // paper
const engine::Color kDim{0.79f, 0.74f, 0.6f, 1.f};       // paperDark
const engine::Color kHighlight{0.95f, 0.76f, 0.31f, 1.f};  // gold
const engine::Color kShade{0.08f, 0.07f, 0.12f, 0.94f};

ui::RectTransform* Element(GameObject* parent, const std::string& name, Vec2 position, Vec2 size, Vec2 anchorMin,
                           Vec2 anchorMax) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(&parent->transform(), false);
    auto* rt = go->AddComponent<ui::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

ui::RectTransform* Stretch(GameObject* parent, const std::string& name) {
    return Element(parent, name, {}, {}, {0.f, 0.f}, {1.f, 1.f});
}

ui::Text* FixedLabel(GameObject* parent, const std::string& name, Vec2 position, Vec2 size, int fontSize,
                     engine::Color color) {
    ui::RectTransform* rt = Element(parent, name, position, size);
    auto* t = rt->gameObject()->AddComponent<ui::Text>();
    t->fontSize = fontSize;
    t->align = engine::TextAlign::Center;
    t->verticalAlign = ui::VerticalAlign::Middle;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

ui::Text* Label(GameObject* parent, const std::string& name, Vec2 position, Vec2 size, int fontSize,
                engine::Color color) {
    ui::Text* t = FixedLabel(parent, name, position, size, fontSize, color);
    // A long translation shrinks to its box instead of running out of it.
    t->bestFit = true;
    t->bestFitMax = fontSize;
    t->bestFitMin = fontSize / 2 > 10 ? fontSize / 2 : 10;
    return t;
}

void Localize(ui::Text* text, HUDTextMap code, const char* fallback) {
    text->SetText(fallback);
    auto* h = text->gameObject()->AddComponent<HUDText>();
    h->code = code;
    // Its enable handler ran when it was added, before the code was set.
    if (h->isActiveAndEnabled()) h->Refresh();
    if (text->text().empty()) text->SetText(fallback);  // no text table (a bare test run)
}

ui::Image* Panel(GameObject* parent, const std::string& name, Vec2 position, Vec2 size) {
    auto* image = Element(parent, name, position, size)->gameObject()->AddComponent<ui::Image>();
    image->sprite = "ui_panel";
    return image;
}

MenuButton Button(GameObject* parent, const std::string& name, Vec2 position, Vec2 size, int fontSize,
                  HUDTextMap code, const char* fallback, std::function<void()> onClick) {
    MenuButton b;
    ui::RectTransform* rt = Element(parent, name, position, size);
    b.object = rt->gameObject();
    b.object->AddComponent<ui::Image>()->sprite = "ui_button";
    b.button = b.object->AddComponent<ui::Button>();
    if (onClick) b.button->onClick.Add(std::move(onClick));
    // The pressed look of touch and mouse presses, with the menu's click as
    // the finger goes down and its step back when it slides off.
    auto* snap = b.object->AddComponent<TextSnapOnMouseDown>();
    snap->buttonDownClip = kMoveClip;
    snap->buttonUpClip = kBackClip;
    b.item = b.object->AddComponent<UiMenuItem>();
    b.item->Button = b.button;
    ui::Text* arrow = Label(b.object, name + "Arrow", {-size.x * 0.5f - 22.f, 0.f}, {36.f, size.y}, fontSize + 4,
                            kHighlight);
    arrow->bestFit = false;
    arrow->SetText(">");
    b.item->ArrowRefPos = arrow->rectTransform();
    arrow->gameObject()->SetActive(false);
    // The label is the last child: the pressed look moves the last active one.
    b.label = Label(b.object, name + "Label", {}, {size.x - 24.f, size.y - 6.f}, fontSize, kInk);
    Localize(b.label, code, fallback);
    return b;
}

}  // namespace MenuWidgets
