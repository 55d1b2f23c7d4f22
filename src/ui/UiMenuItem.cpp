/*
 * Shows which menu entry is selected and turns input into a change of its widget. The navigator
 * calls SelectItem and DeselectItem to show and hide the arrow, and UpdateItem on the selected
 * item; the result tells it whether the input was used up or may still move the selection.
 * ForceExecute presses the button without reading input, which is how Cancel works.
 */
#include "ui/UiMenuItem.hpp"

#include "audio/SoundManager.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/ui/UiTweens.hpp"
#include "player/input/GeneralControlActions.hpp"

// Null while there is no application object, so callers test the result before reading it.
GeneralControlActions* UiMenuItem::Actions() {
    ApplicationManager* app = ApplicationManager::Existing();
    return app ? app->Input() : nullptr;
}

void UiMenuItem::Awake() {
    if (engine::ui::RectTransform* a = ArrowRefPos.Get()) a->gameObject()->SetActive(false);
}

// Hides the arrow together with the item, so it does not come back still marked. The navigator's
// index is not touched here; it finds the hidden item through its own active check.
void UiMenuItem::OnDisable() {
    if (engine::ui::RectTransform* a = ArrowRefPos.Get()) a->gameObject()->SetActive(false);
}

void UiMenuItem::SelectItem() {
    engine::ui::RectTransform* arrow = ArrowRefPos.Get();
    if (!arrow) return;
    // Hiding the arrow does not stop its tween, so a live one is restarted instead of adding
    // another. A second tween made in mid-swing would take the shifted x as its base: from 103
    // instead of 100 it would aim for 108, not 105.
    if (_hasTween && _arrowTween.IsActive()) {
        _arrowTween.Restart();
    } else {
        _arrowTween = engine::ui::LocalXTo(*arrow, arrow->localPosition().x + 5.f, 0.25f)
                          .SetEase(engine::Ease::Linear)
                          .SetLoops(-1, engine::LoopType::Yoyo)
                          .SetUpdate(true);
        _hasTween = true;
    }
    arrow->gameObject()->SetActive(true);
}

void UiMenuItem::DeselectItem() {
    if (engine::ui::RectTransform* a = ArrowRefPos.Get()) a->gameObject()->SetActive(false);
}

// A tie counts as Left: 0.7 against Up at 0.7 passes, 0.5 against 0.7 does not. WasPressed limits
// it to the frame of the press, so holding the direction does not repeat.
bool UiMenuItem::PressedLeft() const {
    GeneralControlActions* in = Actions();
    return in && in->Left.WasPressed() && in->Left.Value() >= in->Up.Value() && in->Left.Value() >= in->Down.Value();
}

bool UiMenuItem::PressedRight() const {
    GeneralControlActions* in = Actions();
    return in && in->Right.WasPressed() && in->Right.Value() >= in->Down.Value() && in->Right.Value() >= in->Up.Value();
}

// The order of the tests decides when several widgets are set: slider, toggle, button, carousel. A
// slider ends the search even when it did nothing, while the others let unused input pass on to
// the next widget.
bool UiMenuItem::UpdateItem() {
    GeneralControlActions* in = Actions();
    if (!in) return false;
    if (engine::ui::Slider* s = Slider.Get()) {
        if (PressedLeft()) {
            // The step is in the slider's own units, not a share of its range. True is returned
            // for the press itself, even if the value ends up the same, so the confirm sound
            // plays.
            s->SetValue(s->value() - 0.1f);
            return true;
        }
        if (PressedRight()) {
            s->SetValue(s->value() + 0.1f);
            return true;
        }
        return false;
    }
    if (engine::ui::Toggle* t = Toggle.Get(); t && in->Confirm.WasPressed()) {
        t->SetIsOn(!t->isOn());
        return true;
    }
    if (engine::ui::Button* b = Button.Get(); b && in->Confirm.WasPressed()) {
        b->Press();
        return true;
    }
    if (OneItemCarousel* c = Carousel.Get()) {
        if (PressedLeft()) {
            c->SelectLeft();
            return true;
        }
        if (PressedRight()) {
            c->SelectRight();
            return true;
        }
    }
    return false;
}

void UiMenuItem::ForceExecute(const std::string& confimAudioClip) {
    // The sound comes before the press, whose listeners may close the menu, and it plays even when
    // the item has no button.
    if (SoundManager* sm = SoundManager::Existing(); sm && !confimAudioClip.empty())
        sm->PlayAndDestroy(confimAudioClip, 1.f);
    if (engine::ui::Button* b = Button.Get()) b->Press();
}

void UiMenuItem::Register() {
    engine::ComponentRegistry::Get()
        .Register<UiMenuItem>("UiMenuItem")
        .Field("ArrowRefPos", &UiMenuItem::ArrowRefPos)
        .Field("Slider", &UiMenuItem::Slider)
        .Field("Toggle", &UiMenuItem::Toggle)
        .Field("Button", &UiMenuItem::Button)
        .Field("Carousel", &UiMenuItem::Carousel);
}
