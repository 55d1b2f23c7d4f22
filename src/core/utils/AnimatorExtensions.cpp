/*
 * Passes the name on unchanged to the animator's own parameter lookup.
 */
#include "core/utils/AnimatorExtensions.hpp"

#include "engine/render/Animator.hpp"

bool AnimatorExtensions::ContainsParam(const engine::Animator& animator, std::string_view name) {
    return animator.HasParameter(name);
}
