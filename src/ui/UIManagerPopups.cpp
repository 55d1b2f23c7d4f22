// UIManager: the note dialog, the power-up hints, the warp text, the DVD
// pop-up and the title logos.
//
// A missing piece (a note the notes table lacks, a power-up kind without a
// hint, a panel without a text child) is logged once and skipped; play
// goes on. Every wait here is bound to the UIManager (a routine it owns, a
// timer callback it owns, a tween on one of its elements), and every
// continuation checks that the screen still exists, so quitting in the
// middle of any of them runs nothing afterwards.

#include <algorithm>
#include <string>

#include "camera/CameraController.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/UiTweens.hpp"
#include "localization/HUDTextLanguageSetup.hpp"
#include "localization/LocalizationJsonParser.hpp"
#include "localization/LocalizationLanguage.hpp"
#include "localization/LocalizationManager.hpp"
#include "player/PlayerController.hpp"
#include "ui/UIManager.hpp"

using engine::Color;
using engine::Ease;
using engine::GameObject;
namespace ui = engine::ui;
namespace tween = engine::tween;

namespace {
// Names the one running hint timeout, so that a newer hint can stop it by tag.
constexpr const char* kPupHintTag = "pup-hint";
constexpr float kDvdPopupTime = 3.f;
// Runs on real time, as the black curtain's fade does; the two warp text times below run on game
// time.
constexpr float kWarpFade = 0.75f;
constexpr float kWarpTextDelay = 2.f;
constexpr float kWarpTextFade = 2.f;
constexpr float kLogoFadeIn = 1.f;
constexpr float kLogoHold = 2.f;
constexpr float kLogoFadeOut = 1.f;
const engine::Vec2 kLogoPan{0.f, 0.64f};

std::string CurrentLanguageName() { return LocalizationLanguage::LowerName(LocalizationManager::CurrentLanguage()); }

// Null both when there is no game manager and when its player handle is empty, so callers test the
// result before locking or unlocking input.
PlayerController* Player() {
    GameManager* gm = GameManager::Existing();
    return gm ? gm->PlayerController.Get() : nullptr;
}

/// The alpha of every drawn element of a logo (its picture and its title).
void SetLogoAlpha(GameObject* logo, float a) {
    if (auto* image = logo->GetComponent<ui::Image>()) image->color.a = a;
    // Only direct children are visited, and only alpha is written, so each element keeps its own
    // tint.
    for (engine::Transform* child : logo->transform().children())
        if (auto* text = child->gameObject()->GetComponent<ui::Text>()) text->color.a = a;
}
}  // namespace

// ---- Dialog ---------------------------------------------------------------------------

ui::Text* UIManager::ShowLocalizedText(GameObject* parent, const std::string& text) {
    if (!parent) {
        WarnOnce("panel:none", "A text was to be shown on a panel that does not exist; skipped");
        return nullptr;
    }
    // Runs before the children are searched, because the search depends on which of them are
    // active at that moment.
    if (auto* setup = parent->GetComponent<HUDTextLanguageSetup>()) setup->Setup(CurrentLanguageName());
    engine::Transform& t = parent->transform();
    ui::Text* element = nullptr;
    for (engine::Transform* child : t.children())
        if (child->gameObject()->activeSelf()) {
            // The search ends at the first active child even if that child has no text. With an
            // inactive A, an active picture B and an active text C, it stops at B, finds nothing
            // and falls back to A.
            element = child->gameObject()->GetComponent<ui::Text>();
            break;
        }
    // The fallback takes child 0 whether or not it is active.
    if (!element && t.childCount() > 0) element = t.GetChild(0)->gameObject()->GetComponent<ui::Text>();
    if (!element) {
        WarnOnce("panel:" + parent->name(), "The panel \"" + parent->name() + "\" has no text child; its text is skipped");
        return nullptr;
    }
    element->SetText(text);
    // Reached only once a text has been set; the early returns leave the panel's active state as
    // it was.
    parent->SetActive(true);
    return element;
}

void UIManager::ShowDialog(int index) {
    auto it = LocalizationManager::notesDictionary.find(index);
    if (it == LocalizationManager::notesDictionary.end()) {
        // The index is part of the key, so each absent note is logged once on its own account.
        WarnOnce("note:" + std::to_string(index),
                 "There is no note " + std::to_string(index) + " in the notes table; nothing is shown");
        return;
    }
    ShowLocalizedText(_dialogBG.Get(), LocalizationJsonParser::GetLocalizedText(it->second));
}

// Sizes the dialog's direct text children for the longest note before any is shown. Notes whose
// longest texts are 40, 120 and 75 reserve 120; an empty table reserves 0.
void UIManager::PrepareDialogTexts() {
    GameObject* panel = _dialogBG.Get();
    if (!panel) return;
    size_t longest = 0;
    for (const auto& [index, note] : LocalizationManager::notesDictionary)
        longest = std::max(longest, LocalizationJsonParser::LongestText(note));
    for (engine::Transform* child : panel->transform().children())
        if (auto* text = child->gameObject()->GetComponent<ui::Text>()) text->Reserve(longest);
}

