/*
 * Builds tweens for sprite renderers and cameras from a getter and a setter. Both lambdas capture
 * a handle by value instead of the reference, and test it on each call: once it is empty, the
 * getter returns a default and the setter does nothing. The object is also passed as the tween's
 * target.
 */
#include "engine/render/RenderTweens.hpp"

#include "engine/render/Camera.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/tween/Tweens.hpp"

namespace engine::tween {

Tween SpriteColorTo(SpriteRenderer& s, Color end, float duration) {
    Handle<SpriteRenderer> h(&s);
    return ColorTo([h] { return h ? h->color() : Color{}; }, [h](Color c) { if (h) h->SetColor(c); }, end, duration,
                   TweenTarget(static_cast<const Object*>(&s)));
}

Tween SpriteFadeTo(SpriteRenderer& s, float alpha, float duration) {
    Handle<SpriteRenderer> h(&s);
    return FadeTo([h] { return h ? h->color() : Color{}; }, [h](Color c) { if (h) h->SetColor(c); }, alpha, duration,
                  TweenTarget(static_cast<const Object*>(&s)));
}

Tween SpriteFlashTo(SpriteRenderer& s, float amount, float duration) {
    Handle<SpriteRenderer> h(&s);
    // Going through the material by name means each stored value is clamped to 0..1, so a step
    // that reaches 1.2 is held at 1.
    return FloatTo([h] { return h ? h->material().GetFloat("_FlashAmount") : 0.f; },
                   [h](float v) { if (h) h->material().SetFloat("_FlashAmount", v); }, amount, duration,
                   TweenTarget(static_cast<const Object*>(&s)));
}

Tween CameraOrthoSizeTo(Camera& c, float size, float duration) {
    Handle<Camera> h(&c);
    return FloatTo([h] { return h ? h->orthographicSize() : 0.f; },
                   [h](float v) { if (h) h->SetOrthographicSize(v); }, size, duration,
                   TweenTarget(static_cast<const Object*>(&c)));
}

}  // namespace engine::tween
