#pragma once
// Tween targets of UI elements: a graphic's colour and alpha, an element's
// local x (its anchored position) and world y (its pivot's height on the
// canvas). Each tween targets the element, so it ends silently when the
// element is destroyed and can be killed with tween::Kill(element). Add
// .SetUpdate(true) to run on real time (while the game is paused).
//
//     ui::FadeTo(*curtain, 0.f, 1.f).SetEase(Ease::Linear).SetUpdate(true);
//     ui::LocalXTo(*arrow, x + 5.f, 0.25f).SetLoops(-1, LoopType::Yoyo).SetUpdate(true);

#include "engine/tween/Tweens.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"

namespace engine::ui {

inline Tween ColorTo(Graphic& g, Color end, float duration) {
    Graphic* p = &g;
    return tween::ColorTo([p] { return p->color; }, [p](Color c) { p->color = c; }, end, duration, p);
}

inline Tween FadeTo(Graphic& g, float alpha, float duration) {
    Graphic* p = &g;
    return tween::FadeTo([p] { return p->color; }, [p](Color c) { p->color = c; }, alpha, duration, p);
}

inline Tween LocalXTo(RectTransform& r, float x, float duration) {
    RectTransform* p = &r;
    return tween::FloatTo([p] { return p->localPosition().x; }, [p](float v) { p->SetLocalX(v); }, x, duration, p);
}

inline Tween WorldYTo(RectTransform& r, float y, float duration) {
    RectTransform* p = &r;
    return tween::FloatTo([p] { return p->WorldY(); }, [p](float v) { p->SetWorldY(v); }, y, duration, p);
}

}  // namespace engine::ui
