/*
 * Builds the whole main menu in code and steers it: a desktop and a touch column, the new-game
 * dialog, the game-service lists, the options screen and a black curtain. Start asks for the saved
 * game and runs MenuSequence, which waits for the answer, lifts the curtain and lets SetupCursor
 * open the menu for input. Update then passes input to one navigator at a time. menuItems holds
 * the live column and menuItemsList its switched-on entries; the navigator's numbering follows
 * menuItems, so it is rebuilt when that list changes. Starting a game or quitting sets
 * optionSelected, which locks further choices.
 */
#include "ui/menu/MainMenuUiManager.hpp"

#include "audio/SoundManager.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/utils/PlatformUtils.hpp"
#include "core/utils/Utils.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/time/Time.hpp"
#include "engine/tween/Tweens.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/Graphic.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/Selectable.hpp"
#include "engine/ui/UiSystem.hpp"
#include "engine/ui/UiTweens.hpp"
#include "platform/AchievementController.hpp"
#include "platform/GameServiceClient.hpp"
#include "platform/MobileServiceAchievement.hpp"
#include "platform/PlatformManager.hpp"
#include "ui/UiMenuItem.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "ui/menu/MenuWidgets.hpp"
#include "ui/menu/OptionsScreen.hpp"
#include "ui/menu/ScreenBits.hpp"
#include "world/saveload/SaveData.hpp"

using engine::GameObject;
using engine::Handle;
using engine::Vec2;
using Hob::PlataformUtils::PlatformUtils;
namespace ui = engine::ui;
namespace W = MenuWidgets;

namespace {
const engine::Color kBlack{0.f, 0.f, 0.f, 1.f};
const engine::Color kWhite{1.f, 1.f, 1.f, 1.f};
// Black with no alpha, so fading the curtain from black to this changes only its opacity and no
// other tint shows on the way.
const engine::Color kClear{0.f, 0.f, 0.f, 0.f};
const engine::Color kBackground{0.114f, 0.102f, 0.18f, 1.f};  // night

// The column entries: object name, label for the dump, text code, fallback.
struct EntryInfo {
    const char* object;
    const char* label;
    HUDTextMap code;
    const char* fallback;
};
// The order is the order of the column from the top. Continue has to stay first, because
// _SetContinueButtonState looks for it only at the front of menuItems. The object names are
// compared again in BuildColumn, so a name changed here must be changed there too.
constexpr EntryInfo kEntries[] = {
    {"Continue", "Continue", HUDTextMap::MENU_CONTINUE, "Continue"},
    {"NewGame", "New game", HUDTextMap::MENU_NEW, "New game"},
    {"Bonus", "Mabel's dream", HUDTextMap::MENU_BONUS, "Mabel's Dream"},
    {"Options", "Options", HUDTextMap::MENU_OPTIONS, "Options"},
    {"Quit", "Quit", HUDTextMap::MENU_QUIT, "Quit"},
};

// The achievements' names as the list shows them.
constexpr const char* kAchievementTitles[AchievementController::kAchievementCount] = {
    "Dash",          "Breaker",         "Jetpack",          "Armour",
    "The end",       "Ten DVDs",        "Twenty DVDs",      "Every torch, every note",
    "Under 30 minutes", "Fewer than 100 respawns", "Never respawned", "All DVDs in 35 minutes",
    "Mabel's dream"};

// Gives null when the parent, its transform or the child is missing, so a column handle that may
// be empty can be passed straight in.
GameObject* ChildNamed(GameObject* parent, const std::string& name) {
    if (!parent) return nullptr;
    ui::RectTransform* rt = parent->GetComponent<ui::RectTransform>();
    ui::RectTransform* c = rt ? rt->FindChild(name) : nullptr;
    return c ? c->gameObject() : nullptr;
}

// Searches depth first, each child before its own children, and returns the first match. The root
// itself is not tested. Whether an object is switched on plays no part, so hidden buttons are
// found as well; the numbering of the game-service buttons counts on that.
GameObject* FindUnder(GameObject* root, const std::string& name) {
    if (!root) return nullptr;
    ui::RectTransform* rt = root->GetComponent<ui::RectTransform>();
    if (!rt) return nullptr;
    for (int i = 0; i < rt->childCount(); ++i) {
        GameObject* c = rt->GetChild(i)->gameObject();
        if (c->name() == name) return c;
        if (GameObject* deeper = FindUnder(c, name)) return deeper;
    }
    return nullptr;
}

void PlayClip(const std::string& clip) {
    // An empty clip name means no sound, so a clip field can be left blank.
    if (SoundManager* sm = SoundManager::Existing(); sm && !clip.empty()) sm->PlayAndDestroy(clip, 1.f);
}
}  // namespace

void MainMenuUiManager::Register() {
    engine::ComponentRegistry::Get()
        .Register<MainMenuUiManager>("MainMenuUiManager")
        .Field("mainIntroClip", &MainMenuUiManager::mainIntroClip)
        .Field("mainLoopClip", &MainMenuUiManager::mainLoopClip)
        .Field("menuConfirmClip", &MainMenuUiManager::menuConfirmClip)
        .Field("menuAcceptClip", &MainMenuUiManager::menuAcceptClip)
        .Field("menuCancelClip", &MainMenuUiManager::menuCancelClip);
}

const char* MainMenuUiManager::EntryLabel(const std::string& objectName) {
    for (const EntryInfo& e : kEntries)
        if (objectName == e.object) return e.label;
    // An unknown name gives an empty text, not null, so EntryNames can make a string of it
    // directly.
    return "";
}

// ---- Building ------------------------------------------------------------------------

