#pragma once
// Creating tweens. Everything goes through getters and setters, so any
// value can be tweened; transforms have ready-made moves, and the sprite,
// image and camera targets plug in with their own getter/setter pairs:
//
//     tween::ColorTo([s] { return s->color(); }, [s](Color c) { s->SetColor(c); }, Color::Clear(), 0.1f)
//         .SetTarget(s).SetLoops(6, LoopType::Yoyo).OnComplete([this] { OnCompleteRespawn(); });
//     tween::FloatTo([cam] { return cam->orthographicSize(); }, [cam](float v) { cam->SetOrthographicSize(v); },
//                    size / zoom, 1.f).SetEase(Ease::OutQuart).SetTarget(cam);
//
// Pass a target (SetTarget, or the `target` argument) to make a tween
// killable by target and to end it silently when that object is destroyed.
// Transform tweens target their transform (and watch its object) by
// themselves. A getter or setter whose captures exceed std::function's small
// buffer (two pointers) allocates once, when the tween is created.

#include <functional>

#include "engine/math/Vector.hpp"
#include "engine/tween/Tween.hpp"
#include "engine/tween/TweenManager.hpp"

namespace engine::tween {

/// Makes sure the tween manager of the running Runtime exists and puts its
/// defaults back (default ease out-quad). Tweens that run are not touched.
inline TweenManager& Init() {
    TweenManager& m = TweenManager::Get();
    m.defaultEase = Ease::OutQuad;
    return m;
}

// ---- Any value -----------------------------------------------------------------
Tween FloatTo(std::function<float()> get, std::function<void(float)> set, float end, float duration,
              TweenTarget target = {});
Tween Vec2To(std::function<Vec2()> get, std::function<void(Vec2)> set, Vec2 end, float duration,
             TweenTarget target = {});
Tween Vec3To(std::function<Vec3()> get, std::function<void(Vec3)> set, Vec3 end, float duration,
             TweenTarget target = {});

// ---- Colour and alpha (sprites, images, curtains) ------------------------------
Tween ColorTo(std::function<engine::Color()> get, std::function<void(engine::Color)> set, engine::Color end,
              float duration, TweenTarget target = {});
/// Adds its own change to whatever else changes the colour.
Tween BlendableColorTo(std::function<engine::Color()> get, std::function<void(engine::Color)> set,
                       engine::Color end, float duration, TweenTarget target = {});
/// Tweens the alpha only; r, g and b stay as they are.
Tween FadeTo(std::function<engine::Color()> get, std::function<void(engine::Color)> set, float alpha,
             float duration, TweenTarget target = {});

// ---- Transforms (world position unless "Local") -----------------------------------
Tween MoveTo(Transform& t, Vec3 end, float duration);
Tween MoveBy(Transform& t, Vec3 amount, float duration);
/// A relative move that adds up with other blendable moves and with any
/// other motion of the transform.
Tween BlendableMoveBy(Transform& t, Vec3 amount, float duration);
Tween MoveXTo(Transform& t, float x, float duration);
Tween MoveYTo(Transform& t, float y, float duration);
Tween LocalMoveTo(Transform& t, Vec3 end, float duration);
Tween LocalMoveXTo(Transform& t, float x, float duration);
Tween LocalMoveYTo(Transform& t, float y, float duration);
Tween ScaleTo(Transform& t, Vec3 end, float duration);

// ---- Shakes ----------------------------------------------------------------------
/// Shakes the world position around wherever it is (and wherever other
/// motion takes it); it comes back to rest at the end.
Tween ShakePosition(Transform& t, const ShakeSettings& settings);
/// Shakes any 3D value (an offset the camera adds, say).
Tween Shake(std::function<Vec3()> get, std::function<void(Vec3)> set, const ShakeSettings& settings,
            TweenTarget target = {});

// ---- Calls -------------------------------------------------------------------------
/// Calls `fn` after `delay` seconds (game time; SetUpdate(true) for real time).
Tween DelayedCall(float delay, std::function<void()> fn);

// ---- Sequences ---------------------------------------------------------------------
inline Sequence NewSequence() { return TweenManager::Get().CreateSequence(); }

// ---- Control ----------------------------------------------------------------------
inline int Kill(const TweenTarget& target, bool complete = false) { return TweenManager::Get().Kill(target, complete); }
inline int Kill(const Transform& t, bool complete = false) {
    return TweenManager::Get().Kill(TweenTarget::Of(t), complete);
}
inline int KillAll(bool complete = false) { return TweenManager::Get().KillAll(complete); }
inline int TogglePause(const TweenTarget& target) { return TweenManager::Get().TogglePause(target); }
inline int TogglePause(const Transform& t) { return TweenManager::Get().TogglePause(TweenTarget::Of(t)); }
inline bool IsTweening(const TweenTarget& target) { return TweenManager::Get().IsTweening(target); }
inline bool IsTweening(const Transform& t) { return TweenManager::Get().IsTweening(TweenTarget::Of(t)); }

}  // namespace engine::tween
