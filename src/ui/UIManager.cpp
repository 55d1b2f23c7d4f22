/*
 * Runs the pause menu, the quit to the main menu, the jetpack bar, the save indicator and the
 * panels beside the game view. ShowPause fills and shows the menu with its input gate closed; a
 * routine opens the gate after the hold, and from then on Update passes input to the menu's
 * navigator. Reset is the way back to play, used both when the screen is enabled and by
 * ResumeGame. The flags for slides, endings and level loads decide in CanOpenPauseMenu whether a
 * menu may open, and a pause that was put off waits in _pauseDeferred until Update can start it.
 */
#include "ui/UIManager.hpp"

#include <algorithm>
#include <cmath>

#include "audio/SoundManager.hpp"
#include "camera/CameraController.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/store/SettingsStore.hpp"
#include "core/utils/Utils.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/Camera.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiSystem.hpp"
#include "engine/tween/Tweens.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "localization/HUDText.hpp"
#include "localization/LocalizationJsonParser.hpp"
#include "platform/PlatformManager.hpp"
#include "player/PlayerController.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/input/PlayerControllerActions.hpp"
#include "ui/menu/OptionsScreen.hpp"
#include "world/InteractionsManager.hpp"

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

namespace {
// The gate's routine is stopped by its tag on a reopen, a reset and destruction; the quit routine
// only on destruction.
constexpr const char* kPauseGateTag = "pause-input-hold";
constexpr const char* kQuitTag = "quit-to-menu";
}  // namespace

void UIManager::Register() { engine::ComponentRegistry::Get().Register<UIManager>("UIManager"); }

UIManager::~UIManager() = default;

void UIManager::SingletonAwake() {
    Singleton<UIManager>::SingletonAwake();
    // Everything below looks for the canvas and its elements, so they have to be built first.
    Build();
    // Creation, in the order of the screens' set-up.
    for (const PupHintTypeImage& hint : pupHints) _pupHintsDictionary[hint.type] = hint.image;
    if (engine::Transform* info = transform().Find("InGameCanvas/PupInfo")) {
        _pupInfoParent = info->gameObject();
        info->gameObject()->SetActive(false);
    }
    _canGoNextSlide = false;
    // Both bars are hidden through the bottom bar's parent, which is remembered so it can be
    // switched as a whole.
    if (_letterboxBottom)
        if (engine::Transform* parent = _letterboxBottom->transform().parent()) {
            _letterboxParent = parent->gameObject();
            parent->gameObject()->SetActive(false);
        }
    if (_warpTextHolder) _warpTextHolder->SetActive(false);
    SetupCheckerboard();
    // The lambda holds a bare this, so the connection is kept for OnDestroy to cut.
    if (_canvas) _resizeConnection = _canvas->onResize.Connect([this](Vec2) { SetupCheckerboard(); });
}

void UIManager::SetupCheckerboard() {
    // The panels cover the window outside the 16:9 game view (the front
    // end's letterbox), rebuilt whenever the window changes.
    if (!_checkerboardParent || !_canvas || _checkerPanels.size() < 2) return;
    ui::RectTransform* a = _checkerPanels[0].Get();
    ui::RectTransform* b = _checkerPanels[1].Get();
    if (!a || !b) return;
    const Vec2 size = _canvas->size();
    const Vec2 view = ui::Canvas::kReferenceResolution;
    // Share of the canvas width that one side bar takes. If the view were 1600 wide and the canvas
    // 2000, that is 200 / 2000 = 0.1, so one panel spans 0 to 0.1 and the other 0.9 to 1. The half
    // unit of slack keeps rounding from producing a hairline bar.
    const float sideBars = size.x > view.x + 0.5f ? (size.x - view.x) * 0.5f / size.x : 0.f;
    const float flatBars = size.y > view.y + 0.5f ? (size.y - view.y) * 0.5f / size.y : 0.f;
    // When the canvas fits the view both shares are 0; the flat branch below then gives panels of
    // no height, under a parent that is off.
    _checkerboardParent->SetActive(sideBars > 0.f || flatBars > 0.f);
    for (ui::RectTransform* panel : {a, b})
        if (auto* image = panel->gameObject()->GetComponent<ui::Image>())
            image->sprite = sideBars > 0.f ? "ui_checker_side" : "ui_checker_flat";
    if (sideBars > 0.f) {
        a->anchorMin = {0.f, 0.f}, a->anchorMax = {sideBars, 1.f};
        b->anchorMin = {1.f - sideBars, 0.f}, b->anchorMax = {1.f, 1.f};
    } else {
        a->anchorMin = {0.f, 1.f - flatBars}, a->anchorMax = {1.f, 1.f};
        b->anchorMin = {0.f, 0.f}, b->anchorMax = {1.f, flatBars};
    }
    // With no extra size or offset, the anchors alone give the extent of each panel.
    a->sizeDelta = b->sizeDelta = {0.f, 0.f};
    a->anchoredPosition = b->anchoredPosition = {0.f, 0.f};
}