void MainMenuUiManager::Awake() {
    if (!GetComponent<ui::RectTransform>()) gameObject()->AddComponent<ui::RectTransform>();
    if (!GetComponent<ui::Canvas>()) gameObject()->AddComponent<ui::Canvas>()->sortingOrder = 20;
    // Build fills the handles of the columns, the dialog and the quit entry; the steps after it
    // would find them empty if they came first.
    Build();
    // At creation: the live column, the dialog hidden, quit only on desktop.
    EnableVerticalLayoutButtons();
    if (GameObject* d = confirmationDialog.Get()) d->SetActive(false);
    if (GameObject* q = _quitItem.Get()) q->SetActive(PlatformUtils::IsStandalone());
}

// Creates the parts from back to front, ending with the curtain. The callbacks made here carry a
// handle to the menu and not a bare pointer, and do nothing when the menu is gone.
void MainMenuUiManager::Build() {
    GameObject* root = gameObject();
    auto* back = W::Stretch(root, "Background")->gameObject()->AddComponent<ui::Image>();
    back->color = kBackground;
    back->raycastTarget = false;

    // The title: the logo plaque with the game's name on it.
    ui::RectTransform* logo = W::Element(root, "GloomLogo", {0.f, 222.f}, {620.f, 150.f});
    auto* plaque = logo->gameObject()->AddComponent<ui::Image>();
    plaque->sprite = "ui_logo";
    plaque->raycastTarget = false;
    W::Localize(W::Label(logo->gameObject(), "Title", {0.f, 4.f}, {440.f, 100.f}, 76, W::kInk), HUDTextMap::MENU_TITLE,
                "Gloomvault");
    gloomLogo = logo;

    GameObject* desk = W::Element(root, "StandaloneVerticalLayout", {0.f, -60.f}, {420.f, 360.f})->gameObject();
    BuildColumn(desk, false);
    standaloneVerticalLayout = desk;
    GameObject* touch = W::Element(root, "MobileVerticalLayout", {0.f, -70.f}, {560.f, 420.f})->gameObject();
    BuildColumn(touch, true);
    mobileVerticalLayout = touch;
    // BuildColumn gives nothing back, so the entries needed later are looked up by name. Quit is
    // taken from the desktop column alone, as the touch column has none.
    bonusItemStandalone = ChildNamed(desk, "Bonus");
    bonusItemMobile = ChildNamed(touch, "Bonus");
    _quitItem = ChildNamed(desk, "Quit");

    // The game-service buttons along the bottom edge.
    const bool mobile = PlatformUtils::IsMobileBuild();
    const Vec2 small = mobile ? Vec2{300.f, 64.f} : Vec2{270.f, 48.f};
    const int smallFont = mobile ? 30 : 24;
    const float bottomY = mobile ? -318.f : -322.f;
    GameObject* signedIn = W::Element(root, "SignedBottomButtons", {0.f, bottomY}, {700.f, 70.f})->gameObject();
    Handle<MainMenuUiManager> self(this);
    // The two buttons stand on either side of the middle: with a width of 270 the centres are at
    // -159 and 159, which leaves 48 units between them.
    W::Button(signedIn, "Achievements", {-small.x * 0.5f - 24.f, 0.f}, small, smallFont,
              HUDTextMap::MENU_ACHIEVEMENTS, "Achievements", [self] {
                  if (auto* m = self.Get()) m->OpenAchievements();
              });
    W::Button(signedIn, "Leaderboard", {small.x * 0.5f + 24.f, 0.f}, small, smallFont, HUDTextMap::MENU_LEADERBOARD,
              "Leaderboard", [self] {
                  if (auto* m = self.Get()) m->OpenLeaderboard();
              });
    signedBottonButtons = signedIn;
    GameObject* signedOut = W::Element(root, "NotSignedBottomButtons", {0.f, bottomY}, {700.f, 70.f})->gameObject();
    W::Button(signedOut, "SignIn", {}, {small.x + 40.f, small.y}, smallFont, HUDTextMap::MENU_GAME_CENTER,
              "Game services", [self] {
                  if (auto* m = self.Get()) m->OpenLogin();
              });
    notSignedBottonButtons = signedOut;
    // Both sets start hidden; EnableBottomButtons shows one of them once it is known whether the
    // player is signed in.
    signedIn->SetActive(false);
    signedOut->SetActive(false);

    ui::Text* version = W::Label(root, "Version", {-16.f, 18.f}, {200.f, 28.f}, 18, W::kDim);
    auto* vrt = version->rectTransform();
    // Anchors and pivot share the lower right corner, so the offset keeps the text 16 units from
    // the right edge and 18 from the bottom at any window size.
    vrt->anchorMin = vrt->anchorMax = {1.f, 0.f};
    vrt->pivot = {1.f, 0.f};
    version->align = engine::TextAlign::Right;
    version->gameObject()->AddComponent<ProjectVersion>();

    // The new-game confirmation: a question and Yes / No, one set per build.
    GameObject* dialog = W::Stretch(root, "ConfirmationDialog")->gameObject();
    dialog->AddComponent<ui::Image>()->color = W::kShade;
    GameObject* dpanel = W::Panel(dialog, "ConfirmationPanel", {}, {720.f, 320.f})->gameObject();
    ui::Text* question = W::Label(dpanel, "Question", {0.f, 60.f}, {640.f, 140.f}, 34, W::kInk);
    question->wrap = true;
    W::Localize(question, HUDTextMap::MENU_NEWGAMECONFIRM, "Start a new game? Your saved progress will be lost.");
    // Makes one Yes / No pair whose object names start with the name of the set; the loop below
    // finds the buttons by that pattern. A width of 220 puts the centres at -140 and 140, with 60
    // units between the buttons.
    auto makeSet = [&](const std::string& name, Vec2 size, int font) {
        GameObject* set = W::Element(dpanel, name, {0.f, -80.f}, {680.f, 100.f})->gameObject();
        W::Button(set, name + "Yes", {-size.x * 0.5f - 30.f, 0.f}, size, font, HUDTextMap::MENU_NEWGAMEYES, "Yes",
                  [self] {
                      if (auto* m = self.Get()) m->NewGame();
                  });
        W::Button(set, name + "No", {size.x * 0.5f + 30.f, 0.f}, size, font, HUDTextMap::MENU_NEWGAMENO, "No", [self] {
            if (auto* m = self.Get()) {
                m->PlayCancelClip();
                m->CloseDialog();
            }
        });
        return set;
    };
    confirmationStandalone = makeSet("ConfirmationStandalone", {220.f, 56.f}, 30);
    confirmationMobile = makeSet("ConfirmationMobile", {260.f, 80.f}, 36);
    GameObject* live = mobile ? confirmationMobile.Get() : confirmationStandalone.Get();
    (mobile ? confirmationStandalone.Get() : confirmationMobile.Get())->SetActive(false);
    {
        UiMenuData d;
        d.menuSelectionClip = W::kMoveClip;
        d.menuConfirmClip = W::kConfirmClip;
        // The order counts: Yes becomes item 0, where CheckNewGameConfirmation puts the cursor,
        // and No comes last, where the cancel item is taken from.
        for (const char* which : {"Yes", "No"}) {
            GameObject* b = ChildNamed(live, live->name() + which);
            d.MenuItems.push_back(b->GetComponent<UiMenuItem>());
            _dialogButtons.emplace_back(b);
        }
        d.CancelMenuItem = d.MenuItems.back();
        _dialogHandler = std::make_unique<UiMenuHandler>(d);
    }
    confirmationDialog = dialog;

    // The game service's lists (achievements, leaderboard).
    GameObject* panelRoot = W::Stretch(root, "ServicePanel")->gameObject();
    panelRoot->AddComponent<ui::Image>()->color = W::kShade;
    GameObject* spanel = W::Panel(panelRoot, "ServiceListPanel", {}, {760.f, 600.f})->gameObject();
    servicePanelTitle = W::Label(spanel, "ServiceTitle", {0.f, 250.f}, {680.f, 60.f}, 42, W::kHighlight);
    ui::Text* list = W::Label(spanel, "ServiceList", {0.f, 10.f}, {660.f, 400.f}, 28, W::kInk);
    list->bestFit = false;
    list->verticalAlign = ui::VerticalAlign::Top;
    servicePanelText = list;
    W::MenuButton listBack =
        W::Button(spanel, "ServiceBack", {0.f, -246.f}, mobile ? Vec2{360.f, 72.f} : Vec2{300.f, 56.f},
                  mobile ? 36 : 30, HUDTextMap::MENU_BACK, "Back", [self] {
                      if (auto* m = self.Get()) {
                          m->PlayCancelClip();
                          m->CloseDialog();
                      }
                  });
    {
        UiMenuData d;
        d.menuSelectionClip = W::kMoveClip;
        d.menuConfirmClip = W::kConfirmClip;
        // The list has a single button, which is both the only item to confirm and the one that
        // cancel goes to.
        d.MenuItems.push_back(listBack.item);
        d.CancelMenuItem = listBack.item;
        _panelHandler = std::make_unique<UiMenuHandler>(d);
    }
    servicePanel = panelRoot;
    panelRoot->SetActive(false);

    OptionsScreen* options = OptionsScreen::Build(root);
    optionScreen = options;
    // The connection is kept in a member so that OnDestroy can end it.
    _optionsClosed = options->ListenOnClose.Connect([self] {
        if (MainMenuUiManager* m = self.Get()) {
            // The press that closed the screen is not read again by the column.
            m->_inputBlockedFrame = engine::Time::frameCount();
            m->SetupCursor();
        }
    });

    // The curtain, over everything; it takes the pointer while it is shown.
    ui::RectTransform* curtain = W::Stretch(root, "BlackCourtain");
    blackCourtain = curtain->gameObject()->AddComponent<ui::Image>();
    // The curtain begins opaque, so the menu stays covered until MenuSequence fades it.
    blackCourtain->color = kBlack;
}

