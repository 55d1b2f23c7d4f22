#pragma once
// InputButtonResizer: placed on an on-screen touch button (an object with a
// TouchButtonControl). When enabled it adapts the button to the screen's
// aspect ratio: 4:3, 16:10 and 5:3 screens each get their own horizontal
// offset and width; any other aspect keeps the button as authored.
//
// Authored fields: three 2-vectors, each (new horizontal offset, new width).

#include <functional>
#include <optional>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"

namespace engine {
class TouchButtonControl;
}

class InputButtonResizer : public engine::Component {
public:
    engine::Vec2 fourByTreeXOffsetSize{};
    engine::Vec2 sixteenByTenXOffsetSize{};
    engine::Vec2 fiveByTreeXOffsetSize{};

    void OnEnable() override;

    /// The layout for a camera aspect (width / height): within 0.01 of
    /// 1.3333334 the 4:3 one, else of 1.6 the 16:10 one, else of 1.6666666
    /// the 5:3 one; null for any other aspect.
    const engine::Vec2* LayoutFor(float aspect) const;
    /// Applies the layout for `aspect` to `control`: its horizontal offset and
    /// its width change, its vertical offset and height stay. No camera
    /// (nullopt) or an unlisted aspect changes nothing. True when it applied.
    bool Apply(std::optional<float> aspect, engine::TouchButtonControl& control) const;

    /// Where the main camera's aspect comes from (nullopt: no main camera).
    /// The camera controller installs its source; until then there is none.
    using AspectSource = std::function<std::optional<float>()>;
    static void SetMainCameraAspectSource(AspectSource source);
    static std::optional<float> MainCameraAspect();
};
