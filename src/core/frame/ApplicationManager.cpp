/*
 * Carries the game from start-up to the first level load and keeps the touch overlay in step with
 * the input device in use. Init runs on awake and again on every Reset, so its steps have to bear
 * repeating. The save handler's answer lands in OnSaveDataLoaded, which publishes an adjusted copy
 * in SaveData; the continue path later reads its level name from there. Menu requests go through
 * FlashAndFade, which calls the underscore-named second half that loads the level. The overlay is
 * shown only while the pause screen wants it and no gamepad has taken over.
 */
#include "core/frame/ApplicationManager.hpp"
#include "player/input/Remapping.hpp"

#include "audio/PoolDictionary.hpp"
#include "audio/PoolSystem.hpp"
#include "audio/SoundManager.hpp"
#include "localization/LocalizationManager.hpp"
#include "platform/PlatformManager.hpp"
#include "ui/menu/MainMenuUiManager.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/input/TouchControls.hpp"
#include "engine/render/Display.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/store/SettingsStore.hpp"
#include "engine/time/Time.hpp"
#include "engine/tween/TweenManager.hpp"
#include "world/saveload/GenericSaveLoad.hpp"
#include "player/input/GeneralControlActions.hpp"

// Defined here because the header only forward-declares GeneralControlActions, and destroying the
// unique_ptr needs the complete type.
ApplicationManager::ApplicationManager() = default;
ApplicationManager::~ApplicationManager() = default;

float ApplicationManager::CurrDeltaTime() { return engine::Time::deltaTime(); }

void ApplicationManager::SetInput(std::unique_ptr<GeneralControlActions> in) { _input = std::move(in); }

void ApplicationManager::Register() {
    engine::ComponentRegistry::Get()
        .Register<ApplicationManager>("ApplicationManager")
        .Field("soundPoolSystem", &ApplicationManager::soundPoolSystem)
        .Field("touchButtons", &ApplicationManager::touchButtons);
}

void ApplicationManager::SingletonAwake() {
    Singleton<ApplicationManager>::SingletonAwake();
    engine::DontDestroyOnLoad(gameObject());
    // This has to come before Init, which asks PlatformManager for the save handler.
    if (!GetComponent<PlatformManager>() && !PlatformManager::Existing()) gameObject()->AddComponent<PlatformManager>();
    Init();
}

namespace {
MainMenuUiManager* FindMainMenuUi() {
    engine::GameObject* c = engine::GameObject::Find("MainMenuCanvas");
    return c ? c->GetComponent<MainMenuUiManager>() : nullptr;
}
}  // namespace

void ApplicationManager::Init() {
    if (soundPoolSystem) {
        // The pool lives under the application object, so it outlives the
        // scene that made it, as the application does.
        // The template is the effect-sound pool: a second start-up resets
        // the pool the first one made instead of making another.
        if (PoolSystem* pool = PoolDictionary::GetInstance(PoolMap::SOUND_MANAGER))
            pool->ResetPool();
        else
            engine::Instantiate(soundPoolSystem, &gameObject()->transform());
    }
    // The handle reads as none once the menu's scene is gone, so a later Init or fade looks the
    // menu up again.
    if (!mainMenuUi) mainMenuUi = FindMainMenuUi();
    engine::SettingsStore& store = Prefs::Store();
    // The defaults are written only while the first-run key is absent. Storing the key right after
    // keeps later starts and Reset from overwriting settings the player has changed.
    if (!store.Has(GameSettings::Keys::FirstRun)) {
        GameSettings::SetDefaults();
        store.SetInt(GameSettings::Keys::FirstRun, 1);
    }
    // The callback keeps a handle instead of a bare this, so an answer that arrives after the
    // object is gone does nothing.
    engine::Handle<ApplicationManager> self(this);
    if (IPlatformSaveLoadHandler* saves = PlatformManager::SaveLoadHandler())
        saves->Load([self](const ::SaveData* data) {
            if (ApplicationManager* a = self.Get()) a->OnSaveDataLoaded(data);
        });
    GameSettings::Load();
    if (LocalizationManager* loc = LocalizationManager::Existing()) loc->ResetLanguage();
    engine::Display::SetTargetFrameRate(engine::Display::refreshRate());
    SetupInput();
}