// Makes the entries of one column, including those that may be hidden later, such as Continue and
// Bonus. They all start at the same position; LayoutColumn spreads them out once it is known which
// ones are shown.
void MainMenuUiManager::BuildColumn(GameObject* column, bool touch) {
    const Vec2 size = touch ? Vec2{500.f, 84.f} : Vec2{380.f, 56.f};
    const int font = touch ? 42 : 32;
    Handle<MainMenuUiManager> self(this);
    for (const EntryInfo& e : kEntries) {
        const std::string name = e.object;
        if (touch && name == "Quit") continue;  // touch builds have no quit
        // The name is captured by value because the callback runs long after this pass of the loop
        // has ended.
        W::Button(column, name, {}, size, font, e.code, e.fallback, [self, name] {
            MainMenuUiManager* m = self.Get();
            if (!m) return;
            // The object name decides the action, so an entry added to kEntries needs a branch
            // here or its button does nothing.
            if (name == "Continue") m->Continue();
            else if (name == "NewGame") m->CheckNewGameConfirmation();
            else if (name == "Bonus") m->Bonus();
            else if (name == "Options") m->OpenOptionsScreen();
            else if (name == "Quit") m->Quit();
        });
    }
}

void MainMenuUiManager::LayoutColumn(GameObject* column, float step) {
    // The shown entries, top down and centred on the column, without gaps.
    ui::RectTransform* rt = column ? column->GetComponent<ui::RectTransform>() : nullptr;
    // A missing column or transform is passed over, so callers need not check their handles.
    if (!rt) return;
    std::vector<ui::RectTransform*> shown;
    for (int i = 0; i < rt->childCount(); ++i)
        if (rt->GetChild(i)->gameObject()->activeSelf()) shown.push_back(rt->GetChild(i));
    // Four entries at a step of 66 start at 99 and go on to 33, -33 and -99; a single entry sits
    // at 0. The test for an empty list is needed because the size is unsigned, and 0 - 1 would
    // wrap to a huge number.
    const float top = 0.5f * step * static_cast<float>(shown.size() > 0 ? shown.size() - 1 : 0);
    for (size_t i = 0; i < shown.size(); ++i) shown[i]->anchoredPosition = {0.f, top - step * static_cast<float>(i)};
}