void UIManager::HideDialog() {
    if (_dialogBG) _dialogBG->SetActive(false);
}

// Returns the same 1 second that the countdown uses, so a caller can wait for as long as the text
// stays up.
float UIManager::ShowDebugDialog(const std::string& text) {
    ShowLocalizedText(_dialogBG.Get(), text);
    // Drops the countdown of an earlier text. Without this, a second text shown 0.6 s after the
    // first would be hidden after only 0.4 s.
    _debugDialogTimer.Destroy();
    _debugDialogTimer = Timer::Countdown(1.f, {this, [this] { HideDialog(); }});
    return 1.f;
}

// ---- Power-up hints -------------------------------------------------------------------

void UIManager::ShowPupHint(PUP_TYPE pup) {
    auto it = _pupHintsDictionary.find(pup);
    GameObject* hint = it != _pupHintsDictionary.end() ? it->second.Get() : nullptr;
    if (!hint) {
        const std::string n = std::to_string(static_cast<int>(pup));
        WarnOnce("hint:" + n, "There is no hint for the power-up kind " + n + "; it is skipped");
        return;
    }
    // A hint over a hint: the first one ends here.
    if (_hintShowing) {
        // The old timeout has to stop before the new hint starts; left running, it would hide the
        // shared panel and unlock input under the new hint.
        engine::RoutineScheduler::Get().StopByTag(kPupHintTag);
        // Ends the first hint in full, including its unlock and its event, so each lock taken
        // below is matched by one unlock.
        EndPupHint(_hintPup);
    }
    // Comes after the replaced hint has ended, since that ending switches this same panel off.
    if (_pupInfoParent) _pupInfoParent->SetActive(true);
    if (PlayerController* p = Player()) p->LockInput();
    hint->SetActive(true);
    // The bars get the same hold time as the hint, so they start to fade as the hint goes away.
    ShowLetterbox(kPupHintTime);
    _hintShowing = true;
    _hintPup = pup;
    UpdatePauseButton();
    engine::RoutineScheduler::Get().StartOwned(*this, HidePupHint(pup), kPupHintTag);
}

engine::Routine UIManager::HidePupHint(PUP_TYPE pup) {
    co_await engine::WaitForSeconds{kPupHintTime};
    EndPupHint(pup);
}

// The single ending for a hint, reached from its timeout or from a newer hint replacing it.
// Missing objects are skipped, but the flag, the pause button and the event are handled
// regardless.
void UIManager::EndPupHint(PUP_TYPE pup) {
    if (auto it = _pupHintsDictionary.find(pup); it != _pupHintsDictionary.end())
        if (GameObject* hint = it->second.Get()) hint->SetActive(false);
    if (_pupInfoParent) _pupInfoParent->SetActive(false);
    _hintShowing = false;
    if (PlayerController* p = Player()) p->UnlockInput();
    UpdatePauseButton();
    // Raised last, so a listener sees input unlocked and no hint showing, and one that shows
    // another hint does not end this one twice.
    OnPupHint.Raise(pup);
}

// Answers from the panel's active flag, not from _hintShowing, so it is false when there is no
// panel.
bool UIManager::IsShowingPUPHint() const { return _pupInfoParent && _pupInfoParent->activeSelf(); }

// ---- Warp to the entrance -------------------------------------------------------------

void UIManager::ShowWarpToEntrance(std::function<void()> callback) {
    // The warp takes 0.75 s to fade to black, then waits 2 s, fades the text in for 2 s and out
    // for 2 s: 6.75 s before the callback runs.
    ui::Text* text = nullptr;
    if (_warpTextHolder) {
        _warpTextHolder->SetActive(true);
        text = ShowLocalizedText(_warpTextHolder.Get(), LocalizationJsonParser::RetrieveLocalizedHUDText("comic_warp_1"));
    } else {
        WarnOnce("no-warp-text", "The screens have no warp text; the warp goes on without it");
    }
    // Starts as transparent white, so the later fade to white changes alpha alone.
    if (text) text->color = Color{1.f, 1.f, 1.f, 0.f};
    _warpRunning = true;
    // Pausing stays off until finish turns it back on, which covers the text stage that runs on
    // game time.
    if (GameManager* gm = GameManager::Existing()) gm->CanPause = false;
    UpdatePauseButton();
    engine::Handle<UIManager> self = this;
    engine::Handle<ui::Text> textHandle = text;
    auto finish = [self, callback = std::move(callback)] {
        if (!self) return;
        if (callback) callback();
        // Looked up again because the callback may have destroyed the screen.
        UIManager* me = self.Get();
        if (!me) return;
        if (me->_warpTextHolder) me->_warpTextHolder->SetActive(false);
        if (GameManager* gm = GameManager::Existing()) gm->CanPause = true;
        me->_warpRunning = false;
        // Gives back the ownership that FadeInBlackCourtainSlide took, so respawn flashes work
        // again. The curtain is not faded out here.
        me->_curtainOwned = false;
        me->UpdatePauseButton();
    };
    FadeInBlackCourtainSlide(
        [self, textHandle, finish] {
            UIManager* me = self.Get();
            if (!me) return;
            // The text comes and goes on game time, then the warp goes on.
            engine::Sequence s = tween::NewSequence();
            s.AppendInterval(kWarpTextDelay);
            // The text is reached through its handle, as it may have gone during the fade to
            // black.
            if (ui::Text* t = textHandle.Get()) {
                s.Append(ui::ColorTo(*t, Color::White(), kWarpTextFade));
                s.Append(ui::ColorTo(*t, Color{1.f, 1.f, 1.f, 0.f}, kWarpTextFade));
            } else {
                // Waits 4 s, as long as the two text fades together, so the callback comes at the
                // same time with or without a text.
                s.AppendInterval(2.f * kWarpTextFade);
            }
            s.AppendCallback(finish);
            s.tween().SetTarget(engine::TweenTarget(me->gameObject()));
        },
        kWarpFade);
}

