// UIManager: the letterbox bars of a death and a hint, the black curtain of
// respawns, level changes and slides, and the white curtain of the bonus
// mode's end.
//
// The black curtain's tweens run on real time (the game may be paused at
// time scale 0); the letterbox waits on game time. A sequence that fades
// the curtain in through FadeInBlackCourtainSlide owns it until the
// sequence ends, and so does a level change until the level is ready: a
// respawn flash meanwhile leaves the curtain as it is, so the sequence's
// own fade (whose end drives the sequence on) is never cut.

#include "core/frame/GameManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiTweens.hpp"
#include "ui/UIManager.hpp"

using engine::Color;
using engine::Ease;
namespace ui = engine::ui;
namespace tween = engine::tween;

namespace {
constexpr const char* kHideLetterboxTag = "hide-letterbox";
constexpr float kLetterboxIn = 0.1f;
constexpr float kLetterboxOut = 0.2f;
constexpr float kCurtainOut = 0.3f;
constexpr float kRespawnFlash = 0.05f;
constexpr float kWhiteCurtainTime = 5.f;

engine::Tween BlendTo(ui::Image& bar, Color end, float duration) {
    ui::Image* p = &bar;
    return tween::BlendableColorTo([p] { return p->color; }, [p](Color c) { p->color = c; }, end, duration, p);
}
}  // namespace

void UIManager::ShowLetterbox(float hideTime) {
    engine::RoutineScheduler::Get().StopByTag(kHideLetterboxTag);
    if (_letterboxParent) _letterboxParent->SetActive(true);
    for (ui::Image* bar : {_letterboxTop.Get(), _letterboxBottom.Get()}) {
        if (!bar) continue;
        tween::Kill(bar);
        bar->gameObject()->SetActive(true);
        bar->color = Color::Clear();
        BlendTo(*bar, Color::Black(), kLetterboxIn);
    }
    if (hideTime > 0.f) engine::RoutineScheduler::Get().StartOwned(*this, HideLetterbox(hideTime), kHideLetterboxTag);
}

engine::Routine UIManager::HideLetterbox(float hideTime) {
    co_await engine::WaitForSeconds{hideTime};
    if (ui::Image* top = _letterboxTop.Get()) {
        engine::Handle<engine::GameObject> go = top->gameObject();
        BlendTo(*top, Color::Clear(), kLetterboxOut).OnComplete([go] {
            if (go) go->SetActive(false);
        });
    }
    if (ui::Image* bottom = _letterboxBottom.Get()) {
        // One handle captured: the completion fits the function's inline room.
        engine::Handle<UIManager> self = this;
        BlendTo(*bottom, Color::Clear(), kLetterboxOut).OnComplete([self] {
            if (!self) return;
            if (ui::Image* bar = self->_letterboxBottom.Get()) bar->gameObject()->SetActive(false);
            if (engine::GameObject* parent = self->_letterboxParent.Get()) parent->SetActive(false);
        });
    }
}

void UIManager::ShowBlackCourtain(bool autoHide, float time, float /*autoHideDelay*/) {
    ui::Image* curtain = _blackCourtain.Get();
    if (!curtain) return;
    curtain->gameObject()->SetActive(true);
    if (time <= 0.f) {
        // Black at once; a zero-length tween would land a frame later, over
        // whatever the caller sets next.
        curtain->color = Color::Black();
        if (autoHide) HideBlackCourtain(0.f);
        return;
    }
    engine::Tween t = ui::ColorTo(*curtain, Color::Black(), time).SetEase(Ease::InSine).SetUpdate(true);
    if (autoHide) t.OnComplete([this] { HideBlackCourtain(0.f); });
}

void UIManager::HideBlackCourtain(float /*delay*/) {
    _canGoNextSlide = true;
    ui::Image* curtain = _blackCourtain.Get();
    if (!curtain) return;
    tween::Kill(curtain);
    engine::Handle<engine::GameObject> go = curtain->gameObject();
    ui::ColorTo(*curtain, Color::Clear(), kCurtainOut).SetEase(Ease::Linear).SetUpdate(true).OnComplete([go] {
        if (go) go->SetActive(false);
    });
}

void UIManager::LevelTransitionBlack() {
    _awaitingLevelReady = true;
    if (ui::Image* curtain = _blackCourtain.Get()) {
        // A flash's pending fade-out must not lift the curtain during the load.
        tween::Kill(curtain);
        curtain->gameObject()->SetActive(true);
        curtain->color = Color::Black();
    }
    UpdatePauseButton();
}

void UIManager::OnPlayerDies() { ShowLetterbox(1.f); }

void UIManager::OnPlayerRespawn() {
    if (_curtainOwned) return;
    if (_awaitingLevelReady)
        if (const GameManager* gm = GameManager::Existing(); gm && gm->paused) return;
    ShowBlackCourtain(true, kRespawnFlash, 0.f);
}

void UIManager::ActivateWhiteCourtain() {
    ui::Image* curtain = _whiteCourtain.Get();
    if (!curtain) return;
    tween::Kill(curtain);
    curtain->gameObject()->SetActive(true);
    curtain->color = Color{1.f, 1.f, 1.f, 0.f};
    engine::Handle<engine::GameObject> go = curtain->gameObject();
    ui::ColorTo(*curtain, Color::White(), kWhiteCurtainTime).SetEase(Ease::Linear).OnComplete([go] {
        if (go) go->SetActive(false);
    });
}

void UIManager::FadeInBlackCourtainSlide(std::function<void()> onComplete, float duration) {
    _canGoNextSlide = false;
    _curtainOwned = true;
    ui::Image* curtain = _blackCourtain.Get();
    if (!curtain) {
        // Without a curtain the sequence still goes on, a frame later.
        WarnOnce("no-curtain", "The screens have no black curtain; sequences go on without their fades");
        engine::Tween t = tween::DelayedCall(0.f, std::move(onComplete));
        t.SetUpdate(true).SetTarget(engine::TweenTarget(gameObject()));
        return;
    }
    curtain->gameObject()->SetActive(true);
    tween::Kill(curtain);
    curtain->color = Color::Clear();
    ui::ColorTo(*curtain, Color::Black(), duration)
        .SetEase(Ease::Linear)
        .SetUpdate(true)
        .OnComplete(std::move(onComplete));
}