// ---- Life --------------------------------------------------------------------------------

void MainMenuUiManager::OnEnable() {
    // A player already signed in gets the service buttons at once; otherwise a sign-in is tried
    // and its answer picks the set to show.
    if (PlatformManager* pm = PlatformManager::Existing(); pm && pm->Authenticated())
        EnableBottomButtons(true);
    else
        OpenLogin();
}

void MainMenuUiManager::Start() {
    // A game left while paused, as under the credits, must not leave the menu with its time
    // standing still.
    engine::Time::SetTimeScale(1.f);
    if (!blackCourtain)
        if (GameObject* c = FindUnder(gameObject(), "BlackCourtain")) blackCourtain = c->GetComponent<ui::Image>();
    if (ui::Image* c = Courtain()) {
        c->color = kBlack;
        // Until the menu is ready the curtain takes the pointer, because clicks reach the buttons
        // without passing through the checks in Update.
        c->raycastTarget = true;
    }
    // The unlocking is read again at each start of the menu and applied to both columns;
    // DropSwitchedOffEntries then brings the list and the layout in line with it.
    if (GameObject* b = bonusItemMobile.Get()) b->SetActive(GameSettings::IsBonusUnlocked());
    if (GameObject* b = bonusItemStandalone.Get()) b->SetActive(GameSettings::IsBonusUnlocked());
    DropSwitchedOffEntries();
    Log.Debug("Finished starting MainMenu. Will wait load info");
    Handle<MainMenuUiManager> self(this);
    // Either way OnSaveLookup has to be reached, with null when there is nothing to load from: it
    // sets the flag MenuSequence waits for, and without it the curtain would stay down. The handle
    // covers an answer that comes after the menu is gone.
    if (IPlatformSaveLoadHandler* saves = PlatformManager::SaveLoadHandler())
        saves->Load([self](const SaveData* data) {
            if (MainMenuUiManager* m = self.Get()) m->OnSaveLookup(data);
        });
    else
        OnSaveLookup(nullptr);
    // The answer may come before or after this start. The sequence checks a flag and does not wait
    // for an event, so both orders work.
    StartCoroutine(MenuSequence());
    // Achievements that could not be sent and a best time not yet on the
    // leaderboard are tried again at every visit of the menu.
    if (PlatformManager* pm = PlatformManager::Existing()) pm->RepeatUnsentReports();
}

void MainMenuUiManager::OnDestroy() {
    _optionsClosed.Disconnect();
    // The timer that hides the pointer belongs to the scheduler and not to this component, so it
    // is stopped by its tag or it could hide the pointer after the menu has gone.
    if (auto* rs = engine::RoutineScheduler::Current()) rs->StopByTag(kCursorTag);
}

// Settles whether there is a game to continue. With an application the decision is read back from
// its SaveData, after it has taken in the record; without one, having a record at all is enough.
void MainMenuUiManager::OnSaveLookup(const SaveData* data) {
    ApplicationManager* app = ApplicationManager::Existing();
    if (app) {
        if (data)
            app->OnSaveDataLoaded(data);  // the same rule as the start-up's look
        else
            app->SaveData = nullptr;  // nothing stored: nothing to continue
    }
    // A record that cannot be continued (its level is not in the table) is
    // no saved game either.
    const bool continuable = app ? app->SaveData && app->SaveData->currLevel && !app->SaveData->currLevel->empty()
                                 : data != nullptr;
    // A record whose level is unset or empty counts as a new game, so Continue disappears and New
    // game asks no question.
    newGame = !continuable;
    _SetContinueButtonState();
    // Set last, so that MenuSequence goes on only when the entries already match the saved game.
    infoxxx = true;
}

engine::Routine MainMenuUiManager::MenuSequence() {
    // One frame later: on a return from a game the application's reset runs
    // after this scene's first frame, in the same frame, and stops all music
    // and tweens; what the menu starts must come after it.
    co_await engine::WaitForNextFrame{};
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayMusicTheme(mainIntroClip, mainLoopClip);
    if (ui::RectTransform* logo = gloomLogo.Get()) {
        // The logo bobs: down by a tenth of a unit of its box, then up and down forever.
        const float y = logo->WorldY();
        // The logo starts 10 units below its place and rises to it in 1.5 s, then goes back and
        // forth between the two, so a full bob takes 3 s and never goes above the built position.
        logo->SetWorldY(y - 10.f);
        ui::WorldYTo(*logo, y, 1.5f).SetEase(engine::Ease::Linear).SetLoops(-1, engine::LoopType::Yoyo);
    }
    while (!infoxxx) co_await engine::WaitForNextFrame{};
    Log.Debug("Load info arrived");
    if (PlatformUtils::EngineSplashScreenEnabled()) Log.Debug("SplashFinished, fade out blackCourtain");
    // The menu takes input from the start of its fade-in: the entries come
    // up with the picture, and a player who knows the menu need not wait.
    StartFadeOut(nullptr);
    // The pointer is released at the start of the fade and not at its end, so the mouse works as
    // early as the keys do.
    if (ui::Image* c = Courtain()) c->raycastTarget = false;
    // This also sets _ready, without which Update reads no input.
    SetupCursor();
    // Placing the cursor is no press: the first press is taken at once.
    UiMenuHandler::ResetLastButtonPress();
}