// ---- DVD pop-up ------------------------------------------------------------------------

void UIManager::ShowDvdsCollected() {
    GameObject* popup = _dvdsCollected.Get();
    if (!popup) return;
    GameObject* textParent = popup;
    for (engine::Transform* child : popup->transform().children())
        if (child->gameObject()->GetComponent<HUDTextLanguageSetup>()) {
            // The count goes to the first child that carries a language setup, or to the pop-up
            // itself if none does.
            textParent = child->gameObject();
            break;
        }
    const GameManager* gm = GameManager::Existing();
    ShowLocalizedText(textParent, DvdCountText(gm ? gm->DvdsCollected() : 0));
    // ShowLocalizedText activates only the object it was given, which may be a child, so the
    // pop-up is switched on separately.
    popup->SetActive(true);
    // Each DVD schedules its own hide: a second one within the 3 s changes
    // the count, and the first hide still comes 3 s after the first DVD.
    engine::Handle<UIManager> self = this;
    tween::DelayedCall(kDvdPopupTime, [self] {
        if (UIManager* me = self.Get()) me->HideDvdsCollected();
    }).SetTarget(engine::TweenTarget(gameObject()));
}

void UIManager::HideDvdsCollected() {
    if (GameObject* popup = _dvdsCollected.Get()) popup->SetActive(false);
}

// ---- Logos ------------------------------------------------------------------------------

void UIManager::ShowGloomLogo() { ShowLogo(_gloomLogo.Get()); }
void UIManager::ShowMabelsLogo() { ShowLogo(_mabelsLogo.Get()); }

// Plays a logo once over 4 s: 1 s in, 2 s held, 1 s out. The object is then destroyed, so a later
// call for the same logo finds an empty handle and only logs.
void UIManager::ShowLogo(ui::Image* logo) {
    if (!logo) {
        WarnOnce("no-logo", "A logo was to be shown that is not there (shown before, or never built); skipped");
        return;
    }
    GameManager* gm = GameManager::Existing();
    if (CameraController* cc = gm ? gm->CameraController.Get() : nullptr) cc->EnterCameraPanner(kLogoPan);
    GameObject* go = logo->gameObject();
    go->SetActive(true);
    // Set before the first fade step, so the logo does not appear at full strength when activated.
    SetLogoAlpha(go, 0.f);
    engine::Handle<GameObject> handle = go;
    auto alpha = [handle](float a) {
        if (GameObject* g = handle.Get()) SetLogoAlpha(g, a);
    };
    // The picture's alpha stands for the whole logo, since SetLogoAlpha writes the same value to
    // the picture and its texts.
    auto current = [handle] {
        GameObject* g = handle.Get();
        auto* image = g ? g->GetComponent<ui::Image>() : nullptr;
        return image ? image->color.a : 0.f;
    };
    engine::Sequence s = tween::NewSequence();
    s.Append(tween::FloatTo(current, alpha, 1.f, kLogoFadeIn, go));
    s.AppendInterval(kLogoHold);
    s.Append(tween::FloatTo(current, alpha, 0.f, kLogoFadeOut, go).SetEase(Ease::Linear));
    s.AppendCallback([handle] {
        if (GameObject* g = handle.Get()) engine::Destroy(g);
        GameManager* m = GameManager::Existing();
        // Pairs with the EnterCameraPanner call above; the camera is looked up afresh because it
        // may have changed during the 4 s.
        if (CameraController* cc = m ? m->CameraController.Get() : nullptr) cc->ExitCameraPanner();
    });
    s.tween().SetTarget(engine::TweenTarget(go));
}