void UIManager::OnEnable() {
    // Connected here and cut in OnDisable, so a disabled screen does not react to deaths, respawns
    // or level changes.
    _diesConnection = PlayerController::OnPlayerDies.Connect([this] { OnPlayerDies(); });
    _respawnConnection = PlayerController::OnPlayerRespawn.Connect([this] { OnPlayerRespawn(); });
    _levelChangeConnection = LevelManager::OnWillChangeLevel.Connect([this] { LevelTransitionBlack(); });
    if (_saveIndicator) {
        _saveIndicator->SetActive(true);
        _saveIndicator->SetActive(false);
    }
    if (_blackCourtain) _blackCourtain->gameObject()->SetActive(true);
    // Made with the common scene: the curtain stays black until the first
    // level is ready (its start-up lifts it and unpauses).
    _awaitingLevelReady = true;
    // False leaves the game's own pause state alone: only the screens return to their playing
    // state here.
    Reset(false);
    UpdatePauseButton();
}

void UIManager::OnDisable() {
    _diesConnection.Disconnect();
    _respawnConnection.Disconnect();
    _levelChangeConnection.Disconnect();
}

void UIManager::OnDestroy() {
    // What this screen started must not outlive it: the routines bound to it
    // end with it, the tweens end with their elements; the rest goes here.
    if (auto* rs = engine::RoutineScheduler::Current()) {
        rs->StopByTag(kPauseGateTag);
        rs->StopByTag(kQuitTag);
    }
    _saveIndicatorTimer.Destroy();
    _debugDialogTimer.Destroy();
    _logoTimer.Destroy();
    _resizeConnection.Disconnect();
    _optionsClosed.Disconnect();
    // A hint cut short (a quit during it) still counts as seen.
    if (_hintShowing) {
        // Lowered before the event, so the flag is already down while the listeners run.
        _hintShowing = false;
        OnPupHint.Raise(_hintPup);
    }
}

void UIManager::WarnOnce(const std::string& key, const std::string& what) {
    // insert reports true only for a key not seen before, so a later report under the same key
    // stays silent even if its text differs.
    if (_warned.insert(key).second) Log.Warning(what);
}

void UIManager::SetPauseReason(const std::string& reason) {
    if (!_reason) return;
    _reason->SetText(reason);
    _reason->gameObject()->SetActive(!reason.empty());
}

float UIManager::JetpackFill(float jetpackTimer, float jetpackDuration) {
    // Written as a negated test so that a NaN duration also gives an empty bar; a plain "<= 0"
    // would let it through. The timer is checked separately because clamp does not repair NaN. A
    // timer of 1.5 with a duration of 6 fills 0.25, and a timer of 9 fills 1.
    if (!(jetpackDuration > 0.f) || !std::isfinite(jetpackTimer)) return 0.f;
    return std::clamp(jetpackTimer / jetpackDuration, 0.f, 1.f);
}

std::string UIManager::DvdCountText(int dvds) {
    std::string format = LocalizationJsonParser::RetrieveLocalizedHUDText("menu_dvds");
    // A text without the placeholder would lose the count, so the English form stands in: 7 then
    // reads "7/20 DVDs".
    if (format.find("{0}") == std::string::npos) format = "{0}/20 DVDs";
    return LocalizationJsonParser::ReplacePlaceholder(format, std::to_string(dvds));
}