// Gives the frame's input to the topmost part that is open: options, then the dialog, then the
// service list, then the column. The order keeps a press meant for an open panel from also moving
// the column beneath it.
void MainMenuUiManager::Update() {
    if (!_ready || optionSelected) return;
    // CloseDialog and the closing of the options note the frame they happen in. If a click closes
    // a panel earlier in frame 500, the column is first read in frame 501, so that click cannot
    // also choose an entry.
    if (engine::Time::frameCount() == _inputBlockedFrame) return;
    if (OptionsScreen* o = optionScreen.Get(); o && o->gameObject()->activeSelf()) return;  // it reads its own
    if (GameObject* d = confirmationDialog.Get(); d && d->activeSelf()) {
        _dialogHandler->HandleInput();
        return;
    }
    if (GameObject* p = servicePanel.Get(); p && p->activeSelf()) {
        _panelHandler->HandleInput();
        return;
    }
    if (_columnHandler) _columnHandler->HandleInput();
}

// ---- The saved game and the entries ------------------------------------------------------------

void MainMenuUiManager::SetContinueButtonSate(bool isNewGame) {
    newGame = isNewGame;
    _SetContinueButtonState();
}

void MainMenuUiManager::_SetContinueButtonState() {
    // Both columns' continue entries follow the saved game; the live column's
    // list loses its first entry when there is none.
    for (GameObject* column : {standaloneVerticalLayout.Get(), mobileVerticalLayout.Get()})
        if (GameObject* c = ChildNamed(column, "Continue")) c->SetActive(!newGame);
    // Only the front entry is compared, which is enough as long as Continue comes first. The empty
    // handle is tested before the name is read.
    if (newGame && !menuItems.empty() && menuItems.front().Get() && menuItems.front()->name() == "Continue")
        menuItems.erase(menuItems.begin());
    DropSwitchedOffEntries();
    LayoutColumn(standaloneVerticalLayout.Get(), 66.f);
    LayoutColumn(mobileVerticalLayout.Get(), 100.f);
    // The navigator got its items when it was made, so after a change to menuItems it has to be
    // made anew or its indexes would point at other entries.
    RebuildColumnHandler();
}

// Refills menuItemsList with the entries of menuItems that are switched on, and closes the gaps in
// both columns. The cursor's index refers to this shorter list.
void MainMenuUiManager::DropSwitchedOffEntries() {
    const size_t before = menuItemsList.size();
    menuItemsList.clear();
    for (auto& e : menuItems)
        if (GameObject* go = e.Get(); go && go->activeSelf()) menuItemsList.push_back(e);
    // A different length means the old index may name another entry: with Continue, New game,
    // Options and Quit, index 2 is Options, but once Continue has dropped out it is Quit. So it
    // goes back to the first.
    if (menuItemsList.size() != before) selectedItemIndex = 0;
    if (selectedItemIndex >= static_cast<int>(menuItemsList.size())) selectedItemIndex = 0;
    LayoutColumn(standaloneVerticalLayout.Get(), 66.f);
    LayoutColumn(mobileVerticalLayout.Get(), 100.f);
}

// Makes a new navigator from menuItems and the bottom buttons. SetupCursor and SelectedEntryName
// count in this same order, so the three must be changed together.
void MainMenuUiManager::RebuildColumnHandler() {
    // The navigator walks the live column, then the game-service buttons
    // (whichever set is shown); hidden entries are skipped.
    UiMenuData d;
    d.menuSelectionClip = W::kMoveClip;
    d.menuConfirmClip = W::kConfirmClip;
    for (auto& e : menuItems)
        if (GameObject* go = e.Get())
            if (auto* item = go->GetComponent<UiMenuItem>()) d.MenuItems.push_back(item);
    // Both sets are added, including the hidden one, so the item numbers do not shift when a
    // sign-in swaps the sets.
    for (const char* name : {"Achievements", "Leaderboard", "SignIn"})
        if (GameObject* b = Find(name))
            if (auto* item = b->GetComponent<UiMenuItem>()) d.MenuItems.push_back(item);
    const bool wasReady = _ready;
    // The marks are cleared first, or an entry selected through the old navigator could stay
    // marked beside the new one's choice.
    HideCursors();
    _columnHandler = std::make_unique<UiMenuHandler>(d);
    if (!wasReady) HideCursors();  // the cursor appears with the menu
}

// Shows the column for this build and refills menuItems from its children. Awake uses it for the
// first setup and CloseDialog to bring the column back after DisableButtons.
void MainMenuUiManager::EnableVerticalLayoutButtons() {
    const bool mobile = PlatformUtils::IsMobileBuild();
    if (GameObject* d = standaloneVerticalLayout.Get()) d->SetActive(!mobile);
    if (GameObject* m = mobileVerticalLayout.Get()) m->SetActive(mobile);
    // One live group: its entries are the menu's.
    GameObject* live = mobile ? mobileVerticalLayout.Get() : standaloneVerticalLayout.Get();
    menuItems.clear();
    if (auto* rt = live ? live->GetComponent<ui::RectTransform>() : nullptr)
        for (int i = 0; i < rt->childCount(); ++i) {
            GameObject* c = rt->GetChild(i)->gameObject();
            if (c->name() == "Quit" && mobile) continue;
            // Continue is left out only once the lookup has answered; before that newGame is not
            // yet settled, and _SetContinueButtonState removes the entry later if need be.
            if (newGame && infoxxx && c->name() == "Continue") continue;
            menuItems.emplace_back(c);
        }
    DropSwitchedOffEntries();
    RebuildColumnHandler();
}

