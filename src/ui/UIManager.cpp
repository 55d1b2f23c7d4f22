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
#include "localization/HUDText.hpp"
#include "localization/LocalizationJsonParser.hpp"
#include "platform/PlatformManager.hpp"
#include "player/PlayerController.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/input/PlayerControllerActions.hpp"
#include "world/InteractionsManager.hpp"

using engine::GameObject;
using engine::Vec2;
namespace ui = engine::ui;

namespace {
constexpr const char* kPauseGateTag = "pause-input-hold";
constexpr const char* kQuitTag = "quit-to-menu";

ui::RectTransform* Element(GameObject* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 position,
                           Vec2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform().SetParent(&parent->transform(), false);
    auto* rt = go->AddComponent<ui::RectTransform>();
    rt->anchorMin = anchorMin;
    rt->anchorMax = anchorMax;
    rt->anchoredPosition = position;
    rt->sizeDelta = size;
    return rt;
}

ui::Text* Label(GameObject* parent, const std::string& name, Vec2 position, Vec2 size, int fontSize,
                engine::Color color) {
    ui::RectTransform* rt = Element(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
    auto* t = rt->gameObject()->AddComponent<ui::Text>();
    t->fontSize = fontSize;
    t->align = engine::TextAlign::Center;
    t->verticalAlign = ui::VerticalAlign::Middle;
    t->color = color;
    t->raycastTarget = false;
    return t;
}

/// A text whose words follow the language (the code's entry, English until
/// the table is loaded).
void Localized(ui::Text* t, HUDTextMap code, const char* fallback) {
    t->SetText(fallback);
    t->gameObject()->AddComponent<HUDText>()->code = code;
}

const engine::Color kPanel{0.06f, 0.05f, 0.1f, 0.86f};
const engine::Color kButton{0.22f, 0.2f, 0.32f, 1.f};
const engine::Color kInk{0.92f, 0.9f, 1.f, 1.f};
const engine::Color kDim{0.75f, 0.72f, 0.85f, 1.f};
const engine::Color kHighlight{1.f, 0.85f, 0.35f, 1.f};
}  // namespace

void UIManager::Register() { engine::ComponentRegistry::Get().Register<UIManager>("UIManager"); }

UIManager::~UIManager() = default;

void UIManager::SingletonAwake() {
    Singleton<UIManager>::SingletonAwake();
    engine::DontDestroyOnLoad(gameObject());
    Build();
}

void UIManager::Build() {
    GameObject* root = GameObject::Create("InGameCanvas");
    root->transform().SetParent(&transform(), false);
    root->AddComponent<ui::RectTransform>();
    _canvas = root->AddComponent<ui::Canvas>();
    _canvas->sortingOrder = 10;

    // The jetpack heat bar: a dark frame with the fill inside, placed over
    // the character (its anchored position is the offset from the view's
    // centre).
    _jetpackBar = Element(root, "JetpackBar", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {64.f, 12.f});
    auto* frame = _jetpackBar->gameObject()->AddComponent<ui::Image>();
    frame->color = {0.05f, 0.04f, 0.08f, 0.9f};
    frame->raycastTarget = false;
    ui::RectTransform* goo = Element(_jetpackBar->gameObject(), "JetpackGoo", {0.f, 0.f}, {1.f, 1.f}, {}, {-4.f, -4.f});
    _jetpackGoo = goo->gameObject()->AddComponent<ui::Image>();
    _jetpackGoo->color = {1.f, 0.55f, 0.15f, 1.f};
    _jetpackGoo->filled = true;
    _jetpackGoo->fillAmount = 1.f;
    _jetpackGoo->raycastTarget = false;
    _jetpackBar->gameObject()->SetActive(false);

    // The save mark, in the game view's lower right corner.
    ui::RectTransform* save =
        Element(root, "SaveIndicator", {0.5f, 0.5f}, {0.5f, 0.5f}, {540.f, -320.f}, {160.f, 44.f});
    auto* saveBack = save->gameObject()->AddComponent<ui::Image>();
    saveBack->color = kPanel;
    saveBack->raycastTarget = false;
    Label(save->gameObject(), "SaveText", {}, {150.f, 40.f}, 24, kHighlight)->SetText("Saved");
    _saveIndicator = save->gameObject();
    _saveIndicator->SetActive(false);

    // The pause menu: a shade over the whole window, a panel in the middle.
    ui::RectTransform* shade = Element(root, "PauseMenu", {0.f, 0.f}, {1.f, 1.f}, {}, {0.f, 0.f});
    auto* shadeImage = shade->gameObject()->AddComponent<ui::Image>();
    shadeImage->color = {0.f, 0.f, 0.f, 0.55f};
    _pauseMenu = shade->gameObject();
    ui::RectTransform* panel = Element(_pauseMenu, "PausePanel", {0.5f, 0.5f}, {0.5f, 0.5f}, {}, {520.f, 480.f});
    panel->gameObject()->AddComponent<ui::Image>()->color = kPanel;
    GameObject* p = panel->gameObject();
    Label(p, "PauseTitle", {0.f, 185.f}, {480.f, 70.f}, 54, kInk)->SetText("Paused");
    _reason = Label(p, "PauseReason", {0.f, 132.f}, {480.f, 36.f}, 22, kHighlight);
    _reason->gameObject()->SetActive(false);
    _timer = Label(p, "Timer", {0.f, 92.f}, {480.f, 40.f}, 30, kDim);
    _dvds = Label(p, "Dvds", {0.f, 50.f}, {480.f, 40.f}, 30, kDim);

    UiMenuData data;
    data.menuSelectionClip = "Sounds/SFX/menumove";
    data.menuConfirmClip = "Sounds/SFX/menuconfirm";
    auto item = [&](const std::string& name, float y, HUDTextMap code, const char* fallback,
                    std::function<void()> onClick) {
        ui::RectTransform* rt = Element(p, name, {0.5f, 0.5f}, {0.5f, 0.5f}, {0.f, y}, {360.f, 58.f});
        rt->gameObject()->AddComponent<ui::Image>()->color = kButton;
        auto* b = rt->gameObject()->AddComponent<ui::Button>();
        b->onClick.Add(std::move(onClick));
        Localized(Label(rt->gameObject(), name + "Label", {}, {340.f, 54.f}, 32, kInk), code, fallback);
        auto* menuItem = rt->gameObject()->AddComponent<UiMenuItem>();
        menuItem->Button = b;
        ui::Text* arrow = Label(rt->gameObject(), name + "Arrow", {-205.f, 0.f}, {40.f, 54.f}, 36, kHighlight);
        arrow->SetText(">");
        menuItem->ArrowRefPos = arrow->rectTransform();
        arrow->gameObject()->SetActive(false);
        data.MenuItems.push_back(menuItem);
        return rt->gameObject();
    };
    _resume = item("Resume", -20.f, HUDTextMap::MENU_RESUME, "Resume", [this] { ResumeGame(); });
    // The options entry keeps its place (item 1) for the options screen;
    // until that screen exists it stays hidden and the navigator skips it
    // (quit and give-up then sit right under resume).
    _options = item("Options", -62.f, HUDTextMap::MENU_OPTIONS, "Options", [] {});
    _options->SetActive(false);
    _quit = item("Quit", -92.f, HUDTextMap::MENU_QUIT, "Quit", [this] { OnQuitGame(); });
    _giveUp = item("GiveUp", -92.f, HUDTextMap::MENU_GIVEUP, "Give up", [this] { LoadMainMenu(); });
    _giveUp->SetActive(false);
    data.CancelMenuItem = data.MenuItems.front();
    _pauseMenuHandler = std::make_unique<UiMenuHandler>(data);
    _pauseMenuHandler->SelectMenuItem(0, false);
    _pauseMenu->SetActive(false);
}

void UIManager::OnEnable() {
    if (_saveIndicator) {
        _saveIndicator->SetActive(true);
        _saveIndicator->SetActive(false);
    }
}

void UIManager::OnDestroy() {
    // What this screen started must not outlive it.
    if (auto* rs = engine::RoutineScheduler::Current()) {
        rs->StopByTag(kPauseGateTag);
        rs->StopByTag(kQuitTag);
    }
    _saveIndicatorTimer.Destroy();
}

void UIManager::SetPauseReason(const std::string& reason) {
    if (!_reason) return;
    _reason->SetText(reason);
    _reason->gameObject()->SetActive(!reason.empty());
}

float UIManager::JetpackFill(float jetpackTimer, float jetpackDuration) {
    if (!(jetpackDuration > 0.f) || !std::isfinite(jetpackTimer)) return 0.f;
    return std::clamp(jetpackTimer / jetpackDuration, 0.f, 1.f);
}

std::string UIManager::DvdCountText(int dvds) {
    std::string format = LocalizationJsonParser::RetrieveLocalizedHUDText("menu_dvds");
    if (format.find("{0}") == std::string::npos) format = "{0}/20 DVDs";
    return LocalizationJsonParser::ReplacePlaceholder(format, std::to_string(dvds));
}

void UIManager::ShowPause() {
    PlayerController* player = nullptr;
    GameManager* gm = GameManager::Existing();
    if (gm) player = gm->PlayerController.Get();
    if (player) player->CharacterInput().SetEnabled(false);
    if (ApplicationManager* app = ApplicationManager::Existing()) app->DisableTouchButtons();
    if (_pauseMenu) _pauseMenu->SetActive(true);
    if (_timer) _timer->SetText(Utils::FormatTime(gm ? gm->playTime : 0.f));
    if (_dvds) _dvds->SetText(DvdCountText(gm ? gm->DvdsCollected() : 0));
    const LevelManager* lm = LevelManager::Existing();
    const bool bonus = lm && lm->currLevelName == kBonusLevel;
    if (_dvds) _dvds->gameObject()->SetActive(!bonus);
    if (_giveUp) _giveUp->SetActive(bonus);
    if (_quit) _quit->SetActive(!bonus);
    if (_pauseMenuHandler) _pauseMenuHandler->SelectMenuItem(0, false);
    _canHandlePauseInput = false;
    // Pointer and touch presses wait for the hold as the keys do.
    SetPauseButtonsInteractable(false);
    // The hold runs on real time (the game's time scale is 0 while paused);
    // a reopen restarts it rather than letting an older one open the gate.
    auto& rs = engine::RoutineScheduler::Get();
    rs.StopByTag(kPauseGateTag);
    rs.StartRealtime(OpenPauseInputAfterHold(), kPauseGateTag);
    OnShowPause.Raise();
}

engine::Routine UIManager::OpenPauseInputAfterHold() {
    co_await engine::WaitForSecondsRealtime{kPauseInputHold};
    _canHandlePauseInput = true;
    SetPauseButtonsInteractable(true);
}

void UIManager::SetPauseButtonsInteractable(bool on) {
    for (GameObject* entry : {_resume.Get(), _options.Get(), _quit.Get(), _giveUp.Get()})
        if (entry)
            if (auto* b = entry->GetComponent<ui::Button>()) b->interactable = on;
}

void UIManager::Update() {
    if (isShowingSlides()) return;
    GameManager* gm = GameManager::Existing();
    if (!_canHandlePauseInput || !gm || !gm->paused) return;
    if (_pauseMenu && _pauseMenu->activeInHierarchy() && _pauseMenuHandler) _pauseMenuHandler->HandleInput();
}

void UIManager::ResumeGame() {
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayAndDestroy(acceptMenuClip, 1.f);
    if (GameManager* gm = GameManager::Existing())
        if (PlayerController* player = gm->PlayerController.Get()) player->HACKjustUnlockedInput = true;
    if (ApplicationManager* app = ApplicationManager::Existing())
        if (app->Input()) app->Input()->ClearInputState();
    Reset(true);
}

void UIManager::Reset(bool canUnpauseGame) {
    if (_pauseMenu) _pauseMenu->SetActive(false);
    SetPauseReason("");
    _canHandlePauseInput = false;
    if (auto* rs = engine::RoutineScheduler::Current()) rs->StopByTag(kPauseGateTag);
    if (canUnpauseGame)
        if (GameManager* gm = GameManager::Existing()) gm->UnpauseGame(true);
    GameManager* gm = GameManager::Existing();
    PlayerController* player = gm ? gm->PlayerController.Get() : nullptr;
    if (player) {
        player->IgnoreNextGroundPoundAudio();
        player->normalizedHorizontalSpeed = 0.f;
        player->CharacterInput().SetEnabled(true);
    }
    if (ApplicationManager* app = ApplicationManager::Existing()) app->EnableTouchButtons();
}

void UIManager::OnQuitGame() {
    if (_isQuittingHackDontUse) return;
    _isQuittingHackDontUse = true;
    const LevelManager* lm = LevelManager::Existing();
    if (!(lm && lm->currLevelName == kBonusLevel)) {
        Log.Debug("Quit to the main menu: saving");
        if (InteractionsManager* im = InteractionsManager::Existing()) im->SaveGame();
    }
    engine::RoutineScheduler::Get().Start(QuitWhenSaved(), kQuitTag);
}

engine::Routine UIManager::QuitWhenSaved() {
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
    _isQuittingHackDontUse = false;
    LoadMainMenu();
}

void UIManager::LoadMainMenu() {
    if (LevelManager* lm = LevelManager::instance()) lm->LoadMainMenu();
}

void UIManager::ActivateJetpackBar() {
    if (!_jetpackBar) return;
    _jetpackBar->gameObject()->SetActive(true);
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
    const engine::Vec3 world{at.x - std::sin(angle) * kJetpackBarHeight, at.y + std::cos(angle) * kJetpackBarHeight,
                             at.z};
    const engine::Vec3 v = cam->WorldToViewportPoint(world);
    // The canvas holds the 16:9 game view, centred, as exactly the reference
    // resolution at any window shape; the camera's viewport is a part of it.
    const engine::Rect r = cam->rect();
    const Vec2 view = ui::Canvas::kReferenceResolution;
    const float w = r.width > 0.f ? r.width : 1.f, h = r.height > 0.f ? r.height : 1.f;
    const float cx = (r.x + 0.5f * w - 0.5f) * view.x, cy = (r.y + 0.5f * h - 0.5f) * view.y;
    _jetpackBar->anchoredPosition = {cx + (v.x - 0.5f) * view.x * w, cy + (v.y - 0.5f) * view.y * h};
}

void UIManager::ShowSaveIndicator() {
    if (!_saveIndicator) return;
    _saveIndicator->SetActive(true);
    _saveIndicatorTimer.Destroy();
    _saveIndicatorTimer = Timer::Countdown(kSaveIndicatorTime, {this, [this] {
                                                                    if (_saveIndicator)
                                                                        _saveIndicator->SetActive(false);
                                                                }});
}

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

namespace {
// Without the warp text, the continuation still comes after the caller's
// own work of this frame, as it would after the fade.
engine::Routine NextFrame(std::function<void()> then) {
    co_await engine::WaitForNextFrame{};
    then();
}
}  // namespace

void UIManager::ShowWarpToEntrance(std::function<void()> onDone) {
    if (onDone) engine::RoutineScheduler::Get().Start(NextFrame(std::move(onDone)));
}

void UIManager::ShowEndgameZerada() {
    engine::RoutineScheduler::Get().Start(NextFrame([] {
        LevelManager* lm = LevelManager::Existing();
        if (!lm) return;
        engine::SceneManager& sm = engine::SceneManager::Get();
        if (!lm->currLevelScene.empty() && sm.GetSceneByName(lm->currLevelScene))
            sm.UnloadSceneAsync(lm->currLevelScene);
        lm->LoadEndgameCredits();
    }));
}

void UIManager::ShowMabelEndZerada() {
    engine::RoutineScheduler::Get().Start(NextFrame([] {
        if (LevelManager* lm = LevelManager::Existing()) lm->LoadMabelEndgameCredits();
    }));
}
