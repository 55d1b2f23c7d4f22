/*
 * Builds tweens for plain values, colours, transforms, shakes and delayed calls, and hands them to
 * the TweenManager, which runs them. A typical function here packs a getter and setter into
 * Accessors, spreads the end value over four channels, and passes both through Make with a channel
 * mask, a blendable flag and a target. Shakes and calls skip Make and use their own manager
 * functions. The transform functions capture the Transform by reference, so each also passes
 * TweenTarget::Of(t), which lets the manager end the tween without touching the setter once the
 * object is gone.
 */
#include "engine/tween/Tweens.hpp"

#include "engine/object/Transform.hpp"

namespace engine::tween {

namespace {
using Kind = TweenManager::ValueKind;
// All four channel bits. Kinds with fewer channels use it too and pass 0 for the channels they
// lack.
constexpr uint8_t kAll = 0xF;

// Every value tween ends up here. The kind must match the accessor pair that the caller filled in:
// a Vec3 tween needs getV3 and setV3, and the other pairs stay empty.
Tween Make(Kind kind, TweenManager::Accessors acc, float x, float y, float z, float w, float duration,
           uint8_t mask, bool blendable, TweenTarget target) {
    // Channel order is x y z w, or r g b a for colours, so bit i of the mask belongs to end[i].
    const float end[4] = {x, y, z, w};
    return TweenManager::Get().Create(kind, std::move(acc), end, duration, mask, blendable, target);
}

// The lambdas hold a reference and not a copy, so they must not run after the Transform is
// destroyed. Callers pair these accessors with TweenTarget::Of(t) for that reason.
TweenManager::Accessors WorldPosition(Transform& t) {
    TweenManager::Accessors a;
    a.getV3 = [&t] { return t.position(); };
    a.setV3 = [&t](Vec3 p) { t.SetPosition(p); };
    return a;
}

TweenManager::Accessors LocalPosition(Transform& t) {
    TweenManager::Accessors a;
    a.getV3 = [&t] { return t.localPosition(); };
    a.setV3 = [&t](Vec3 p) { t.SetLocalPosition(p); };
    return a;
}
}  // namespace

// With the default empty target there is no object to watch, so whatever get and set capture must
// outlive the tween, or the caller must give it a target. The same holds for the other functions
// that take accessors.
Tween FloatTo(std::function<float()> get, std::function<void(float)> set, float end, float duration,
              TweenTarget target) {
    TweenManager::Accessors a;
    a.getF = std::move(get);
    a.setF = std::move(set);
    return Make(Kind::Float, std::move(a), end, 0.f, 0.f, 0.f, duration, kAll, false, target);
}

Tween Vec2To(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end, float duration,
             TweenTarget target) {
    TweenManager::Accessors a;
    a.getV2 = std::move(get);
    a.setV2 = std::move(set);
    return Make(Kind::Vec2, std::move(a), end.x, end.y, 0.f, 0.f, duration, kAll, false, target);
}

Tween Vec3To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration,
             TweenTarget target) {
    TweenManager::Accessors a;
    a.getV3 = std::move(get);
    a.setV3 = std::move(set);
    return Make(Kind::Vec3, std::move(a), end.x, end.y, end.z, 0.f, duration, kAll, false, target);
}

Tween ColorTo(std::function<engine::Color()> get, std::function<void(engine::Color)> set, engine::Color end,
              float duration, TweenTarget target) {
    TweenManager::Accessors a;
    a.getC = std::move(get);
    a.setC = std::move(set);
    return Make(Kind::Color, std::move(a), end.r, end.g, end.b, end.a, duration, kAll, false, target);
}

// Differs from ColorTo only in the blendable flag, which makes the tween add its change instead of
// imposing a colour.
Tween BlendableColorTo(std::function<engine::Color()> get, std::function<void(engine::Color)> set,
                       engine::Color end, float duration, TweenTarget target) {
    TweenManager::Accessors a;
    a.getC = std::move(get);
    a.setC = std::move(set);
    return Make(Kind::Color, std::move(a), end.r, end.g, end.b, end.a, duration, kAll, true, target);
}