// Hides the columns as a whole and leaves the switches of their entries alone, so the same entries
// are there when the column returns. The bottom buttons are not touched.
void MainMenuUiManager::DisableButtons() {
    for (GameObject* g : {standaloneVerticalLayout.Get(), mobileVerticalLayout.Get()})
        if (g) g->SetActive(false);
}

// Shows exactly one of the two sets, signed in or not.
void MainMenuUiManager::EnableBottomButtons(bool signedIn) {
    if (GameObject* s = signedBottonButtons.Get()) s->SetActive(signedIn);
    if (GameObject* n = notSignedBottonButtons.Get()) n->SetActive(!signedIn);
    // SetupCursor would open the menu for input, so before the menu is ready a sign-in answer must
    // not call it; MenuSequence does so later.
    if (_columnHandler && _ready) SetupCursor();
}

// Lifts the lock set by MakeAllBtnsNonInteractable: the buttons react again and optionSelected no
// longer stops Update and the choices.
void MainMenuUiManager::MakeAllBtnsInteractable() {
    Log.Warning("XXX MakeAllBtnsInteractable");
    std::vector<ui::Button*> buttons;
    gameObject()->GetComponentsInChildren(buttons, true);
    for (ui::Button* b : buttons) b->interactable = true;
    optionSelected = false;
}

// Locks the menu once a choice is final. The buttons stop the pointer, while optionSelected stops
// the navigators and the methods behind the entries; both are needed.
void MainMenuUiManager::MakeAllBtnsNonInteractable() {
    std::vector<ui::Button*> buttons;
    gameObject()->GetComponentsInChildren(buttons, true);
    for (ui::Button* b : buttons) b->interactable = false;
    optionSelected = true;
}

// Opens the menu for input and puts the cursor back where RememberCursor left it. Two numberings
// meet here: selectedItemIndex counts the switched-on entries, while the navigator counts all of
// menuItems.
void MainMenuUiManager::SetupCursor() {
    DropSwitchedOffEntries();
    _ready = true;
    if (!_columnHandler) return;
    // The cursor goes back on the entry it was on (the first one at the start).
    int index = 0;
    if (selectedItemIndex >= 0 && selectedItemIndex < static_cast<int>(menuItemsList.size()))
        if (GameObject* e = menuItemsList[static_cast<size_t>(selectedItemIndex)].Get())
            for (size_t i = 0; i < menuItems.size(); ++i)
                if (menuItems[i].Get() == e) index = static_cast<int>(i);
    // A game-service button (past the column) gets the cursor back too.
    int bottom = static_cast<int>(menuItems.size());
    // The buttons are numbered on from the end of the column: after four entries Achievements is
    // 4, Leaderboard 5 and SignIn 6, hidden or not.
    for (const char* name : {"Achievements", "Leaderboard", "SignIn"})
        if (Find(name)) {
            if (_rememberedButton == name) index = bottom;
            ++bottom;
        }
    // The name is used once; otherwise a later call would pull the cursor back to a button the
    // player has already left.
    _rememberedButton.clear();
    // The remembered item may be hidden by now, for example SignIn after a sign-in; when it cannot
    // be selected, the choice is handed to SelectItem with a step of +1.
    if (!_columnHandler->SelectMenuItem(index, false)) _columnHandler->SelectItem(index, +1);
    if (!optionSelected)
        if (GameObject* e = Entry(SelectedEntryName()))
            if (auto* b = e->GetComponent<ui::Button>()) b->interactable = true;
}

// Clears the marks of the menu items under the menu, including those of the dialog and the service
// list, so it has to run before a cursor is placed there and not after.
void MainMenuUiManager::HideCursors() {
    std::vector<UiMenuItem*> items;
    gameObject()->GetComponentsInChildren(items, true);
    for (UiMenuItem* i : items) i->DeselectItem();
}

// ---- Choices ------------------------------------------------------------------------------

void MainMenuUiManager::CheckNewGameConfirmation() {
    Log.Debug("CheckNewGameConfirmation called");
    if (optionSelected) return;
    // With no saved game there is nothing to lose, so the question is left out.
    if (newGame) {
        NewGame();
        return;
    }
    // The position is stored first, while the navigator and the list still describe the column the
    // player was in.
    RememberCursor();
    DisableButtons();
    HideCursors();
    if (GameObject* d = confirmationDialog.Get()) d->SetActive(true);
    // The cursor on Yes, the mark of No off.
    if (_dialogHandler) _dialogHandler->SelectMenuItem(0, false);
    PlayAcceptSFX();
}

// Closes the dialog and the service list alike; whichever was not open is simply switched off
// again.
void MainMenuUiManager::CloseDialog() {
    if (GameObject* d = confirmationDialog.Get()) d->SetActive(false);
    if (GameObject* p = servicePanel.Get()) p->SetActive(false);
    // The column has to return first: this makes a new navigator, and SetupCursor must place the
    // cursor on that one.
    EnableVerticalLayoutButtons();
    _inputBlockedFrame = engine::Time::frameCount();
    SetupCursor();
}

namespace {
// The shared way into a game for NewGame, Continue and Bonus: play the sound, run the given start,
// then lock and clear the menu and stop its music. The start function is called right here and not
// stored.
template <class F>
void StartGame(MainMenuUiManager& m, F start) {
    // A second press while a start is under way ends here, so one game is started and not two.
    if (m.optionSelected) return;
    PlayClip(m.menuConfirmClip);
    start();
    m.MakeAllBtnsNonInteractable();
    m.DisableButtons();
    // NewGame may come from the dialog's Yes button, so the dialog is closed along with the
    // columns.
    if (GameObject* d = m.confirmationDialog.Get()) d->SetActive(false);
    if (SoundManager* sm = SoundManager::Existing()) sm->StopMusicTheme();
}
}  // namespace

