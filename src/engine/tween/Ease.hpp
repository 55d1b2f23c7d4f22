#pragma once
// Ease curves: maps of progress 0..1 to eased progress, 0 at 0 and 1 at 1
// (Back and Elastic overshoot on the way; an even flash count ends at 0).

#include <cstdint>

namespace engine {

enum class Ease : uint8_t {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InBack, OutBack, InOutBack,
    InElastic, OutElastic, InOutElastic,
    InBounce, OutBounce, InOutBounce,
    /// A triangle wave of `param` flashes (default 3) between start and end:
    /// up, down, up... With an odd count it ends at the end value. InFlash
    /// flashes grow toward the end, OutFlash settle on it, InOutFlash does
    /// both, one half each.
    Flash, InFlash, OutFlash, InOutFlash,
};

/// Default ease parameter: Back's overshoot (1.70158), the flash count (3),
/// Elastic's amplitude (1); other eases ignore it.
constexpr float kEaseDefaultParam = -1.f;

/// Eased progress at `t` (clamped to 0..1). `param` < 0 takes the default.
float EvaluateEase(Ease ease, float t, float param = kEaseDefaultParam);

/// The ease's name as content writes it ("OutQuart", "InOutSine", "Flash"),
/// and back; false when the name is unknown.
const char* EaseName(Ease ease);
bool ParseEase(const char* name, Ease& out);

}  // namespace engine
