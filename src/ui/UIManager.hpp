#pragma once
// The in-game screens, on the canvas of the common scene ("InGameCanvas",
// built in code when the component wakes): the pause menu (play time, DVD
// count, resume, options, quit or give up) and the options screen over it, the jetpack heat bar over the character,
// the save indicator, the letterbox bars and the black and white curtains,
// the note dialog, the DVD pop-up, the power-up hints, the warp text, the
// title logos and the comic slides of the intros and endings.
//
// Sources, by concern: UIManager.cpp (creation, pause menu, quit, jetpack
// bar, save indicator, the frame), UIManagerCurtains.cpp (letterbox and
// curtains), UIManagerSlides.cpp (slide screens and endings),
// UIManagerPopups.cpp (dialog, hints, warp text, DVD pop-up, logos), and
// InGameCanvas.cpp (the layout of every element).
//
// Ownership: every routine this screen starts is bound to it, every timer
// callback carries it as owner, and every tween targets one of its elements
// (or its object), so when the screen is destroyed (the common scene
// unloads on the way back to the main menu) nothing it started runs on.
//
// Pause: GameManager.PauseGame opens the menu through ShowPause. For the
// first 0.25 s of real time the menu reads no input and its buttons take no
// press; then its navigator walks the items each frame (desktop builds) or
// its touch buttons are pressed directly (touch builds). One button group is
// live per build. Its options entry (item 1) shows the options screen over
// the menu; while that screen is shown it reads the input and the menu does
// not; when it closes the menu's cursor is back on the options entry, and
// Pause resumes the game straight from it. No menu opens while slides are shown or while a level is
// loading (until the level-ready unpause); a device detached then opens the
// menu as soon as it can.
//
// The curtain: a sequence (the warp, an ending, the slides) that fades the
// curtain in owns it until it ends; a respawn flash meanwhile leaves the
// curtain alone, so the sequence's fade always completes.

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/frame/Singleton.hpp"
#include "core/log/HobLog.hpp"
#include "engine/object/Connection.hpp"
#include "engine/object/Event.hpp"
#include "engine/object/Object.hpp"
#include "engine/routine/Routine.hpp"
#include "localization/HUDTextMap.hpp"
#include "player/PlayerTypes.hpp"
#include "timers/Timer.hpp"
#include "ui/UiMenuHandler.hpp"

namespace engine {
class GameObject;
namespace ui {
class Button;
class Canvas;
class Image;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine
class OptionsScreen;

class UIManager : public Singleton<UIManager> {
public:
    static inline const Hob::LogSystem::HobLog<UIManager> Log{};
    /// The level whose pause menu offers give-up instead of quit.
    static constexpr const char* kBonusLevel = "Level7";
    /// Real seconds the pause menu ignores input after it opens.
    static constexpr float kPauseInputHold = 0.25f;
    /// Seconds the save indicator stays on.
    static constexpr float kSaveIndicatorTime = 1.f;
    /// World units above the character's origin where the jetpack bar sits.
    static constexpr float kJetpackBarHeight = 0.32f;
    /// Seconds (game time) a power-up hint stays.
    static constexpr float kPupHintTime = 3.f;
    /// Real seconds a slide waits for a press before it moves on by itself.
    static constexpr float kAutoSlideTime = 6.f;
    /// Frames between a press on a slide and the next slide.
    static constexpr int kSlidePressFrames = 10;

    /// One story screen: the slides under `slidesParent`, shown one at a
    /// time; `OnSlidesFinished` runs after the last one (once per showing).
    struct SlideScreen {
        engine::Handle<engine::GameObject> slidesParent;
        std::vector<engine::Handle<engine::GameObject>> slides;
        std::function<void()> OnSlidesFinished;
        int32_t currSlide = 0;
        /// The music theme played as the first slide shows (the endings');
        /// no loop leaves the music as it is.
        std::string themeIntro, themeLoop;
    };
    /// The hint shown for one kind of power-up.
    struct PupHintTypeImage {
        PUP_TYPE type = PUP_TYPE::BalletSuit;
        engine::Handle<engine::GameObject> image;
    };

