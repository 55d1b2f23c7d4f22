#include "core/frame/GameManager.hpp"

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameEvents.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/input/Vibration.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/store/SettingsStore.hpp"
#include "engine/time/Time.hpp"
#include "player/input/GeneralControlActions.hpp"

using engine::Routine;
using engine::RoutineScheduler;

namespace {

IPlayerControl* FindPlayerController() {
    engine::GameObject* p = engine::GameObject::Find("Player1");
    if (!p) return nullptr;
    for (const auto& c : p->components())
        if (auto* pc = dynamic_cast<IPlayerControl*>(c.get())) return pc;
    return nullptr;
}

// The deferred setters wait on the scheduler, not on the game state, so a
// level load that replaces objects does not stop them.
Routine WaitAndSetPlayerPosition(engine::Handle<GameManager> gm, engine::Vec3 position) {
    while (gm && !gm->PlayerController) co_await engine::WaitForNextFrame{};
    if (!gm) co_return;
    if (engine::GameObject* p = gm->PlayerController->PlayerObject()) p->transform().SetPosition(position);
}

Routine WaitAndCenterCamera(engine::Handle<GameManager> gm, engine::Vec3 position) {
    while (gm && !gm->CameraController) co_await engine::WaitForNextFrame{};
    if (gm) gm->CameraController->CenterCamera(position);
}

Routine WaitAndSetPupLevel(engine::Handle<GameManager> gm, int level) {
    while (gm && !gm->PlayerController) co_await engine::WaitForNextFrame{};
    if (gm) gm->PlayerController->SetPupLevelProperty(level);
}

Routine WaitAndGiveEndlessJetpack(engine::Handle<GameManager> gm) {
    co_await engine::WaitForSeconds(1.f);
    if (!gm) co_return;
    constexpr int kEndlessJetpack = 16;  // PowerUpLevels.EndlessJetpack
    if (gm->PlayerController) gm->PlayerController->SetPupLevel(kEndlessJetpack, true);
    GameServices::Sound().PlayOneShot(gm->pupPickupClip);
}

}  // namespace

void GameManager::SetTorchesLitCount(int32_t v) {
    _torchesLitCount = v;
    if (OnTorchLit.HasListeners()) OnTorchLit.Raise();
}

void GameManager::SetNotesShown(uint16_t v) {
    _notesShown = v;
    if (OnNoteShown.HasListeners()) OnNoteShown.Raise();
}

void GameManager::OnEnable() {
    if (!_achievementController && GameServices::createAchievementController)
        _achievementController = GameServices::createAchievementController();
    if (_achievementController) _achievementController->Register();
    if (engine::GameObject* ps = engine::GameObject::Find("Pspawn")) {
        engine::Vec3 p = ps->transform().position();
        currQuickRespawnerData.currentRespawnPos = {p.x, p.y};
    }
    PlayerController = FindPlayerController();
    CameraController = GameServices::Camera();
    _diedConnection = GameEvents::OnPlayerDies.Connect([this] { OnPlayerDied(); });
    _collectedConnection = GameEvents::OnCollected.Connect([this] { CheckAllDvdsCollected(); });
    if (auto* in = engine::InputSystem::Current()) {
        _attachConnection = in->OnDeviceAttached.Connect([this](const engine::InputDevice& d) { OnDeviceAttached(d); });
        _detachConnection = in->OnDeviceDetached.Connect([this](const engine::InputDevice& d) { OnDeviceDetached(d); });
        _changeConnection = in->OnActiveDeviceChanged.Connect([this](const engine::InputDevice& d) { OnDeviceChanged(d); });
    }
    CanPause = true;
    paused = true;
}

void GameManager::OnDisable() {
    if (_achievementController) _achievementController->Unregister();
    _diedConnection.Disconnect();
    _collectedConnection.Disconnect();
    // The input system these were made on, even when another is current now.
    _attachConnection.Disconnect();
    _detachConnection.Disconnect();
    _changeConnection.Disconnect();
}

void GameManager::Update() {
    // The player may come up after the game state (its scene objects load in
    // any order); the deferred setters wait for these references.
    if (!PlayerController) PlayerController = FindPlayerController();
    if (!CameraController) CameraController = GameServices::Camera();
    if (!ApplicationManager::HackForceFixed()) InternalUpdate();
}

void GameManager::FixedUpdate() {
    if (ApplicationManager::HackForceFixed()) InternalUpdate();
}

