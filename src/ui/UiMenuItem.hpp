#pragma once
// One entry of a keyboard- and gamepad-walked menu: an arrow shown while it
// is selected, and the widget it drives (a slider, a toggle, a button or a
// carousel; the others are none).
//
// UpdateItem lets the widget act on this frame's general actions: a slider
// moves by 0.1 on Left or Right, a toggle flips and a button is pressed on
// Confirm, a carousel steps on Left or Right. A direction counts as Left or
// Right only when it is not weaker than Up and Down (so a diagonal that is
// more up than left does not move a slider).

#include <string>

#include "engine/object/Component.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "ui/OneItemCarousel.hpp"

class GeneralControlActions;

class UiMenuItem : public engine::Component {
public:
    engine::Handle<engine::ui::RectTransform> ArrowRefPos;
    engine::Handle<engine::ui::Slider> Slider;
    engine::Handle<engine::ui::Toggle> Toggle;
    engine::Handle<engine::ui::Button> Button;
    engine::Handle<OneItemCarousel> Carousel;

    void SelectItem();
    void DeselectItem();
    /// True when the widget acted on this frame's input.
    bool UpdateItem();
    void ForceExecute(const std::string& confimAudioClip);
    bool PressedLeft() const;
    bool PressedRight() const;
    /// True when Left and Right mean something to this item (a slider or a
    /// carousel); the navigator lets them move the selection otherwise.
    bool ActsOnLeftRight() const { return Slider.Get() || Carousel.Get(); }

    /// The general actions the menus read (the application's).
    static GeneralControlActions* Actions();

    void Awake() override;
    void OnDisable() override;
    static void Register();

private:
    engine::Tween _arrowTween;
    bool _hasTween = false;
};
