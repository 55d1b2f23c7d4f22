/*
 * Answers option queries from an installed source, or from a static all-off object while the
 * pointer is null.
 */
#include "player/input/InputSettings.hpp"

namespace {

struct AllOff final : InputSettingsSource {
    bool TouchVibration() const override { return false; }
    bool ThumbControl() const override { return false; }
};

const InputSettingsSource* gSource = nullptr;

}  // namespace

const InputSettingsSource& InputSettings::Get() {
    static const AllOff off;
    return gSource ? *gSource : off;
}

// The source must stay alive until it is replaced or cleared.
void InputSettings::Set(const InputSettingsSource* source) { gSource = source; }