// Asks nothing itself: it is called after Yes, or directly when there is no saved game. Other
// callers should go through CheckNewGameConfirmation.
void MainMenuUiManager::NewGame() {
    StartGame(*this, [] {
        if (ApplicationManager* app = ApplicationManager::instance()) app->StartNewGame();
    });
}

void MainMenuUiManager::Continue() {
    if (newGame) return;  // no saved game: nothing to continue (the entry is hidden)
    StartGame(*this, [] {
        if (ApplicationManager* app = ApplicationManager::instance()) app->ContinueGame();
    });
}

void MainMenuUiManager::Bonus() {
    // The entry is hidden while the bonus is locked, but the method can be called without it, so
    // the rule is tested here too.
    if (!GameSettings::IsBonusUnlocked()) return;
    StartGame(*this, [] {
        if (ApplicationManager* app = ApplicationManager::instance()) app->StartMabelsDream();
    });
}

void MainMenuUiManager::Quit() {
    if (optionSelected) return;
    PlayAcceptSFX();
    MakeAllBtnsNonInteractable();
    // Uses the application object if there is one, and the static Quit if the menu runs without
    // it.
    if (ApplicationManager* app = ApplicationManager::Existing())
        app->QuitGame();
    else
        ApplicationManager::Quit();
}

// The column stays in place behind the options; Update leaves it unread while that screen is
// active, and the close callback made in Build puts the cursor back.
void MainMenuUiManager::OpenOptionsScreen() {
    Log.Warning("OpenOptionsScreen");
    if (optionSelected) return;
    RememberCursor();
    HideCursors();
    if (OptionsScreen* o = optionScreen.Get()) o->ToggleOptionsMenuVisibility(true);
}

// Tries to sign in and shows the bottom buttons that fit the result. Without a platform manager
// the answer is no, given at once within this call; otherwise it comes through the callback.
void MainMenuUiManager::OpenLogin() {
    Handle<MainMenuUiManager> self(this);
    PlatformManager* pm = PlatformManager::Existing();
    auto answer = [self](bool success) {
        MainMenuUiManager* m = self.Get();
        if (!m) return;  // the menu went before the answer came
        if (!success) Log.Debug("Failed to authenticate");
        m->EnableBottomButtons(success);
    };
    if (!pm) {
        answer(false);
        return;
    }
    GameServiceClient::Authenticate([self, answer](bool success, const std::string&) {
        // The resending after this does not need the menu: if the menu is gone, answer returns
        // early and the kept reports are still sent.
        answer(success);
        // A sign-in sends what was kept for it.
        if (success)
            if (PlatformManager* p = PlatformManager::Existing()) p->RepeatUnsentReports();
    });
}

void MainMenuUiManager::OpenAchievements() {
    if (optionSelected) return;
    PlatformManager* pm = PlatformManager::Existing();
    // Without a sign-in the press starts one instead of showing the list; the list then takes
    // another press.
    if (!pm || !pm->Authenticated()) {
        OpenLogin();
        return;
    }
    const std::vector<std::string> unlocked = GameServiceClient::UnlockedAchievements();
    std::vector<std::string> lines;
    for (const std::string& id : unlocked) {
        std::string title = id;
        // Each service id is matched against the ids of the known achievements, whose number is
        // also the index into the titles. An id that matches none is shown as it is.
        for (int a = 0; a < AchievementController::kAchievementCount; ++a)
            if (id == MobileServiceAchievement::ServiceId(static_cast<AchievementController::GloomAchievement>(a)))
                title = kAchievementTitles[a];
        lines.push_back(title);
    }
    // The count heads the list, so with three achievements the first line starts with "3 of"; the
    // titles follow in the order the service gave them.
    std::vector<std::string> shown{std::to_string(unlocked.size()) + " of " +
                                   std::to_string(AchievementController::kAchievementCount) + " unlocked"};
    if (lines.empty()) shown.push_back("None yet: go and find them!");
    shown.insert(shown.end(), lines.begin(), lines.end());
    ShowServiceList("Achievements", shown);
}

void MainMenuUiManager::OpenLeaderboard() {
    if (optionSelected) return;
    PlatformManager* pm = PlatformManager::Existing();
    if (!pm || !pm->Authenticated()) {
        OpenLogin();
        return;
    }
    std::vector<std::string> lines;
    // The rank is just the place in the returned list, so two equal times still get different
    // numbers.
    int rank = 1;
    // The scores are in milliseconds, and the whole-number division drops the rest: 1799999
    // becomes 1799 seconds and is not rounded up to 1800.
    for (long long ms : GameServiceClient::BestScores(PlatformManager::LeaderboardId, 10))
        lines.push_back(std::to_string(rank++) + ".  " + Utils::FormatTime(static_cast<float>(ms / 1000)));
    if (lines.empty()) lines.push_back("No finishing time yet");
    ShowServiceList("Best times", lines);
}

// Opens the panel both lists share. The cursor is remembered before the column is hidden, and the
// panel's own cursor is placed after HideCursors, which would otherwise wipe it.
void MainMenuUiManager::ShowServiceList(const std::string& title, const std::vector<std::string>& lines) {
    RememberCursor();
    PlayAcceptSFX();
    if (ui::Text* t = servicePanelTitle.Get()) t->SetText(title);
    std::string text;
    // The line break goes before each line but the first, so the text has no empty line at either
    // end.
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + l;
    if (ui::Text* t = servicePanelText.Get()) t->SetText(text);
    DisableButtons();
    HideCursors();  // the column's cursor stays under the panel otherwise
    if (GameObject* p = servicePanel.Get()) p->SetActive(true);
    if (_panelHandler) _panelHandler->SelectMenuItem(0, false);
}