void ApplicationManager::SetupInput() {
    // The assignment destroys the previous action set, so a pointer taken from Input() must not be
    // kept across Init or Reset.
    _input = GeneralControlActions::CreateWithDefaultBindings();
    Remapping::ApplyStored(*_input);  // the player's own keys over the defaults
}

void ApplicationManager::ApplyQuickRespawner(::SaveData& data) {
    if (!data.currLevel || data.currLevel->empty() || !data.perLevelSaveDataDictionary) return;
    auto& dict = *data.perLevelSaveDataDictionary;
    auto it = dict.find(*data.currLevel);
    if (it == dict.end()) return;
    PerLevelSaveData& lvl = it->second;
    const QuickRespawnerData& q = lvl.lastQuickRespawner;
    // Exactly (0, 0) counts as no respawn point and leaves the record alone; (0, 3) is taken as a
    // real one.
    if (q.currentRespawnPos.x == 0.f && q.currentRespawnPos.y == 0.f) return;
    lvl.playerPosition = q.currentRespawnPos;
    lvl.currCameraState = q.cameraState;
    // The level name changes last: position and camera state have gone into the record found under
    // the old name, and the new level's own record stays as it was.
    if (q.levelName && !q.levelName->empty() && *q.levelName != *data.currLevel) data.currLevel = *q.levelName;
}

void ApplicationManager::OnSaveDataLoaded(const ::SaveData* data) {
    // A null answer leaves whatever SaveData held before.
    if (!data) return;
    // The parameter is const and the rule below may change the level name, so it works on a copy
    // that this object then keeps.
    auto copy = std::make_shared<::SaveData>(*data);
    // Whoever looks at the stored game (start-up, the main menu) applies the
    // same rule, so Continue always goes where the first look decided.
    ApplyQuickRespawner(*copy);
    // A saved game whose level is no level of the game (the main menu, the
    // common scene, a level of another build) cannot be continued: it is
    // kept aside as an unreadable one is, and no Continue is offered.
    if (copy->currLevel && !copy->currLevel->empty())
        if (LevelManager* lm = LevelManager::Existing(); lm && !lm->IsLevel(*copy->currLevel)) {
            // The level tested is the one left by the quick-respawner rule, the same one
            // ContinueGame would load. Without a LevelManager the test is skipped and the record
            // is accepted.
            Hob::SaveLoadSystem::GenericSaveLoad::RefuseStoredSave("its level \"" + *copy->currLevel +
                                                                  "\" is not in the level table");
            // Dropping an earlier record as well makes ContinueGame refuse with its error.
            SaveData = nullptr;
            return;
        }
    SaveData = std::move(copy);
}

void ApplicationManager::FlashAndFade(void (ApplicationManager::*then)()) {
    if (!mainMenuUi) mainMenuUi = FindMainMenuUi();
    engine::Handle<ApplicationManager> self(this);
    if (MainMenuUiManager* menu = mainMenuUi.Get()) {
        menu->FlashWhiteAndFadeToBlack([self, then] {
            if (ApplicationManager* a = self.Get()) (a->*then)();
        });
    } else {
        (this->*then)();  // no menu screen (a headless start): go at once
    }
}

void ApplicationManager::StartNewGame() {
    OnStartNewGame.Raise();
    if (IPlatformSaveLoadHandler* saves = PlatformManager::SaveLoadHandler()) saves->Save(nullptr, nullptr);
    FlashAndFade(&ApplicationManager::_StartNewGame);
}

void ApplicationManager::_StartNewGame() {
    if (LevelManager* lm = LevelManager::instance()) lm->LoadLevel("Level2", true, true, 1);
}