void GameManager::InternalUpdate() {
    if (paused) return;
    playTime += ApplicationManager::CurrDeltaTime();
    GeneralControlActions* input = nullptr;
    if (ApplicationManager* app = ApplicationManager::Existing()) input = app->Input();
    if (!GameServices::UI().isShowingSlides() && input && input->Pause.WasPressed()) PauseGame(true, true, 0.f);
}

void GameManager::PauseGame(bool openPauseMenu, bool pauseAudio, float timeScale) {
    if (!CanPause) return;
    Log.Debug("XXX Pause game called");
    engine::Vibration::StopVibration();
    paused = true;
    if (PlayerController) PlayerController->LockInput();
    engine::Time::SetTimeScale(timeScale);
    if (pauseAudio) GameServices::Sound().PauseAll();
    if (openPauseMenu) {
        GameServices::UI().ShowPause();
        GameServices::Sound().PlayOneShot(pauseClip);
    }
}

void GameManager::PauseGameMenu() {
    if (PlayerDying || LevelManager::InLevelTransition) return;
    PauseGame(true, true, 0.f);
}

void GameManager::UnpauseGame(bool unpauseAudio) {
    Log.Debug("XXX UNPause game called");
    paused = false;
    engine::Time::SetTimeScale(1.f);
    if (!GameServices::UI().IsShowingPUPHint() && PlayerController) PlayerController->UnlockInput();
    if (unpauseAudio) GameServices::Sound().UnpauseAll();
}

void GameManager::SetPlayerPosition(engine::Vec3 position) {
    if (PlayerController) {
        if (engine::GameObject* p = PlayerController->PlayerObject()) p->transform().SetPosition(position);
        return;
    }
    RoutineScheduler::Get().Start(WaitAndSetPlayerPosition(this, position));
}

void GameManager::CenterCamera(engine::Vec3 position) {
    if (CameraController) {
        CameraController->CenterCamera(position);
        return;
    }
    RoutineScheduler::Get().Start(WaitAndCenterCamera(this, position));
}

void GameManager::SetPlayerPupLevel(int pupLevel) {
    if (PlayerController) {
        PlayerController->SetPupLevelProperty(pupLevel);
        return;
    }
    RoutineScheduler::Get().Start(WaitAndSetPupLevel(this, pupLevel));
}

void GameManager::PlayDoorOpenAudio() { GameServices::Sound().PlayOneShot(doorOpenClip); }

void GameManager::CheckAllDvdsCollected() {
    if (DvdsCollected() == MaxDVDs) {
        RoutineScheduler::Get().Start(WaitAndGiveEndlessJetpack(this));
        return;
    }
    if (DvdsCollected() > 4) Prefs::Store().SetInt(GameSettings::Keys::BonusUnlocked, 1);
}

void GameManager::DestroyChildZombies() {
    auto& t = gameObject()->transform();
    for (engine::Transform* c : t.children()) c->gameObject()->SetActive(true);
    if (GameServices::destroyChildZombies) GameServices::destroyChildZombies(*gameObject());
}

void GameManager::OnPlayerDied() { deathCounter += 1; }

void GameManager::OnDeviceAttached(const engine::InputDevice& d) {
    Log.Debug("XXX OnDeviceAttached Device:" + d.Name() + " GUID:" + d.Guid());
}
void GameManager::OnDeviceChanged(const engine::InputDevice& d) {
    Log.Debug("XXX OnDeviceChanged Device:" + d.Name() + " GUID:" + d.Guid());
}
void GameManager::OnDeviceDetached(const engine::InputDevice& d) {
    Log.Debug("XXX OnDeviceDetached Device:" + d.Name() + " GUID:" + d.Guid());
    PauseGame(true, true, 0.f);
}

void GameManager::OnApplicationQuit() {
    if (!InSaveBlocker) GameServices::Interactions().SaveGame();
}

void GameManager::OnApplicationPause(bool) {
    if (!InSaveBlocker) GameServices::Interactions().SaveGame();
}

void GameManager::Register() {
    engine::ComponentRegistry::Get()
        .Register<GameManager>("GameManager")
        .Field("pauseClip", &GameManager::pauseClip)
        .Field("doorOpenClip", &GameManager::doorOpenClip)
        .Field("pupPickupClip", &GameManager::pupPickupClip);
}