// Keeps the cursor in two forms, as the column and the bottom buttons are numbered apart. A column
// entry updates selectedItemIndex. A button leaves that index alone and is found again by its
// name, while the name of a column entry matches none of the buttons in SetupCursor.
void MainMenuUiManager::RememberCursor() {
    // Where the cursor goes back when the dialog, a list or the options close.
    const std::string selected = SelectedEntryName();
    for (size_t i = 0; i < menuItemsList.size(); ++i)
        if (menuItemsList[i].Get() && menuItemsList[i]->name() == selected) selectedItemIndex = static_cast<int>(i);
    _rememberedButton = selected;
}

// ---- Sounds and the curtain ---------------------------------------------------------------

engine::Routine MainMenuUiManager::HideCursorLater() {
    // Waits in real time, so the pointer is hidden on time whatever the time scale is.
    co_await engine::WaitForSecondsRealtime{kCursorHideDelay};
    engine::ui::UiSystem::Get().SetCursorVisible(false);
}

void MainMenuUiManager::HandleMouseCursorVisibility() {
    engine::ui::UiSystem::Get().SetCursorVisible(true);
    auto& rs = engine::RoutineScheduler::Get();
    // The running timer is stopped first, so each call begins the full delay again; otherwise an
    // older timer could hide the pointer soon after it was shown.
    rs.StopByTag(kCursorTag);
    rs.StartRealtime(HideCursorLater(), kCursorTag);
}

void MainMenuUiManager::PlayAcceptSFX() { PlayClip(menuAcceptClip); }
void MainMenuUiManager::PlayCancelClip() { PlayClip(menuCancelClip); }

// Gives the curtain, looking it up by name when the handle is empty. The result can still be null,
// so callers test it.
ui::Image* MainMenuUiManager::Courtain() {
    if (!blackCourtain)
        if (GameObject* c = FindUnder(gameObject(), "BlackCourtain")) blackCourtain = c->GetComponent<ui::Image>();
    return blackCourtain.Get();
}

void MainMenuUiManager::StartFadeOut(std::function<void()> onComplete) {
    // Starting from full black makes the fade the same whatever colour an earlier one left behind.
    if (ui::Image* c = Courtain()) c->color = kBlack;
    FadeCourtain(kClear, 1.f, engine::Ease::InSine, std::move(onComplete));
}

void MainMenuUiManager::FadeCourtain(engine::Color color, float duration, engine::Ease ease,
                                     std::function<void()> onComplete) {
    // With no curtain the callback runs at once, so a caller that goes on from there is not left
    // waiting.
    ui::Image* c = Courtain();
    if (!c) {
        if (onComplete) onComplete();
        return;
    }
    // A fade still running is ended first, or two tweens would write the same colour in turn.
    engine::tween::Kill(engine::TweenTarget(static_cast<const engine::Object*>(c)));
    auto t = ui::ColorTo(*c, color, duration).SetEase(ease);
    if (onComplete) t.OnComplete(std::move(onComplete));
}

void MainMenuUiManager::FlashWhiteAndFadeToBlack(std::function<void()> onComplete) {
    StartCoroutine(FlashRoutine(std::move(onComplete)));
}

// Turns the curtain white, holds it for 0.05 s and then fades it to black over one second. The
// callback is taken by value, so it lives on in the routine across the wait.
engine::Routine MainMenuUiManager::FlashRoutine(std::function<void()> onComplete) {
    ui::Image* c = Courtain();
    if (c) {
        engine::tween::Kill(engine::TweenTarget(static_cast<const engine::Object*>(c)));
        c->color = kWhite;
        // The curtain takes the pointer from here on, so nothing beneath it can be clicked during
        // the flash.
        c->raycastTarget = true;
    }
    co_await engine::WaitForSeconds{0.05f};
    // The curtain is fetched again because it may have gone during the wait, and the earlier
    // pointer must not be used after it.
    if (ui::Image* again = Courtain()) again->color = kWhite;
    FadeCourtain(kBlack, 1.f, engine::Ease::OutFlash, std::move(onComplete));
}

// ---- Queries --------------------------------------------------------------------------------

std::vector<std::string> MainMenuUiManager::EntryNames() const {
    std::vector<std::string> names;
    // Lists the labels of the switched-on entries in column order; these can differ from the
    // object names, as "New game" does from "NewGame".
    for (const auto& e : menuItems)
        if (GameObject* go = e.Get(); go && go->activeSelf()) names.push_back(EntryLabel(go->name()));
    return names;
}

std::string MainMenuUiManager::SelectedEntryName() const {
    if (!_columnHandler) return "";
    const int i = _columnHandler->selectedIndex();
    // Counts just as the navigator was filled, hidden entries included: after four entries, index
    // 5 is Leaderboard. An index past the end gives an empty name.
    int n = 0;
    for (const auto& e : menuItems) {
        GameObject* go = e.Get();
        if (!go) continue;
        if (n++ == i) return go->name();
    }
    // Past the column: the game-service buttons.
    for (const char* name : {"Achievements", "Leaderboard", "SignIn"})
        if (Find(name) && n++ == i) return name;
    return "";
}

// Looks only in the live column. Both columns use the same object names, so Find, which searches
// the whole menu, may return the entry of the other one.
GameObject* MainMenuUiManager::Entry(const std::string& name) const {
    for (const auto& e : menuItems)
        if (GameObject* go = e.Get(); go && go->name() == name) return go;
    return nullptr;
}

GameObject* MainMenuUiManager::Find(const std::string& name) const { return FindUnder(gameObject(), name); }
