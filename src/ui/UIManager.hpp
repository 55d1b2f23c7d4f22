#pragma once
// The in-game screens: the pause menu (play time, DVD count, resume, quit or
// give up), the jetpack heat bar over the character and the save indicator.
// A singleton component on the application object; it builds its canvas
// ("InGameCanvas") as a child of that object when it wakes, so the screens
// live as long as the application and are hidden while nothing asks for
// them. Power-up hints, logos, the white curtain and the warp text are not
// built yet: those calls stay silent; the two endings go on to their credits.
//
// Pause: GameManager.PauseGame opens the menu through ShowPause. For the
// first 0.25 s of real time the menu reads no input (a second Pause pressed
// at once does nothing); then its navigator walks the items each frame:
// Pause or Resume resumes, Quit saves (not in the bonus level) and goes back
// to the main menu once the save is written, Give up (only in the bonus
// level) goes back without saving.

#include <functional>
#include <memory>
#include <string>

#include "core/frame/Singleton.hpp"
#include "core/log/HobLog.hpp"
#include "engine/object/Event.hpp"
#include "engine/object/Object.hpp"
#include "engine/routine/Routine.hpp"
#include "player/PlayerTypes.hpp"
#include "timers/Timer.hpp"
#include "ui/UiMenuHandler.hpp"

namespace engine {
class GameObject;
namespace ui {
class Canvas;
class Image;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine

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

    /// Raised by ShowPause, after the menu is shown.
    engine::Event<> OnShowPause;
    std::string acceptMenuClip = "Sounds/SFX/menuconfirm";  ///< played when the game resumes
    /// Raised when a power-up hint ends, and when one is cut short (the
    /// achievements listen).
    engine::Event<PUP_TYPE> OnPupHint;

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

    virtual bool isShowingSlides() const { return false; }
    virtual bool IsShowingPUPHint() const { return false; }
    virtual void ShowIntroZerada() {}
    virtual void ShowMabelIntroZerada() {}
    /// The hint of a power-up (the player's input stays locked until it ends).
    virtual void ShowPupHint(PUP_TYPE) {}
    /// Places the bar over the character and fills it with
    /// `jetpackTimer / jetpackDuration`, clamped to 0..1 (empty for a
    /// duration of 0 or less).
    virtual void UpdateJetpackBar(float jetpackTimer);
    virtual void ActivateJetpackBar();
    virtual void DeactivateJetpackBar();
    /// Shows the save mark for one second.
    virtual void ShowSaveIndicator();
    /// The DVD counter of the HUD, after a DVD was taken.
    virtual void ShowDvdsCollected() {}
    /// The text of note `index` (until HideDialog).
    virtual void ShowDialog(int /*index*/) {}
    virtual void HideDialog() {}
    virtual void ShowGloomLogo() {}
    virtual void ShowMabelsLogo() {}
    virtual void ActivateWhiteCourtain() {}
    /// The main game's ending. Until its slides exist it goes straight to
    /// what their end does: on the next frame the level is unloaded and the
    /// credits ("EndingCredits") are loaded.
    virtual void ShowEndgameZerada();
    /// The bonus mode's ending; likewise straight to its credits
    /// ("EndingCreditsMabelsDream") on the next frame.
    virtual void ShowMabelEndZerada();
    /// Shows the warp text; `onDone` runs when it has faded (the next frame
    /// while there is no text to show).
    virtual void ShowWarpToEntrance(std::function<void()> onDone);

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
    engine::ui::RectTransform* jetpackBar() const;
    engine::ui::Image* jetpackGoo() const;
    engine::GameObject* saveIndicator() const;
    UiMenuHandler* pauseMenuHandler() const { return _pauseMenuHandler.get(); }
    bool canHandlePauseInput() const { return _canHandlePauseInput; }
    bool isQuitting() const { return _isQuittingHackDontUse; }
    void SetPauseReason(const std::string& reason);

    void Update() override;
    void OnEnable() override;
    void OnDestroy() override;
    ~UIManager() override;
    static void Register();

protected:
    void SingletonAwake() override;

private:
    void Build();
    void PlaceJetpackBar();
    void SetPauseButtonsInteractable(bool on);
    engine::Routine OpenPauseInputAfterHold();
    engine::Routine QuitWhenSaved();

    engine::Handle<engine::ui::Canvas> _canvas;
    engine::Handle<engine::GameObject> _pauseMenu, _resume, _options, _quit, _giveUp, _saveIndicator;
    engine::Handle<engine::ui::Text> _timer, _dvds, _reason;
    engine::Handle<engine::ui::RectTransform> _jetpackBar;
    engine::Handle<engine::ui::Image> _jetpackGoo;
    std::unique_ptr<UiMenuHandler> _pauseMenuHandler;
    bool _canHandlePauseInput = false;
    bool _isQuittingHackDontUse = false;
    TimerHandle _saveIndicatorTimer;
};
