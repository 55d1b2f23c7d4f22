/*
 * Gives at most one haptic pulse for a press and one for its release, with `held` pairing the two.
 * Enter and exit go through the down and up handlers, so they obey OnDown and OnUp as well as
 * their own flags. The registration function makes this component and InputButtonResizer available
 * to content by field name.
 */
#include "player/input/HapticButton.hpp"

#include "engine/scene/Reflect.hpp"
#include "player/input/InputButtonResizer.hpp"
#include "player/input/InputSettings.hpp"

void HapticButton::OnPointerDown() {
    // `held` stops a second pulse when one touch sends both enter and down. It stays false while
    // the option is off, so that press gets no release pulse either.
    if (OnDown && InputSettings::Get().TouchVibration() && !held) {
        engine::Vibration::Haptic(hapticType);
        held = true;
    }
}

void HapticButton::OnPointerUp() {
    // `held` is cleared even while vibration is off: a press made with the
    // option on and released after switching it off must not leave the
    // button held, or the first press after switching it back on would give
    // no feedback.
    if (OnUp && held) {
        held = false;
        if (InputSettings::Get().TouchVibration()) engine::Vibration::Haptic(hapticType);
    }
}

void HapticButton::OnPointerEnter(bool primaryButtonDown) {
    if (OnEnter && primaryButtonDown) OnPointerDown();
}

void HapticButton::OnPointerExit(bool primaryButtonDown) {
    // Once leaving has cleared `held`, the later pointer up gives no second pulse.
    if (OnExit && primaryButtonDown) OnPointerUp();
}

void RegisterPlayerInputComponents() {
    auto& reg = engine::ComponentRegistry::Get();
    reg.Register<InputButtonResizer>("InputButtonResizer")
        .Field("fourByTreeXOffsetSize", &InputButtonResizer::fourByTreeXOffsetSize)
        .Field("sixteenByTenXOffsetSize", &InputButtonResizer::sixteenByTenXOffsetSize)
        .Field("fiveByTreeXOffsetSize", &InputButtonResizer::fiveByTreeXOffsetSize);
    reg.Register<HapticButton>("HapticButton")
        .Custom("hapticType", "enum",
                [](HapticButton& b, const engine::Value& v, engine::LoadContext& ctx) -> engine::Result<void> {
                    // Read as a plain int and checked before the cast, so a bad number never
                    // becomes an enum value; on error the component keeps the type it had. The
                    // upper bound relies on None being the last enumerator.
                    int t = 0;
                    if (auto read = engine::FieldTraits<int>::Read(v, t, ctx); !read) return read;
                    if (t < 0 || t > static_cast<int>(engine::HapticType::None)) {
                        return engine::Error{"", "haptic type " + std::to_string(t) + " is not one of 0 to 7"};
                    }
                    b.hapticType = static_cast<engine::HapticType>(t);
                    return {};
                })
        .Field("held", &HapticButton::held)
        .Field("OnDown", &HapticButton::OnDown)
        .Field("OnUp", &HapticButton::OnUp)
        .Field("OnEnter", &HapticButton::OnEnter)
        .Field("OnExit", &HapticButton::OnExit);
}
