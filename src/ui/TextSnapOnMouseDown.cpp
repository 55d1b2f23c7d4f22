/*
 * Lowers a button's label on press and puts it back on release, driven by the four pointer events
 * connected in Start. PointerDown and PointerUp do the moving, with `held` pairing them so that a
 * repeated press or release changes nothing. PointerExit and PointerEnter reuse the two when the
 * pointer is dragged off the button and back with the primary button held.
 */
#include "ui/TextSnapOnMouseDown.hpp"

#include "audio/SoundManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/ui/RectTransform.hpp"

void TextSnapOnMouseDown::FindLabel() {
    engine::ui::Text* found = GetComponentInChildren<engine::ui::Text>(true);
    for (engine::Transform* c : transform().children())
        if (c->gameObject()->activeSelf())
            if (auto* t = c->gameObject()->GetComponentInChildren<engine::ui::Text>(true)) found = t;
    // The same label keeps its stored positions, so `normalPosition` stays the one taken when the
    // label was first found. SNAP is read only below, so a new value takes effect when a different
    // label is found.
    if (found == hudText.Get()) return;
    hudText = found;
    if (!found) return;
    engine::ui::RectTransform* rt = found->rectTransform();
    if (!rt) return;
    normalPosition = rt->localPosition();
    snappedPosition = normalPosition - engine::Vec2{0.f, SNAP};
}

void TextSnapOnMouseDown::Start() {
    FindLabel();
    button = GetComponent<engine::ui::Button>();
    if (engine::ui::Button* b = button.Get()) {
        _down = b->onPointerDown.Connect([this](const engine::ui::PointerEvent&) { PointerDown(); });
        _up = b->onPointerUp.Connect([this](const engine::ui::PointerEvent&) { PointerUp(); });
        _exit = b->onPointerExit.Connect([this](const engine::ui::PointerEvent& e) { PointerExit(e.primaryHeld); });
        _enter = b->onPointerEnter.Connect([this](const engine::ui::PointerEvent& e) { PointerEnter(e.primaryHeld); });
    }
}

void TextSnapOnMouseDown::PointerDown() {
    engine::ui::Button* b = button.Get();
    if (!b || !b->interactable || held) return;
    // Runs after the `held` test, so a label is not measured while lowered. With SNAP 2 and a rest
    // height of 10, measuring then would store 8 as the rest height and 6 as the pressed one.
    FindLabel();
    if (engine::ui::Text* t = hudText.Get())
        if (engine::ui::RectTransform* rt = t->rectTransform()) rt->SetLocalPosition(snappedPosition);
    if (SoundManager* sm = SoundManager::Existing(); sm && !buttonDownClip.empty())
        sm->PlayAndDestroy(buttonDownClip, 0.5f);
    held = true;
}

void TextSnapOnMouseDown::PointerUp() {
    if (!held) return;
    // Uses the label stored by the press without searching again, so the one that was lowered is
    // the one put back even if another is shown by now.
    if (engine::ui::Text* t = hudText.Get())
        if (engine::ui::RectTransform* rt = t->rectTransform()) rt->SetLocalPosition(normalPosition);
    held = false;
}

void TextSnapOnMouseDown::PointerExit(bool primaryHeld) {
    engine::ui::Button* b = button.Get();
    if (!primaryHeld || !b || !b->interactable) return;
    PointerUp();
    if (SoundManager* sm = SoundManager::Existing(); sm && !buttonUpClip.empty())
        sm->PlayAndDestroy(buttonUpClip, 0.5f);
}

void TextSnapOnMouseDown::PointerEnter(bool primaryHeld) {
    // A press begun elsewhere and dragged onto the button counts as a press too.
    if (primaryHeld) PointerDown();
}

void TextSnapOnMouseDown::Register() {
    engine::ComponentRegistry::Get()
        .Register<TextSnapOnMouseDown>("TextSnapOnMouseDown")
        .Field("SNAP", &TextSnapOnMouseDown::SNAP)
        .Field("buttonDownClip", &TextSnapOnMouseDown::buttonDownClip)
        .Field("buttonUpClip", &TextSnapOnMouseDown::buttonUpClip);
}
