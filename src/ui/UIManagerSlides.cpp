// UIManager: the comic slide screens of the intros and endings.
//
// A screen starts black, shows its first slide 0.5 s later with a 1 s fade
// from black, and then waits on each slide for a press (Any) or 6 s of real
// time; each change is a 0.75 s fade to black, the swap, 0.1 s of black and a
// 1 s fade from black. A press counts only while a slide is fully shown and
// moves on 10 frames later; presses during those frames or during a fade do
// nothing. After the last slide the screen's OnSlidesFinished runs, once:
// the intros give play back, the endings load their credits. A screen
// without slides ends at once.
//
// Every routine here is bound to the UIManager, and every fade targets the
// curtain, so nothing of a screen outlives it.

#include <functional>
#include <utility>

#include "audio/SoundManager.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiTweens.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "ui/UIManager.hpp"
#include "world/InteractionsManager.hpp"

using engine::Color;
using engine::Ease;
using engine::GameObject;
namespace ui = engine::ui;
namespace tween = engine::tween;

namespace {
constexpr const char* kAutoSlideTag = "autoslidecor";
constexpr float kSlideFadeOut = 0.75f;
constexpr float kSlideFadeIn = 1.f;
constexpr float kFirstSlideDelay = 0.5f;
constexpr float kNextSlideDelay = 0.1f;
constexpr float kEndingFade = 5.f;

/// Clears the curtain over the slides' fade-in, `delay` real seconds from
/// now, then calls `shown`; without a curtain, calls it at once.
void FadeFromBlack(ui::Image* curtain, float delay, std::function<void()> shown) {
    if (!curtain) {
        shown();
        return;
    }
    ui::ColorTo(*curtain, Color::Clear(), kSlideFadeIn)
        .SetEase(Ease::Linear)
        .SetUpdate(true)
        .SetDelay(delay)
        .OnComplete(std::move(shown));
}

void SuppressSaves() {
    if (InteractionsManager* im = InteractionsManager::Existing()) im->savesSuppressed = true;
}
}  // namespace

void UIManager::SwitchSlideScreen(const SlideScreen& screen) {
    engine::RoutineScheduler::Get().StopByTag(kAutoSlideTag);
    // A screen started over another (an ending reached while an intro still
    // shows) replaces it.
    if (GameObject* previous = _currentSlideScreen.slidesParent.Get();
        previous && previous != screen.slidesParent.Get())
        previous->SetActive(false);
    _currentSlideScreen = screen;
    _slidesFinishedRaised = false;
    _waitBeforeNextSlide = false;
}

void UIManager::StartSlideScreen(const SlideScreen& screen) {
    SwitchSlideScreen(screen);
    InitFirstSlide();
}

void UIManager::ShowIntroZerada() {
    Log.Warning("Show intro zerada called");
    if (_ingamePauseBtn) _ingamePauseBtn->SetActive(false);
    StartSlideScreen(introSlideScreen);
}

void UIManager::ShowMabelIntroZerada() {
    if (_ingamePauseBtn) _ingamePauseBtn->SetActive(false);
    StartSlideScreen(mabelsIntroSlideScreen);
}

void UIManager::ShowMabelEndZerada() {
    _endingStarted = true;
    SuppressSaves();
    if (_ingamePauseBtn) _ingamePauseBtn->SetActive(false);
    if (SoundManager* sm = SoundManager::Existing()) sm->StopAllSFX();
    StartSlideScreen(mabelsEndgameSlideScreen);
}

void UIManager::ShowEndgameZerada() {
    _endingStarted = true;
    SuppressSaves();
    if (_ingamePauseBtn) _ingamePauseBtn->SetActive(false);
    if (_saveIndicator) _saveIndicator->SetActive(false);
    _saveIndicatorTimer.Destroy();
    SwitchSlideScreen(endgameSlideScreen);
    FadeInBlackCourtainSlide(
        [this] {
            // The last level goes behind the black. The first slide's own
            // fade from black ends with ActivateNextSlide, which is what lets
            // a press through: a press during that fade does nothing.
            if (LevelManager* lm = LevelManager::Existing()) {
                engine::SceneManager& sm = engine::SceneManager::Get();
                if (!lm->currLevelScene.empty() && sm.GetSceneByName(lm->currLevelScene))
                    sm.UnloadSceneAsync(lm->currLevelScene);
            }
            InitFirstSlide();
        },
        kEndingFade);
}