    /// Raised by ShowPause, after the menu is shown.
    engine::Event<> OnShowPause;
    std::string acceptMenuClip = "Sounds/SFX/menuconfirm";  ///< played when the game resumes
    /// Raised when a power-up hint ends, and when one is cut short (the
    /// screen destroyed during it); the achievements listen.
    engine::Event<PUP_TYPE> OnPupHint;

    SlideScreen introSlideScreen, endgameSlideScreen, mabelsEndgameSlideScreen, mabelsIntroSlideScreen;
    std::vector<PupHintTypeImage> pupHints;

    // ---- Pause menu ------------------------------------------------------------------
    virtual void ShowPause();
    /// Closes the pause menu and resumes the game (the menu navigator's Pause).
    virtual void ResumeGame();
    /// Puts the in-game screens back into their playing state; unpauses the
    /// game (with its audio) when `canUnpauseGame`.
    void Reset(bool canUnpauseGame);
    /// Saves (except in the bonus level), waits for the save to be written
    /// and loads the main menu. A second request while one runs is ignored.
    void OnQuitGame();
    /// Back to the main menu without saving (give-up).
    void LoadMainMenu();
    /// The pause menu's options entry: the options screen over the menu,
    /// which reads no input until the screen closes.
    void ShowOptionsScreen();
    /// The options screen closed: the pause menu selects its options entry.
    void OnOptionsScreenClosed();
    /// Whether a pause with the menu may open now: not while slides are
    /// shown, a level loads or waits for its level-ready unpause, or an
    /// ending runs. GameManager asks before it pauses with the menu.
    bool CanOpenPauseMenu() const;
    /// A pause with the menu that could not open now (a device detached
    /// during a load or slides) opens as soon as it can.
    void DeferPauseMenu();
    bool pauseMenuDeferred() const { return _pauseDeferred; }

    // ---- HUD ---------------------------------------------------------------------------
    /// Places the bar over the character and fills it with
    /// `jetpackTimer / jetpackDuration`, clamped to 0..1 (empty for a
    /// duration of 0 or less).
    virtual void UpdateJetpackBar(float jetpackTimer);
    virtual void ActivateJetpackBar();
    virtual void DeactivateJetpackBar();
    /// Shows the save mark for one second.
    virtual void ShowSaveIndicator();

    // ---- Letterbox and curtains (UIManagerCurtains.cpp) ----------------------------
    /// Letterbox bars in over 0.1 s (game time); out again `hideTime`
    /// seconds later when it is above 0. A new call cancels a pending hide.
    void ShowLetterbox(float hideTime);
    /// Fades the black curtain in over `time` real seconds (ease in-sine);
    /// with `autoHide` it fades out again when in. `autoHideDelay` is unused.
    void ShowBlackCourtain(bool autoHide, float time, float autoHideDelay);
    /// Fades the black curtain out over 0.3 real seconds, then switches it
    /// off; allows the next slide at once. `delay` is unused. The level's
    /// start-up calls this (then unpauses) when the level is ready.
    void HideBlackCourtain(float delay);
    /// The curtain black at once, its tweens stopped (a level is about to
    /// change); the in-game pause button hides until the level is ready.
    void LevelTransitionBlack();
    /// The character died: the letterbox for a second.
    void OnPlayerDies();
    /// The character came back: a short curtain flash, unless a sequence
    /// owns the curtain.
    void OnPlayerRespawn();
    /// The white curtain fades in over 5 s (game time), then goes off.
    virtual void ActivateWhiteCourtain();
    /// A sequence (warp, ending, slides) holds the curtain.
    bool curtainOwnedBySequence() const { return _curtainOwned; }