void UIManager::ShowPause() {
    GameManager* gm = GameManager::Existing();
    PlayerController* player = gm ? gm->PlayerController.Get() : nullptr;
    // Reset switches the character's input on again, as it does the touch buttons disabled below.
    if (player) player->CharacterInput().SetEnabled(false);
    ui::UiSystem::Get().SetCursorVisible(true);
    if (OptionsScreen* options = _optionsScreen.Get()) options->ToggleOptionsMenuVisibility(false);
    if (_pauseMenu) _pauseMenu->SetActive(true);
    if (_ingamePauseBtn) _ingamePauseBtn->SetActive(false);
    if (ApplicationManager* app = ApplicationManager::Existing()) app->DisableTouchButtons();
    // A curtain or letterbox left half-faded does not cover the menu.
    for (ui::Image* image : {_letterboxTop.Get(), _letterboxBottom.Get(), _blackCourtain.Get()})
        if (image) image->drawEnabled = false;
    // Without a game manager the menu still opens, with a time and a count of zero.
    if (_timer) _timer->SetText(Utils::FormatTime(gm ? gm->playTime : 0.f));
    if (_dvds) _dvds->SetText(DvdCountText(gm ? gm->DvdsCollected() : 0));
    const LevelManager* lm = LevelManager::Existing();
    const bool bonus = lm && lm->currLevelName == kBonusLevel;
    if (_dvds) _dvds->gameObject()->SetActive(!bonus);
    // Only the group of this build's kind is live; the other stays off.
    const bool mobile = Hob::PlataformUtils::PlatformUtils::IsMobileBuild();
    if (_standaloneBtns) _standaloneBtns->SetActive(!mobile);
    if (_mobileBtns) _mobileBtns->SetActive(mobile);
    // Only the live group's pair is set; the other group is off as a whole, so the state of its
    // entries does not show.
    GameObject* giveUp = mobile ? _mobileGiveUp.Get() : _giveUp.Get();
    GameObject* quit = mobile ? _mobileQuit.Get() : _quit.Get();
    if (giveUp) giveUp->SetActive(bonus);
    if (quit) quit->SetActive(!bonus);
    // Each opening starts on the first item, whatever was selected before.
    if (_pauseMenuHandler) _pauseMenuHandler->SelectMenuItem(0, false);
    _canHandlePauseInput = false;
    // Open now: a pause waiting for its moment has had it.
    _pauseDeferred = false;
    // Pointer and touch presses wait for the hold as the keys do.
    SetPauseButtonsInteractable(false);
    // The hold runs on real time (the game's time scale is 0 while paused);
    // a reopen restarts it rather than letting an older one open the gate.
    auto& rs = engine::RoutineScheduler::Get();
    rs.StopByTag(kPauseGateTag);
    rs.StartOwned(*this, OpenPauseInputAfterHold(), kPauseGateTag);
    // Raised last, so listeners find the menu filled in and its gate still closed.
    OnShowPause.Raise();
}

engine::Routine UIManager::OpenPauseInputAfterHold() {
    co_await engine::WaitForSecondsRealtime{kPauseInputHold};
    // Keys and pointer presses are let in together. A reset or a reopen stops this routine by its
    // tag first, so a hold from an earlier opening cannot open the gate.
    _canHandlePauseInput = true;
    SetPauseButtonsInteractable(true);
}

void UIManager::SetPauseButtonsInteractable(bool on) {
    // Covers the entries of both button groups, so callers need not know which one is live.
    for (GameObject* entry : {_resume.Get(), _options.Get(), _quit.Get(), _giveUp.Get(), _mobileClose.Get(),
                              _mobileResume.Get(), _mobileOptions.Get(), _mobileQuit.Get(), _mobileGiveUp.Get()})
        if (entry)
            if (auto* b = entry->GetComponent<ui::Button>()) b->interactable = on;
}

// Reset calls this with false when the menu closes; the next ShowPause and its hold set all these
// entries again.
void UIManager::SetMobileButtonsInteractable(bool allButClose) {
    // While playing only the close mark answers (the menu is hidden anyway).
    for (GameObject* entry : {_mobileResume.Get(), _mobileOptions.Get(), _mobileQuit.Get(), _mobileGiveUp.Get()})
        if (entry)
            if (auto* b = entry->GetComponent<ui::Button>()) b->interactable = allButClose;
    // A menu closed before its hold ended leaves the close mark off, so it is turned back on here.
    if (_mobileClose)
        if (auto* b = _mobileClose->GetComponent<ui::Button>()) b->interactable = true;
}