Tween FadeTo(std::function<engine::Color()> get, std::function<void(engine::Color)> set, float alpha,
             float duration, TweenTarget target) {
    TweenManager::Accessors a;
    a.getC = std::move(get);
    a.setC = std::move(set);
    // Bit 3 selects the alpha channel, so the three zeros are ignored: fading (1, 0.5, 0, 1) to
    // alpha 0 ends at (1, 0.5, 0, 0) and not at black.
    return Make(Kind::Color, std::move(a), 0.f, 0.f, 0.f, alpha, duration, 1u << 3, false, target);
}

Tween MoveTo(Transform& t, Vec3 end, float duration) {
    return Make(Kind::Vec3, WorldPosition(t), end.x, end.y, end.z, 0.f, duration, kAll, false, TweenTarget::Of(t));
}

Tween MoveBy(Transform& t, Vec3 amount, float duration) {
    // The amount is passed in the end slot and becomes an offset only through SetRelative. From x
    // = 5, an amount of 3 ends at 8; without that call it would end at 3.
    return Make(Kind::Vec3, WorldPosition(t), amount.x, amount.y, amount.z, 0.f, duration, kAll, false,
                TweenTarget::Of(t))
        .SetRelative();
}

Tween BlendableMoveBy(Transform& t, Vec3 amount, float duration) {
    return Make(Kind::Vec3, WorldPosition(t), amount.x, amount.y, amount.z, 0.f, duration, kAll, true,
                TweenTarget::Of(t))
        .SetRelative();
}

Tween MoveXTo(Transform& t, float x, float duration) {
    // Mask 1 drives x alone. Since y and z keep their current values, this can run beside a
    // MoveYTo on the same transform.
    return Make(Kind::Vec3, WorldPosition(t), x, 0.f, 0.f, 0.f, duration, 1u << 0, false, TweenTarget::Of(t));
}

Tween MoveYTo(Transform& t, float y, float duration) {
    return Make(Kind::Vec3, WorldPosition(t), 0.f, y, 0.f, 0.f, duration, 1u << 1, false, TweenTarget::Of(t));
}

Tween LocalMoveTo(Transform& t, Vec3 end, float duration) {
    return Make(Kind::Vec3, LocalPosition(t), end.x, end.y, end.z, 0.f, duration, kAll, false, TweenTarget::Of(t));
}

Tween LocalMoveXTo(Transform& t, float x, float duration) {
    return Make(Kind::Vec3, LocalPosition(t), x, 0.f, 0.f, 0.f, duration, 1u << 0, false, TweenTarget::Of(t));
}

Tween LocalMoveYTo(Transform& t, float y, float duration) {
    return Make(Kind::Vec3, LocalPosition(t), 0.f, y, 0.f, 0.f, duration, 1u << 1, false, TweenTarget::Of(t));
}

Tween ScaleTo(Transform& t, Vec3 end, float duration) {
    TweenManager::Accessors a;
    a.getV3 = [&t] { return t.localScale(); };
    a.setV3 = [&t](Vec3 s) { t.SetLocalScale(s); };
    return Make(Kind::Vec3, std::move(a), end.x, end.y, end.z, 0.f, duration, kAll, false, TweenTarget::Of(t));
}

Tween ShakePosition(Transform& t, const ShakeSettings& settings) {
    return TweenManager::Get().CreateShake([&t] { return t.position(); }, [&t](Vec3 p) { t.SetPosition(p); },
                                           settings, TweenTarget::Of(t));
}

Tween Shake(std::function<Vec3()> get, std::function<void(Vec3)> set, const ShakeSettings& settings,
            TweenTarget target) {
    return TweenManager::Get().CreateShake(std::move(get), std::move(set), settings, target);
}

// The call carries no target of its own, so whatever fn captures must still exist when the delay
// ends, unless the caller sets a target or kills the tween first.
Tween DelayedCall(float delay, std::function<void()> fn) {
    return TweenManager::Get().CreateCall(delay, std::move(fn));
}

}  // namespace engine::tween