    // ---- Dialog, hints, pop-ups (UIManagerPopups.cpp) -------------------------------
    /// The text of note `index` (until HideDialog). A note missing from the
    /// notes table is logged once and shows nothing.
    virtual void ShowDialog(int index);
    /// Room in the dialog panel's texts for the longest note in any language
    /// (when a level is ready: a note read in play then allocates nothing).
    void PrepareDialogTexts();
    virtual void HideDialog();
    /// `text` in the dialog for one second; answers 1.
    float ShowDebugDialog(const std::string& text);
    /// Writes `text` into the language variant of `parent` and switches it
    /// on; answers the text element (none, logged once per panel, when the
    /// panel has no child with a text).
    engine::ui::Text* ShowLocalizedText(engine::GameObject* parent, const std::string& text);
    /// The hint of a power-up (the player's input stays locked until it
    /// ends, 3 s of game time later). A kind without a hint (the endless
    /// jetpack) is logged once and skipped.
    virtual void ShowPupHint(PUP_TYPE pup);
    virtual bool IsShowingPUPHint() const;
    /// The warp text; `callback` runs when it has faded (pausing is not
    /// allowed meanwhile).
    virtual void ShowWarpToEntrance(std::function<void()> callback);
    /// The DVD pop-up, hidden 3 s (game time) later.
    virtual void ShowDvdsCollected();
    void HideDvdsCollected();
    virtual void ShowGloomLogo();
    virtual void ShowMabelsLogo();

    // ---- Slides and endings (UIManagerSlides.cpp) -----------------------------------
    virtual bool isShowingSlides() const { return _isShowingSlides; }
    virtual void ShowIntroZerada();
    virtual void ShowMabelIntroZerada();
    /// The main game's ending: a 5 s fade to black, the last level goes,
    /// then the ending slides and the credits ("EndingCredits").
    virtual void ShowEndgameZerada();
    /// The bonus mode's ending slides, then its credits.
    virtual void ShowMabelEndZerada();
    /// The end of an intro: the slides go, play resumes once the level is ready.
    void ResumeGameFromIntro();
    void ShowEndgameCredits();
    void ShowMabelEndgameCredits();
    void HideBlackCourtainIntro();
    void InitFirstSlide();
    void NextSlide();
    void ActivateNextSlide();
    /// Fades the curtain to black over `duration` real seconds, then calls
    /// `onComplete`; the curtain belongs to the running sequence from now on.
    void FadeInBlackCourtainSlide(std::function<void()> onComplete, float duration);
    bool canGoNextSlide() const { return _canGoNextSlide; }
    bool waitBeforeNextSlide() const { return _waitBeforeNextSlide; }
    const SlideScreen& currentSlideScreen() const { return _currentSlideScreen; }
    /// An ending has started: nothing is saved from here on.
    bool endingStarted() const { return _endingStarted; }

    /// The fill of the jetpack bar for a timer and a duration (0..1).
    static float JetpackFill(float jetpackTimer, float jetpackDuration);
    /// "7/20 DVDs" in the current language.
    static std::string DvdCountText(int dvds);

    // The built screen elements (tests and the desktop shell read them).
    engine::ui::Canvas* canvas() const;
    engine::GameObject* pauseMenu() const;
    engine::ui::Text* timerText() const;
    engine::ui::Text* dvdsText() const;
    /// A line under the title saying why the game paused ("" hides it).
    engine::ui::Text* pauseReasonText() const;
    engine::GameObject* resumeButton() const;
    engine::GameObject* quitButton() const;
    engine::GameObject* giveUpButton() const;
    engine::GameObject* optionsButton() const { return _options.Get(); }
    engine::GameObject* mobileOptionsBtn() const { return _mobileOptions.Get(); }
    OptionsScreen* optionsScreen() const { return _optionsScreen.Get(); }
    engine::GameObject* standalonePauseMenuBtns() const { return _standaloneBtns.Get(); }
    engine::GameObject* mobilePauseMenuBtns() const { return _mobileBtns.Get(); }
    engine::GameObject* mobileQuitBtn() const { return _mobileQuit.Get(); }
    engine::GameObject* mobileGiveUpBtn() const { return _mobileGiveUp.Get(); }
    engine::GameObject* ingamePauseBtn() const { return _ingamePauseBtn.Get(); }
    engine::ui::RectTransform* jetpackBar() const;
    engine::ui::Image* jetpackGoo() const;
    engine::GameObject* saveIndicator() const;
    engine::ui::Image* blackCourtain() const { return _blackCourtain.Get(); }
    engine::ui::Image* whiteCourtain() const { return _whiteCourtain.Get(); }
    engine::ui::Image* letterboxTop() const { return _letterboxTop.Get(); }
    engine::ui::Image* letterboxBottom() const { return _letterboxBottom.Get(); }
    engine::GameObject* letterboxParent() const { return _letterboxParent.Get(); }
    engine::GameObject* checkerboardParent() const { return _checkerboardParent.Get(); }
    engine::GameObject* dialogBG() const { return _dialogBG.Get(); }
    engine::GameObject* warpTextHolder() const { return _warpTextHolder.Get(); }
    engine::GameObject* dvdsCollected() const { return _dvdsCollected.Get(); }
    engine::GameObject* pupInfoParent() const { return _pupInfoParent.Get(); }
    engine::ui::Image* gloomLogo() const { return _gloomLogo.Get(); }
    engine::ui::Image* mabelsLogo() const { return _mabelsLogo.Get(); }
    UiMenuHandler* pauseMenuHandler() const { return _pauseMenuHandler.get(); }
    bool canHandlePauseInput() const { return _canHandlePauseInput; }
    bool isQuitting() const { return _isQuittingHackDontUse; }
    void SetPauseReason(const std::string& reason);