// A missing manager does not block the menu. The wait for a ready level blocks it only while the
// game is paused: after the unpause the flag can stay up until the next Update, and a pause in
// between is allowed.
bool UIManager::CanOpenPauseMenu() const {
    if (_isShowingSlides || _endingStarted) return false;
    if (const LevelManager* lm = LevelManager::Existing(); lm && lm->isLoadingLevel) return false;
    // After a load the game stays paused until the level is ready.
    if (_awaitingLevelReady)
        if (const GameManager* gm = GameManager::Existing(); gm && gm->paused) return false;
    return true;
}

void UIManager::DeferPauseMenu() {
    // Logged for the first request only; further ones join the pause that is already waiting.
    if (!_pauseDeferred) Log.Debug("The pause menu cannot open now; it opens once play goes on");
    _pauseDeferred = true;
}

void UIManager::UpdatePauseButton() {
    if (!_ingamePauseBtn) return;
    const GameManager* gm = GameManager::Existing();
    const bool playing = gm && !gm->paused && gm->CanPause;
    // A running hint or warp hides the button even though CanOpenPauseMenu does not look at
    // either. Update calls this each frame, so a change made elsewhere shows by the next one.
    _ingamePauseBtn->SetActive(playing && CanOpenPauseMenu() && !_hintShowing && !_warpRunning);
}

void UIManager::Update() {
    GameManager* gm = GameManager::Existing();
    const LevelManager* lm = LevelManager::Existing();
    if (_awaitingLevelReady && gm && !gm->paused && !_isShowingSlides && !(lm && lm->isLoadingLevel)) {
        // The level-ready unpause came. The level's start-up lifts the
        // curtain just before it; one that did not gets it lifted here.
        // (While the load runs the game is not paused yet: that is no
        // level-ready.)
        _awaitingLevelReady = false;
        ui::Image* curtain = _blackCourtain.Get();
        // Lifts only a curtain that is black, at rest and not held by a sequence. One that is
        // already fading is left to finish.
        if (curtain && curtain->isActiveAndEnabled() && curtain->color.a > 0.99f && !_curtainOwned &&
            !engine::tween::IsTweening(curtain))
            HideBlackCourtain(0.f);
    }
    // Slides come first, so a press in a frame that shows them does not also reach the pause menu.
    if (_isShowingSlides) {
        SlideInput();
    } else if (_canHandlePauseInput && gm && gm->paused) {
        // While the options screen is shown it reads the input itself.
        const OptionsScreen* options = _optionsScreen.Get();
        const bool optionsShown = options && options->gameObject()->activeSelf();
        if (!optionsShown && _pauseMenu && _pauseMenu->activeInHierarchy() && _pauseMenuHandler)
            _pauseMenuHandler->HandleInput();
    }
    // A pause that could not open (a device detached during a load or the
    // slides) opens once play goes on.
    if (_pauseDeferred && gm && !gm->paused && gm->CanPause && CanOpenPauseMenu()) {
        // Cleared before the call, so one deferral makes one attempt instead of a new one each
        // frame.
        _pauseDeferred = false;
        gm->PauseGame(true, true, 0.f);
    }
    // Comes last, so the button reflects what this frame changed above.
    UpdatePauseButton();
}

void UIManager::ResumeGame() {
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayAndDestroy(acceptMenuClip, 1.f);
    // Set before Reset gives the character its input back.
    if (GameManager* gm = GameManager::Existing())
        if (PlayerController* player = gm->PlayerController.Get()) player->HACKjustUnlockedInput = true;
    // Input state is cleared ahead of Reset as well, so the press that closed the menu is not
    // carried over into play.
    if (ApplicationManager* app = ApplicationManager::Existing())
        if (app->Input()) app->Input()->ClearInputState();
    Reset(true);
}