void ApplicationManager::ContinueGame() {
    if (!SaveData || !SaveData->currLevel || SaveData->currLevel->empty()) {
        Log.Error("ContinueGame without a saved game");
        return;
    }
    FlashAndFade(&ApplicationManager::_ContinueGame);
}

void ApplicationManager::_ContinueGame() {
    // Checked again because SaveData can be replaced or cleared between the request and the end of
    // the fade.
    if (!SaveData || !SaveData->currLevel) return;
    if (LevelManager* lm = LevelManager::instance()) lm->LoadLevel(*SaveData->currLevel, true, false, -1);
}

void ApplicationManager::StartMabelsDream() {
    FlashAndFade(&ApplicationManager::_StartMabelsDream);
}

void ApplicationManager::_StartMabelsDream() {
    if (LevelManager* lm = LevelManager::instance()) lm->LoadLevel("Level7", true, true, 1);
}

void ApplicationManager::StartGameFromLevelScene() {
    if (LevelManager* lm = LevelManager::instance()) lm->LoadCommon();
}

void ApplicationManager::QuitGame() { Quit(); }

void ApplicationManager::Quit() {
    if (engine::Runtime* rt = engine::Runtime::Current()) rt->RequestQuit();
}

// Music, sound routines and tweens are stopped before Init sets things up again. The pause
// screen's wish for the overlay is restored, but _gamepadInUse is kept, so the buttons stay hidden
// for someone playing with a gamepad.
void ApplicationManager::Reset() {
    if (SoundManager* sm = SoundManager::Existing()) {
        sm->StopMusicTheme();
        sm->StopAllRoutines();
    }
    engine::TweenManager::Get().KillAll();
    Init();
    EnableTouchButtons();
    SetHackForceFixed(false);
}

void ApplicationManager::EnableTouchButtons() {
    _touchWanted = true;
    ShowTouchButtons();
}

void ApplicationManager::DisableTouchButtons() {
    _touchWanted = false;
    ShowTouchButtons();
}

// Null and already listed buttons are ignored. A new one takes the overlay's present state at once
// instead of waiting for the next change.
void ApplicationManager::AddTouchButton(engine::GameObject* button) {
    if (!button) return;
    for (auto& b : touchButtons)
        if (b.Get() == button) return;
    touchButtons.emplace_back(button);
    ShowTouchButtons();
}

void ApplicationManager::RemoveTouchButton(engine::GameObject* button) {
    // Handles whose button no longer exists are swept out in the same pass.
    std::erase_if(touchButtons,
                  [button](const engine::Handle<engine::GameObject>& b) { return !b || b.Get() == button; });
}

void ApplicationManager::ShowTouchButtons() {
    // Both conditions must hold: if the pause screen wants the buttons while a gamepad is in use,
    // they stay hidden. SetActive is called only where the state differs.
    const bool shown = _touchWanted && !_gamepadInUse;
    for (auto& b : touchButtons)
        if (b && b->activeSelf() != shown) b->SetActive(shown);
}

void ApplicationManager::Update() {
    engine::InputSystem* in = engine::InputSystem::Current();
    if (!in || touchButtons.empty()) return;
    bool padPressed = false;
    for (const auto& d : in->Devices())
        if (d->Kind() == engine::InputDeviceKind::Gamepad && d->AnyPressed()) padPressed = true;
    const uint64_t fingers = in->Touch().FingerDowns();
    // Only the frame in which pressing begins counts. A button held over ten frames gives one
    // padNow, so after a touch has brought the overlay back, the held button does not hide it
    // again.
    const bool padNow = padPressed && !_padWasPressed;
    _padWasPressed = padPressed;
    bool inUse = _gamepadInUse;
    if (padNow) inUse = true;
    // A touch wins over a gamepad press of the same frame: the finger is on the screen.
    if (fingers != _fingerDowns) inUse = false;
    _fingerDowns = fingers;
    if (inUse == _gamepadInUse) return;
    _gamepadInUse = inUse;
    ShowTouchButtons();
}