    void Update() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    ~UIManager() override;
    static void Register();

protected:
    void SingletonAwake() override;

private:
    void Build();
    void SetupCheckerboard();
    void PlaceJetpackBar();
    void SetPauseButtonsInteractable(bool on);
    void SetMobileButtonsInteractable(bool allButClose);
    /// The in-game pause button follows whether a menu pause is possible.
    void UpdatePauseButton();
    void SlideInput();
    void ShowLogo(engine::ui::Image* logo);
    void EndPupHint(PUP_TYPE pup);
    void StartSlideScreen(const SlideScreen& screen);
    void SwitchSlideScreen(const SlideScreen& screen);
    void RaiseSlidesFinished();
    engine::Routine OpenPauseInputAfterHold();
    engine::Routine QuitWhenSaved();
    engine::Routine HideLetterbox(float hideTime);
    engine::Routine AutoSlide();
    engine::Routine NextSlideAfterPress();
    engine::Routine HidePupHint(PUP_TYPE pup);
    /// Logs `what` the first time it is reported for `key`.
    void WarnOnce(const std::string& key, const std::string& what);

    engine::Handle<engine::ui::Canvas> _canvas;
    engine::Handle<engine::GameObject> _pauseMenu, _pausePanel, _resume, _options, _quit, _giveUp, _saveIndicator;
    engine::Handle<engine::GameObject> _standaloneBtns, _mobileBtns, _mobileClose, _mobileResume, _mobileOptions,
        _mobileQuit, _mobileGiveUp, _ingamePauseBtn;
    engine::Handle<engine::ui::Text> _timer, _dvds, _reason;
    engine::Handle<engine::ui::RectTransform> _jetpackBar;
    engine::Handle<engine::ui::Image> _jetpackGoo;
    engine::Handle<engine::ui::Image> _blackCourtain, _whiteCourtain, _letterboxTop, _letterboxBottom;
    engine::Handle<engine::ui::Image> _gloomLogo, _mabelsLogo;
    engine::Handle<engine::GameObject> _letterboxParent, _checkerboardParent, _dialogBG, _warpTextHolder,
        _dvdsCollected, _pupInfoParent;
    std::vector<engine::Handle<engine::ui::RectTransform>> _checkerPanels;
    engine::Handle<OptionsScreen> _optionsScreen;
    std::unique_ptr<UiMenuHandler> _pauseMenuHandler;
    std::unordered_map<PUP_TYPE, engine::Handle<engine::GameObject>> _pupHintsDictionary;
    SlideScreen _currentSlideScreen;
    bool _canHandlePauseInput = false;
    bool _isQuittingHackDontUse = false;
    bool _isShowingSlides = false;
    bool _canGoNextSlide = false;
    bool _waitBeforeNextSlide = false;
    bool _slidesFinishedRaised = false;
    bool _curtainOwned = false;
    bool _endingStarted = false;
    bool _warpRunning = false;
    bool _pauseDeferred = false;
    bool _awaitingLevelReady = false;
    bool _hintShowing = false;
    PUP_TYPE _hintPup = PUP_TYPE::BalletSuit;
    std::unordered_set<std::string> _warned;
    TimerHandle _saveIndicatorTimer, _debugDialogTimer, _logoTimer;
    engine::Connection _diesConnection, _respawnConnection, _levelChangeConnection, _resizeConnection,
        _optionsClosed;
};
