#pragma once
// The main menu, on the "MainMenuCanvas" object of the main-menu scene. It
// builds its screen when created: the title logo, one column of entries per
// build (desktop: Continue, New game, Mabel's dream, Options, Quit; touch:
// the same without Quit, bigger), the game-service buttons at the bottom
// (Achievements and Leaderboard when signed in, sign-in otherwise), the
// new-game confirmation, the list panel of the game service, the options
// screen, the version label and the black curtain over everything.
//
// Only the column of the build is live, and every operation acts on it.
//
// Sequence: the screen stays black until the saved game has been looked at
// (the save handler may answer frames later); then the curtain fades out in
// 1 s, and from the start of that fade the cursor is on the first entry and
// the entries take input. Continue is offered only
// with a saved game (without one its entry is hidden, on both builds); New
// game over a saved game asks first. A choice (a game, Quit) makes every
// entry inert until the scene goes. The menu theme starts on the frame after
// the menu's first frame, so the application's reset on a return from a game
// (which stops all music in the frame the menu scene arrives) cannot stop it.
//
// Input: keyboard and gamepad walk the live column with the menu navigator
// (and the dialog's two buttons, and the list panel's back button); pointer
// and touch press the buttons. Sounds: "menumove" when the selection moves,
// "menuconfirm" when an entry is chosen, "menuback" on a step back; one-shots,
// which PauseAll does not pause.
//
// Everything this screen starts (routines, tweens, sign-in answers) is its
// own: its routines end with it, tweens target its elements, and a late
// answer finds the screen gone and does nothing.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/routine/Routine.hpp"
#include "engine/tween/Ease.hpp"
#include "ui/UiMenuHandler.hpp"

namespace engine {
class GameObject;
namespace ui {
class Image;
class RectTransform;
class Text;
}  // namespace ui
}  // namespace engine
class OptionsScreen;
struct SaveData;

class MainMenuUiManager : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<MainMenuUiManager> Log{};

    // ---- Authored --------------------------------------------------------------
    std::string mainIntroClip = "Sounds/Level/menuintro";
    std::string mainLoopClip = "Sounds/Level/menuloop";
    std::string menuConfirmClip = "Sounds/SFX/menuconfirm";  ///< a game is started
    std::string menuAcceptClip = "Sounds/SFX/menuconfirm";   ///< quit, the dialog, accept
    std::string menuCancelClip = "Sounds/SFX/menuback";      ///< a step back

    // ---- Built -------------------------------------------------------------------
    engine::Handle<engine::ui::RectTransform> gloomLogo;
    engine::Handle<engine::GameObject> standaloneVerticalLayout, mobileVerticalLayout;
    engine::Handle<engine::GameObject> bonusItemStandalone, bonusItemMobile;
    engine::Handle<engine::GameObject> _quitItem;
    engine::Handle<engine::GameObject> confirmationDialog, confirmationStandalone, confirmationMobile;
    engine::Handle<engine::GameObject> signedBottonButtons, notSignedBottonButtons;
    engine::Handle<engine::GameObject> servicePanel;
    engine::Handle<engine::ui::Text> servicePanelTitle, servicePanelText;
    engine::Handle<engine::ui::Image> blackCourtain;
    engine::Handle<OptionsScreen> optionScreen;

    // ---- Runtime -----------------------------------------------------------------
    /// The entries of the live column, in order (the continue entry first
    /// until it is known there is no saved game).
    std::vector<engine::Handle<engine::GameObject>> menuItems;
    /// menuItems without the entries that are switched off.
    std::vector<engine::Handle<engine::GameObject>> menuItemsList;
    bool optionSelected = false;
    int selectedItemIndex = 0;
    bool newGame = true;
    bool infoxxx = false;  ///< the saved-game lookup has answered

    // ---- Operations (buttons and the navigator) ---------------------------------------
    void CheckNewGameConfirmation();
    void NewGame();
    void Continue();
    void Bonus();
    void Quit();
    void OpenOptionsScreen();
    void OpenLeaderboard();
    void OpenAchievements();
    void OpenLogin();
    /// Hides the dialog or the list panel and gives the column back.
    void CloseDialog();
    void EnableBottomButtons(bool signedIn);
    void EnableVerticalLayoutButtons();
    void DisableButtons();
    void MakeAllBtnsInteractable();
    void MakeAllBtnsNonInteractable();
    void SetupCursor();
    void HideCursors();
    void SetContinueButtonSate(bool isNewGame);
    /// Shows the mouse pointer, and hides it again after 3 s (real time)
    /// without another call.
    void HandleMouseCursorVisibility();
    static constexpr float kCursorHideDelay = 3.f;
    static constexpr const char* kCursorTag = "cursor-visibility";
    void PlayAcceptSFX();
    void PlayCancelClip();
    /// Called by ApplicationManager before loading a game: white, then a
    /// fade to black; `onComplete` runs once the screen is black.
    virtual void FlashWhiteAndFadeToBlack(std::function<void()> onComplete);
    void StartFadeOut(std::function<void()> onComplete);
    void FadeCourtain(engine::Color color, float duration, engine::Ease ease, std::function<void()> onComplete);

    // ---- Queries (tests, the state dump, the monkey) ---------------------------------------
    /// The menu is shown and takes input.
    bool ready() const { return _ready; }
    /// The names of the live column's entries that are shown, in order
    /// ("Continue", "New game", "Mabel's dream", "Options", "Quit").
    std::vector<std::string> EntryNames() const;
    /// The name of the entry the cursor is on ("" when none).
    std::string SelectedEntryName() const;
    /// The column's navigator (none before the menu is built).
    UiMenuHandler* columnHandler() const { return _columnHandler.get(); }
    UiMenuHandler* dialogHandler() const { return _dialogHandler.get(); }
    /// An entry of the live column by object name ("NewGame", "Continue", ...).
    engine::GameObject* Entry(const std::string& name) const;
    /// A button of the screen by object name, anywhere under the canvas.
    engine::GameObject* Find(const std::string& name) const;
    static const char* EntryLabel(const std::string& objectName);

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;
    static void Register();

private:
    void Build();
    void BuildColumn(engine::GameObject* column, bool touch);
    void LayoutColumn(engine::GameObject* column, float step);
    void OnSaveLookup(const SaveData* data);
    void _SetContinueButtonState();
    void DropSwitchedOffEntries();
    void RememberCursor();
    void RebuildColumnHandler();
    void ShowServiceList(const std::string& title, const std::vector<std::string>& lines);
    engine::Routine MenuSequence();
    engine::Routine FlashRoutine(std::function<void()> onComplete);
    static engine::Routine HideCursorLater();
    engine::ui::Image* Courtain();

    std::unique_ptr<UiMenuHandler> _columnHandler, _dialogHandler, _panelHandler;
    std::vector<engine::Handle<engine::GameObject>> _dialogButtons;
    bool _ready = false;
    std::string _rememberedButton;
    int64_t _inputBlockedFrame = -1;
    engine::Connection _optionsClosed;
};
