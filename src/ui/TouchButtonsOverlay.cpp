/*
 * Runs the on-screen player buttons on mobile builds and leaves them untouched elsewhere. Start
 * picks the variants from the thumb-control setting, hands the buttons to the application and
 * turns their holder on. Update then follows the setting and turns each change of a variant's held
 * state into a haptic press or release, and OnDestroy takes the buttons out again. _live, which
 * Start sets on mobile builds only, gates the other two.
 */
#include "ui/TouchButtonsOverlay.hpp"

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "engine/input/TouchButtonControl.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "player/input/HapticButton.hpp"

// At the first frame rather than at creation: the buttons size themselves
// for the main camera as they come on, and the camera is enabled by then.
void TouchButtonsOverlay::Start() {
    if (!Hob::PlataformUtils::PlatformUtils::IsMobileBuild()) return;
    _live = true;
    // Variants are settled while the holder is still off, so the unused ones do not come on for a
    // moment.
    ChooseVariant(GameSettings::ThumbControl());
    if (ApplicationManager* app = ApplicationManager::Existing())
        for (auto& b : buttons) app->AddTouchButton(b.Get());
    if (holder) holder->SetActive(true);
}

void TouchButtonsOverlay::ChooseVariant(bool thumb) {
    _thumb = thumb;
    for (auto& v : shoulderVariants)
        if (v) v->SetActive(!thumb);
    for (auto& v : thumbVariants)
        if (v) v->SetActive(thumb);
}

void TouchButtonsOverlay::Update() {
    if (!_live) return;
    if (const bool thumb = GameSettings::ThumbControl(); thumb != _thumb) ChooseVariant(thumb);
    const size_t n = shoulderVariants.size() + thumbVariants.size();
    // Slots follow the index i below: with two shoulder and two thumb variants, i = 3 is
    // thumbVariants[1]. New slots start as not held.
    _held.resize(n, false);
    for (size_t i = 0; i < n; ++i) {
        engine::GameObject* v =
            i < shoulderVariants.size() ? shoulderVariants[i].Get() : thumbVariants[i - shoulderVariants.size()].Get();
        auto* control = v ? v->GetComponent<engine::TouchButtonControl>() : nullptr;
        const bool held = control && control->IsHeld();
        // Only a change goes further, so a long hold gives one press and one release.
        if (held == _held[i]) continue;
        _held[i] = held;
        if (auto* haptic = v ? v->GetComponent<HapticButton>() : nullptr) {
            if (held)
                haptic->OnPointerDown();
            else
                haptic->OnPointerUp();
        }
    }
}

void TouchButtonsOverlay::OnDestroy() {
    if (!_live) return;
    if (ApplicationManager* app = ApplicationManager::Existing())
        for (auto& b : buttons) app->RemoveTouchButton(b.Get());
}

void TouchButtonsOverlay::Register() {
    engine::ComponentRegistry::Get()
        .Register<TouchButtonsOverlay>("TouchButtonsOverlay")
        .Field("holder", &TouchButtonsOverlay::holder)
        .Field("buttons", &TouchButtonsOverlay::buttons)
        .Field("shoulderVariants", &TouchButtonsOverlay::shoulderVariants)
        .Field("thumbVariants", &TouchButtonsOverlay::thumbVariants);
}