void UIManager::Reset(bool canUnpauseGame) {
    if (!Hob::PlataformUtils::PlatformUtils::IsMobileBuild()) ui::UiSystem::Get().SetCursorVisible(false);
    if (_pauseMenu) _pauseMenu->SetActive(false);
    if (OptionsScreen* options = _optionsScreen.Get()) options->ToggleOptionsMenuVisibility(false);
    SetPauseReason("");
    _canHandlePauseInput = false;
    // A hold still running would otherwise open the gate after the menu has closed.
    if (auto* rs = engine::RoutineScheduler::Current()) rs->StopByTag(kPauseGateTag);
    if (canUnpauseGame)
        if (GameManager* gm = GameManager::Existing()) gm->UnpauseGame(true);
    // ShowPause turned off only the drawing of these images, so turning it on again shows them in
    // whatever state their fades have reached.
    for (ui::Image* image : {_letterboxTop.Get(), _letterboxBottom.Get(), _blackCourtain.Get()})
        if (image) image->drawEnabled = true;
    GameManager* gm = GameManager::Existing();
    PlayerController* player = gm ? gm->PlayerController.Get() : nullptr;
    if (player) {
        player->IgnoreNextGroundPoundAudio();
        // Drops the speed left from before the pause, so the character does not run on from it.
        player->normalizedHorizontalSpeed = 0.f;
    }
    if (ApplicationManager* app = ApplicationManager::Existing()) app->EnableTouchButtons();
    // Has to follow the unpause above, because the button stays hidden while the game counts as
    // paused.
    UpdatePauseButton();
    SetMobileButtonsInteractable(false);
    // The character gets its input last, once the screens are back in place.
    if (player) player->CharacterInput().SetEnabled(true);
}

void UIManager::ShowOptionsScreen() {
    // The gate counts here too, so the options cannot be opened during the hold.
    if (!_pauseMenu || !_pauseMenu->activeInHierarchy() || !_canHandlePauseInput) return;
    OptionsScreen* options = _optionsScreen.Get();
    if (!options) return;
    // The menu's panel goes while the options are over it (its words would
    // show through their shade).
    if (_pausePanel) _pausePanel->SetActive(false);
    options->ToggleOptionsMenuVisibility(true);
}

void UIManager::OnOptionsScreenClosed() {
    // Brings back the panel that ShowOptionsScreen hid.
    if (_pausePanel) _pausePanel->SetActive(true);
    if (_pauseMenuHandler) _pauseMenuHandler->SelectMenuItem(1, false);
}

void UIManager::OnQuitGame() {
    if (_isQuittingHackDontUse) return;
    _isQuittingHackDontUse = true;
    const LevelManager* lm = LevelManager::Existing();
    // Without a level manager this counts as an ordinary level, so the game is saved.
    if (!(lm && lm->currLevelName == kBonusLevel)) {
        Log.Debug("Quit to the main menu: saving");
        if (InteractionsManager* im = InteractionsManager::Existing()) im->SaveGame();
    }
    // The wait runs as a routine, so frames go on while the save is being written.
    engine::RoutineScheduler::Get().StartOwned(*this, QuitWhenSaved(), kQuitTag);
}

engine::Routine UIManager::QuitWhenSaved() {
    // The handler is looked up again each frame: with none present there is nothing to wait for
    // and the quit goes on.
    while (IPlatformSaveLoadHandler* saves = PlatformManager::SaveLoadHandler()) {
        if (!saves->IsBusy()) break;
        co_await engine::WaitForNextFrame{};
    }
    // "saved" once the value is on disk, not only handed to the store's writer.
    const LevelManager* lm = LevelManager::Existing();
    if (!(lm && lm->currLevelName == kBonusLevel)) {
        if (Prefs::HasStore()) Prefs::Store().WaitForPendingWrites();
        Log.Debug("Quit to the main menu: saved");
    }
    // Lowered before the load, so quitting can be asked for again if the main menu does not come
    // up.
    _isQuittingHackDontUse = false;
    LoadMainMenu();
}

void UIManager::LoadMainMenu() {
    if (LevelManager* lm = LevelManager::instance()) lm->LoadMainMenu();
}

void UIManager::ActivateJetpackBar() {
    if (!_jetpackBar) return;
    _jetpackBar->gameObject()->SetActive(true);
    // Follows the activation because PlaceJetpackBar skips an inactive bar; otherwise the bar
    // would show at its old place until the next update.
    PlaceJetpackBar();
}