void UIManager::InitFirstSlide() {
    ShowBlackCourtain(false, 0.f, 0.f);
    _curtainOwned = true;
    // Whatever lifted the curtain before (a respawn flash, the level's
    // start-up) allowed the next slide; the first one waits for its fade.
    _canGoNextSlide = false;
    SlideScreen& s = _currentSlideScreen;
    _isShowingSlides = true;
    s.currSlide = 0;
    GameObject* first = s.slides.empty() ? nullptr : s.slides.front().Get();
    if (!s.slidesParent || !first) {
        WarnOnce("no-slides", "A slide screen without slides: it ends at once");
        RaiseSlidesFinished();
        return;
    }
    if (SoundManager* sm = SoundManager::Existing(); sm && !s.themeLoop.empty()) {
        if (s.themeIntro.empty())
            sm->PlayMusicTheme(s.themeLoop);
        else
            sm->PlayMusicTheme(s.themeIntro, s.themeLoop);
    }
    s.slidesParent->SetActive(true);
    for (auto& slide : s.slides)
        if (slide) slide->SetActive(false);
    first->SetActive(true);
    ui::Image* curtain = _blackCourtain.Get();
    if (curtain) curtain->color = Color::Black();
    Log.Warning("InitFirstSlide start to clear color");
    FadeFromBlack(curtain, kFirstSlideDelay, [this] { ActivateNextSlide(); });
}

void UIManager::ActivateNextSlide() {
    _canGoNextSlide = true;
    auto& rs = engine::RoutineScheduler::Get();
    rs.StopByTag(kAutoSlideTag);
    rs.StartOwned(*this, AutoSlide(), kAutoSlideTag);
}

engine::Routine UIManager::AutoSlide() {
    co_await engine::WaitForSecondsRealtime{kAutoSlideTime};
    NextSlide();
}

void UIManager::SlideInput() {
    ApplicationManager* app = ApplicationManager::Existing();
    GeneralControlActions* input = app ? app->Input() : nullptr;
    if (!input || !input->Any.WasPressed() || !_canGoNextSlide || _waitBeforeNextSlide) return;
    Log.Warning("NextSlide pressed and valid");
    engine::RoutineScheduler::Get().StartOwned(*this, NextSlideAfterPress());
}

engine::Routine UIManager::NextSlideAfterPress() {
    engine::RoutineScheduler::Get().StopByTag(kAutoSlideTag);
    _waitBeforeNextSlide = true;
    co_await engine::WaitForFrames{kSlidePressFrames};
    _waitBeforeNextSlide = false;
    if (GameObject* parent = _currentSlideScreen.slidesParent.Get(); parent && parent->activeInHierarchy()) NextSlide();
}

void UIManager::NextSlide() {
    SlideScreen& s = _currentSlideScreen;
    if (!_isShowingSlides || _slidesFinishedRaised) return;
    s.currSlide += 1;
    if (s.currSlide >= static_cast<int32_t>(s.slides.size())) {
        FadeInBlackCourtainSlide([this] { RaiseSlidesFinished(); }, kSlideFadeOut);
        return;
    }
    FadeInBlackCourtainSlide(
        [this] {
            SlideScreen& cur = _currentSlideScreen;
            const size_t i = static_cast<size_t>(cur.currSlide);
            if (i >= 1 && i - 1 < cur.slides.size())
                if (GameObject* prev = cur.slides[i - 1].Get()) prev->SetActive(false);
            if (i < cur.slides.size())
                if (GameObject* next = cur.slides[i].Get()) next->SetActive(true);
            FadeFromBlack(_blackCourtain.Get(), kNextSlideDelay, [this] { ActivateNextSlide(); });
        },
        kSlideFadeOut);
}

void UIManager::RaiseSlidesFinished() {
    // Once per showing: the credits load once.
    if (_slidesFinishedRaised) return;
    _slidesFinishedRaised = true;
    _canGoNextSlide = false;
    engine::RoutineScheduler::Get().StopByTag(kAutoSlideTag);
    std::function<void()> finished = _currentSlideScreen.OnSlidesFinished;
    if (finished)
        finished();
    else
        WarnOnce("no-slides-finished", "A slide screen ended with nothing bound to its end");
}

void UIManager::ResumeGameFromIntro() {
    Log.Warning("XXXXXXXXXXXXXXXXXXXXResumeGameFromIntro");
    engine::RoutineScheduler::Get().StopByTag(kAutoSlideTag);
    if (GameObject* parent = _currentSlideScreen.slidesParent.Get()) {
        parent->SetActive(false);
        engine::Destroy(parent);
    }
    _isShowingSlides = false;
    _canGoNextSlide = false;
    _currentSlideScreen.currSlide = 0;
    // The curtain stays black: the level's start-up lifts it once ready.
    _curtainOwned = false;
    UpdatePauseButton();
}

void UIManager::ShowEndgameCredits() {
    if (LevelManager* lm = LevelManager::Existing()) lm->LoadEndgameCredits();
}

void UIManager::ShowMabelEndgameCredits() {
    if (LevelManager* lm = LevelManager::Existing()) lm->LoadMabelEndgameCredits();
}

void UIManager::HideBlackCourtainIntro() {
    ui::Image* curtain = _blackCourtain.Get();
    if (!curtain) {
        _canGoNextSlide = true;
        return;
    }
    tween::Kill(curtain);
    engine::Handle<GameObject> go = curtain->gameObject();
    ui::ColorTo(*curtain, Color::Clear(), kSlideFadeIn).SetEase(Ease::Linear).SetUpdate(true).OnComplete([this, go] {
        if (go) go->SetActive(false);
        _canGoNextSlide = true;
    });
}
