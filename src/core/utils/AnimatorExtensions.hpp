#pragma once
// Animator queries the player uses to test for optional parameters.

#include <string_view>

namespace engine {
class Animator;
}

struct AnimatorExtensions {
    /// True when the animator's state machine has a parameter of exactly that name.
    static bool ContainsParam(const engine::Animator& animator, std::string_view name);
};
