/*
 * Gives a touch button the authored horizontal offset and width that match the main camera's
 * aspect. The aspect comes from one callback shared by all buttons and is read in OnEnable, so the
 * callback must be installed before a button is enabled.
 */
#include "player/input/InputButtonResizer.hpp"

#include <cmath>

#include "engine/input/TouchButtonControl.hpp"
#include "engine/object/GameObject.hpp"

namespace {

// A function-local static is built on first use, so installing a source works even during another
// file's static initialisation.
InputButtonResizer::AspectSource& Source() {
    static InputButtonResizer::AspectSource source;
    return source;
}

// The tolerance absorbs rounding yet keeps the layouts apart: 1.6 accepts about 1.59 to 1.61,
// while 1.6666666 starts near 1.657.
bool Near(float a, float b) { return std::fabs(a - b) <= 0.01f; }

}  // namespace

void InputButtonResizer::SetMainCameraAspectSource(AspectSource source) { Source() = std::move(source); }

std::optional<float> InputButtonResizer::MainCameraAspect() {
    return Source() ? Source()() : std::nullopt;
}

const engine::Vec2* InputButtonResizer::LayoutFor(float aspect) const {
    if (Near(aspect, 1.3333334f)) return &fourByTreeXOffsetSize;
    if (Near(aspect, 1.6f)) return &sixteenByTenXOffsetSize;
    if (Near(aspect, 1.6666666f)) return &fiveByTreeXOffsetSize;
    return nullptr;
}

bool InputButtonResizer::Apply(std::optional<float> aspect, engine::TouchButtonControl& control) const {
    if (!aspect) return false;
    const engine::Vec2* layout = LayoutFor(*aspect);
    if (!layout) return false;
    control.SetOffset({layout->x, control.Offset().y});
    control.SetSize({layout->y, control.Size().y});
    return true;
}

void InputButtonResizer::OnEnable() {
    std::optional<float> aspect = MainCameraAspect();
    if (!aspect) return;
    if (auto* control = gameObject()->GetComponent<engine::TouchButtonControl>()) Apply(aspect, *control);
}