void UIManager::DeactivateJetpackBar() {
    if (_jetpackBar) _jetpackBar->gameObject()->SetActive(false);
}

void UIManager::UpdateJetpackBar(float jetpackTimer) {
    PlaceJetpackBar();
    GameManager* gm = GameManager::Existing();
    PlayerController* player = gm ? gm->PlayerController.Get() : nullptr;
    if (_jetpackGoo && player) _jetpackGoo->fillAmount = JetpackFill(jetpackTimer, player->jetpackDuration);
}

void UIManager::PlaceJetpackBar() {
    if (!_jetpackBar || !_jetpackBar->gameObject()->activeInHierarchy()) return;
    GameManager* gm = GameManager::Existing();
    PlayerController* player = gm ? gm->PlayerController.Get() : nullptr;
    engine::Camera* cam = engine::Camera::main();
    if (!player || !cam) return;
    // Along the character's own up (its rotation about z, degrees).
    const float angle = player->transform().rotation() * 3.14159265f / 180.f;
    const engine::Vec3 at = player->transform().position();
    // The up direction (0, 1) turned by the angle is (-sin, cos). Upright, the bar sits 0.32 above
    // the origin; at 90 degrees it sits 0.32 towards negative x, and at 180 degrees 0.32 below.
    const engine::Vec3 world{at.x - std::sin(angle) * kJetpackBarHeight, at.y + std::cos(angle) * kJetpackBarHeight,
                             at.z};
    const engine::Vec3 v = cam->WorldToViewportPoint(world);
    // The canvas holds the 16:9 game view, centred, as exactly the reference
    // resolution at any window shape; the camera's viewport is a part of it.
    const engine::Rect r = cam->rect();
    const Vec2 view = ui::Canvas::kReferenceResolution;
    // A camera rectangle without a width or height is treated as covering the full view on that
    // axis.
    const float w = r.width > 0.f ? r.width : 1.f, h = r.height > 0.f ? r.height : 1.f;
    // Centre of the camera's rectangle, measured from the middle of the view. A full rectangle
    // gives 0; one on the left half (x 0, width 0.5) gives 0.25 - 0.5 = -0.25 of the view's width.
    const float cx = (r.x + 0.5f * w - 0.5f) * view.x, cy = (r.y + 0.5f * h - 0.5f) * view.y;
    // The viewport point runs from 0 to 1 with 0.5 in the middle, scaled to the camera's share of
    // the view. For that left half, v.x = 1 adds 0.25 to the -0.25 and lands on the middle of the
    // canvas, the rectangle's right edge.
    _jetpackBar->anchoredPosition = {cx + (v.x - 0.5f) * view.x * w, cy + (v.y - 0.5f) * view.y * h};
}

void UIManager::ShowSaveIndicator() {
    if (!_saveIndicator) return;
    _saveIndicator->SetActive(true);
    // Drops an earlier countdown, which would cut the new showing short: saves at 0 s and 0.6 s
    // keep the mark on until 1.6 s.
    _saveIndicatorTimer.Destroy();
    _saveIndicatorTimer = Timer::Countdown(kSaveIndicatorTime, {this, [this] {
                                                                    if (_saveIndicator)
                                                                        _saveIndicator->SetActive(false);
                                                                }});
}

// These getters return plain pointers that can be null, so callers should test them and fetch them
// anew rather than keep them past the screen's life.
ui::Canvas* UIManager::canvas() const { return _canvas.Get(); }
GameObject* UIManager::pauseMenu() const { return _pauseMenu.Get(); }
ui::Text* UIManager::timerText() const { return _timer.Get(); }
ui::Text* UIManager::dvdsText() const { return _dvds.Get(); }
ui::Text* UIManager::pauseReasonText() const { return _reason.Get(); }
GameObject* UIManager::resumeButton() const { return _resume.Get(); }
GameObject* UIManager::quitButton() const { return _quit.Get(); }
GameObject* UIManager::giveUpButton() const { return _giveUp.Get(); }
ui::RectTransform* UIManager::jetpackBar() const { return _jetpackBar.Get(); }
ui::Image* UIManager::jetpackGoo() const { return _jetpackGoo.Get(); }
GameObject* UIManager::saveIndicator() const { return _saveIndicator.Get(); }
