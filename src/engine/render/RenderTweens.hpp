#pragma once
// Tweens of the render components: a sprite's colour and alpha, its
// material's white flash, a camera's orthographic size. Each tween is keyed
// to its component (kill it with TweenManager::KillByTarget(component)) and
// watches it, so a tween whose sprite or camera is destroyed ends silently.

#include "engine/math/Vector.hpp"
#include "engine/tween/Tween.hpp"

namespace engine {
class SpriteRenderer;
class Camera;
}  // namespace engine

namespace engine::tween {

Tween SpriteColorTo(SpriteRenderer& sprite, Color end, float duration);
/// Fades the sprite's alpha only.
Tween SpriteFadeTo(SpriteRenderer& sprite, float alpha, float duration);
/// The material's "_FlashAmount" (0 normal, 1 white).
Tween SpriteFlashTo(SpriteRenderer& sprite, float amount, float duration);
Tween CameraOrthoSizeTo(Camera& camera, float size, float duration);

}  // namespace engine::tween
