#pragma once
// Building blocks of the out-of-play screens (main menu, options, lists,
// splash and credits): boxes, labels, art panels and navigable buttons,
// made as children of a canvas element. The screens are laid out in canvas
// units of the 1280 x 720 game view (see engine::ui::Canvas); a box anchored
// at the centre stays inside the view at any window shape.

#include <functional>
#include <string>

#include "engine/math/Vector.hpp"
#include "localization/HUDTextMap.hpp"

namespace engine {
class GameObject;
namespace ui {
class Button;
class Image;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine
class UiMenuItem;

namespace MenuWidgets {

// The menu palette (the art's own colours: night, wall, paper, gold).
extern const engine::Color kInk;
extern const engine::Color kDim;
extern const engine::Color kHighlight;
extern const engine::Color kShade;

/// The clips of the menus: selection moved, an entry chosen, a step back.
inline constexpr const char* kMoveClip = "Sounds/SFX/menumove";
inline constexpr const char* kConfirmClip = "Sounds/SFX/menuconfirm";
inline constexpr const char* kBackClip = "Sounds/SFX/menuback";

/// A box under `parent`, centred on its anchor unless the anchors differ.
engine::ui::RectTransform* Element(engine::GameObject* parent, const std::string& name, engine::Vec2 position,
                                   engine::Vec2 size, engine::Vec2 anchorMin = {0.5f, 0.5f},
                                   engine::Vec2 anchorMax = {0.5f, 0.5f});
/// A box covering its whole parent.
engine::ui::RectTransform* Stretch(engine::GameObject* parent, const std::string& name);
/// A centred, non-interactive label drawn at `fontSize` whatever its length.
engine::ui::Text* FixedLabel(engine::GameObject* parent, const std::string& name, engine::Vec2 position,
                             engine::Vec2 size, int fontSize, engine::Color color);
/// A centred, non-interactive label; a long text shrinks to its box.
engine::ui::Text* Label(engine::GameObject* parent, const std::string& name, engine::Vec2 position, engine::Vec2 size,
                        int fontSize, engine::Color color);
/// Gives `text` the words of `code` in the current language (`fallback`
/// until the table is there) and follows language changes.
void Localize(engine::ui::Text* text, HUDTextMap code, const char* fallback);
/// An art panel (sprite "ui_panel").
engine::ui::Image* Panel(engine::GameObject* parent, const std::string& name, engine::Vec2 position,
                         engine::Vec2 size);

/// A navigable button: the art button, its localized label, the selection
/// arrow on its left, the pressed look of its label, and the menu item
/// that drives it from the keyboard and gamepad.
struct MenuButton {
    engine::GameObject* object = nullptr;
    engine::ui::Button* button = nullptr;
    engine::ui::Text* label = nullptr;
    UiMenuItem* item = nullptr;
};
MenuButton Button(engine::GameObject* parent, const std::string& name, engine::Vec2 position, engine::Vec2 size,
                  int fontSize, HUDTextMap code, const char* fallback, std::function<void()> onClick);

}  // namespace MenuWidgets
