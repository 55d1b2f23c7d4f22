/*
 * Keeps the state of the running game: pause, play time, deaths, torches, notes and the handles to
 * the player and the camera. OnEnable finds those two objects and connects the events, OnDisable
 * disconnects them, and Update looks again for whichever handle is empty. The setters for
 * position, camera and power-up level act at once if their object exists; otherwise they start a
 * scheduler routine that waits until Update has filled the handle. The per-frame work sits in
 * InternalUpdate, driven by Update or FixedUpdate according to ApplicationManager's switch.
 */
#include "core/frame/GameManager.hpp"

#include "audio/EffectSoundSource.hpp"
#include "audio/SoundManager.hpp"
#include "camera/CameraController.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameEvents.hpp"
#include "core/frame/GameSettings.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/object/World.hpp"
#include "engine/render/Camera.hpp"
#include "engine/input/Vibration.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/store/SettingsStore.hpp"
#include "engine/time/Time.hpp"
#include "objects/Zombies.hpp"
#include "platform/AchievementController.hpp"
#include "player/PlayerController.hpp"
#include "player/input/GeneralControlActions.hpp"
#include "player/input/PlayerControllerActions.hpp"
#include "ui/UIManager.hpp"
#include "world/InteractionsManager.hpp"

using engine::Routine;
using engine::RoutineScheduler;

namespace {

PlayerController* FindPlayerController() {
    engine::GameObject* p = engine::GameObject::Find("Player1");
    return p ? p->GetComponent<PlayerController>() : nullptr;
}

CameraController* FindCameraController() {
    // The controller on the main camera is preferred; a search through the objects is the fallback
    // when there is no main camera or it carries none.
    if (engine::Camera* cam = engine::Camera::main())
        if (CameraController* cc = cam->GetComponent<CameraController>()) return cc;
    return engine::FindObjectOfType<CameraController>();
}

void PlayOneShot(const std::string& clip) {
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayAndDestroy(clip);
}

// The deferred setters wait on the scheduler, not on the game state, so a
// level load that replaces objects does not stop them.
Routine WaitAndSetPlayerPosition(engine::Handle<GameManager> gm, engine::Vec3 position) {
    while (gm && !gm->PlayerController) co_await engine::WaitForNextFrame{};
    // The wait ends when a player appears or when the game state itself is gone, so the handle has
    // to be tested before it is used again.
    if (!gm) co_return;
    if (PlayerController* p = gm->PlayerController.Get()) p->transform().SetPosition(position);
}

Routine WaitAndCenterCamera(engine::Handle<GameManager> gm, engine::Vec3 position) {
    while (gm && !gm->CameraController) co_await engine::WaitForNextFrame{};
    if (gm)
        if (CameraController* cc = gm->CameraController.Get()) cc->CenterCamera(position);
}

Routine WaitAndSetPupLevel(engine::Handle<GameManager> gm, int level) {
    while (gm && !gm->PlayerController) co_await engine::WaitForNextFrame{};
    if (gm)
        if (PlayerController* p = gm->PlayerController.Get()) p->SetPupLevelProperty(level);
}

Routine WaitAndGiveEndlessJetpack(engine::Handle<GameManager> gm) {
    co_await engine::WaitForSeconds(1.f);
    // The game state may have gone during the second of waiting, so it is looked at only now, and
    // the player is fetched now too rather than before the wait.
    if (!gm) co_return;
    constexpr int kEndlessJetpack = 16;  // PowerUpLevels.EndlessJetpack
    if (PlayerController* p = gm->PlayerController.Get()) p->SetPupLevel(kEndlessJetpack, true);
    PlayOneShot(gm->pupPickupClip);
}

}  // namespace

void GameManager::SetTorchesLitCount(int32_t v) {
    // The value is stored before the event is raised, so a listener that reads the count sees the
    // new one.
    _torchesLitCount = v;
    if (OnTorchLit.HasListeners()) OnTorchLit.Raise();
}

void GameManager::SetNotesShown(uint16_t v) {
    _notesShown = v;
    if (OnNoteShown.HasListeners()) OnNoteShown.Raise();
}

void GameManager::OnEnable() {
    // Created once and kept through OnDisable, which only unregisters it; enabling again registers
    // the same object.
    if (!_achievementController) _achievementController = std::make_unique<AchievementController>();
    _achievementController->Register();
    // The level's spawn object gives the first respawn position, so there is one before any
    // respawn point has been reached. Its depth is dropped.
    if (engine::GameObject* ps = engine::GameObject::Find("Pspawn")) {
        engine::Vec3 p = ps->transform().position();
        currQuickRespawnerData.currentRespawnPos = {p.x, p.y};
    }
    PlayerController = FindPlayerController();
    CameraController = FindCameraController();
    _diedConnection = GameEvents::OnPlayerDies.Connect([this] { OnPlayerDied(); });
    _collectedConnection = GameEvents::OnCollected.Connect([this] { CheckAllDvdsCollected(); });
    _willChangeLevelConnection = LevelManager::OnWillChangeLevel.Connect([this] { ResetZombieTractorRay(false); });
    _respawnConnection = PlayerController::OnPlayerRespawn.Connect([this] { ResetZombieTractorRay(true); });
    if (auto* in = engine::InputSystem::Current()) {
        _attachConnection = in->OnDeviceAttached.Connect([this](const engine::InputDevice& d) { OnDeviceAttached(d); });
        _detachConnection = in->OnDeviceDetached.Connect([this](const engine::InputDevice& d) { OnDeviceDetached(d); });
        _changeConnection = in->OnActiveDeviceChanged.Connect([this](const engine::InputDevice& d) { OnDeviceChanged(d); });
    }
    CanPause = true;
    // The game comes up paused: InternalUpdate counts no play time and reads no pause button until
    // UnpauseGame has run.
    paused = true;
}

void GameManager::OnDisable() {
    if (_achievementController) _achievementController->UnRegister();
    _diedConnection.Disconnect();
    _collectedConnection.Disconnect();
    _willChangeLevelConnection.Disconnect();
    _respawnConnection.Disconnect();
    // The input system these were made on, even when another is current now.
    _attachConnection.Disconnect();
    _detachConnection.Disconnect();
    _changeConnection.Disconnect();
}

void GameManager::Update() {
    // The player may come up after the game state (its scene objects load in
    // any order); the deferred setters wait for these references.
    if (!PlayerController) {
        PlayerController = FindPlayerController();
        // A player found here came up after OnEnable had looked, so the achievement controller is
        // handed it now.
        if (PlayerController && _achievementController) _achievementController->AttachPlayer(PlayerController.Get());
    }
    if (!CameraController) CameraController = FindCameraController();
    // FixedUpdate tests the same switch the other way round, so play time is not added by both for
    // the same stretch of time.
    if (!ApplicationManager::HackForceFixed()) InternalUpdate();
}

void GameManager::FixedUpdate() {
    if (ApplicationManager::HackForceFixed()) InternalUpdate();
}

void GameManager::InternalUpdate() {
    // Returning first keeps paused time out of playTime. It also means the pause button is read
    // here only to pause, not to resume.
    if (paused) return;
    playTime += ApplicationManager::CurrDeltaTime();
    GeneralControlActions* input = nullptr;
    if (ApplicationManager* app = ApplicationManager::Existing()) input = app->Input();
    UIManager* ui = UIManager::Existing();
    if (!(ui && ui->isShowingSlides()) && input && input->Pause.WasPressed()) PauseGame(true, true, 0.f);
}

// Every refusal comes before the first change of state, so a refused call leaves time, sound and
// input as they were. The UI is asked only when the menu is wanted; a pause without the menu
// depends on CanPause alone.
void GameManager::PauseGame(bool openPauseMenu, bool pauseAudio, float timeScale) {
    if (!CanPause) return;
    // No pause menu over the slides, a level load or an ending.
    if (openPauseMenu)
        if (UIManager* ui = UIManager::Existing(); ui && !ui->CanOpenPauseMenu()) return;
    Log.Debug("XXX Pause game called");
    engine::Vibration::StopVibration();
    paused = true;
    // Inside this class the plain name PlayerController is the member handle, so the type needs
    // the leading colons.
    if (::PlayerController* p = PlayerController.Get()) {
        p->LockInput();
        // The player's buttons are off while paused: nothing pressed now
        // reaches the character after the pause.
        p->CharacterInput().SetEnabled(false);
    }
    // With a scale of 0 scaled time stands still; UnpauseGame sets it back to 1 whatever was
    // passed here.
    engine::Time::SetTimeScale(timeScale);
    SoundManager* sm = SoundManager::Existing();
    if (pauseAudio && sm) sm->PauseAll();
    if (openPauseMenu) {
        if (UIManager* ui = UIManager::Existing()) ui->ShowPause();
        // Played after PauseAll, so the menu's own sound is not among those just paused.
        if (sm) sm->PlayAndDestroy(pauseClip);
    }
}

void GameManager::PauseGameMenu() {
    // These two conditions are tested here and not in PauseGame, so callers that go to PauseGame
    // directly have to consider them themselves.
    if (PlayerDying || LevelManager::InLevelTransition) return;
    PauseGame(true, true, 0.f);
}

void GameManager::UnpauseGame(bool unpauseAudio) {
    Log.Debug("XXX UNPause game called");
    paused = false;
    engine::Time::SetTimeScale(1.f);
    UIManager* ui = UIManager::Existing();
    if (::PlayerController* p = PlayerController.Get()) {
        // Back on: what is held now is taken over without a press.
        p->CharacterInput().SetEnabled(true);
        // While the UI shows its PUP hint the input lock stays on, although the action set is
        // enabled again; lifting the lock is then left to other code.
        if (!(ui && ui->IsShowingPUPHint())) p->UnlockInput();
    }
    if (unpauseAudio)
        if (SoundManager* sm = SoundManager::Existing()) sm->UnpauseAll();
}

void GameManager::SetPlayerPosition(engine::Vec3 position) {
    if (::PlayerController* p = PlayerController.Get()) {
        p->transform().SetPosition(position);
        return;
    }
    // Each early request gets its own routine holding its own copy of the position, so the caller
    // need not keep anything alive or ask again.
    RoutineScheduler::Get().Start(WaitAndSetPlayerPosition(this, position));
}

void GameManager::CenterCamera(engine::Vec3 position) {
    if (::CameraController* cc = CameraController.Get()) {
        cc->CenterCamera(position);
        return;
    }
    RoutineScheduler::Get().Start(WaitAndCenterCamera(this, position));
}

void GameManager::SetPlayerPupLevel(int pupLevel) {
    if (::PlayerController* p = PlayerController.Get()) {
        p->SetPupLevelProperty(pupLevel);
        return;
    }
    RoutineScheduler::Get().Start(WaitAndSetPupLevel(this, pupLevel));
}

void GameManager::PlayDoorOpenAudio() { PlayOneShot(doorOpenClip); }

void GameManager::CheckAllDvdsCollected() {
    // The event comes after the counter has risen, so the count includes the DVD just taken. The
    // full set is handled first and returns. Below it, a count of 4 changes nothing, while 5 and
    // each higher count store the bonus key; storing it again is harmless because the value stays
    // 1.
    if (DvdsCollected() == MaxDVDs) {
        RoutineScheduler::Get().Start(WaitAndGiveEndlessJetpack(this));
        return;
    }
    if (DvdsCollected() > 4) Prefs::Store().SetInt(GameSettings::Keys::BonusUnlocked, 1);
}

void GameManager::DestroyChildZombies() {
    auto& t = gameObject()->transform();
    // This switches on direct children only, whether zombies or not, while the search below takes
    // in the whole subtree.
    for (engine::Transform* c : t.children()) c->gameObject()->SetActive(true);
    // The zombies are gathered in a list first, so nothing is destroyed while the hierarchy is
    // being walked.
    std::vector<ZombieBehaviour*> zombies;
    gameObject()->GetComponentsInChildren<ZombieBehaviour>(zombies, true);
    for (ZombieBehaviour* z : zombies) engine::Destroy(z->gameObject());
}

void GameManager::OnPlayerDied() { deathCounter += 1; }

void GameManager::OnDeviceAttached(const engine::InputDevice& d) {
    Log.Debug("XXX OnDeviceAttached Device:" + d.Name() + " GUID:" + d.Guid());
}
void GameManager::OnDeviceChanged(const engine::InputDevice& d) {
    Log.Debug("XXX OnDeviceChanged Device:" + d.Name() + " GUID:" + d.Guid());
}
// Losing a controller pauses the game. CanPause is part of the test below so that no menu is
// deferred while pausing is switched off; that case goes on to PauseGame, which returns at once.
void GameManager::OnDeviceDetached(const engine::InputDevice& d) {
    Log.Debug("XXX OnDeviceDetached Device:" + d.Name() + " GUID:" + d.Guid());
    // During a load or the slides the menu cannot open: it opens when it can.
    if (UIManager* ui = UIManager::Existing(); ui && CanPause && !ui->CanOpenPauseMenu()) {
        ui->DeferPauseMenu();
        return;
    }
    PauseGame(true, true, 0.f);
}

void GameManager::ResetZombieTractorRay(bool keepLiveZombies) {
    // On a respawn the zombies still standing in a ray keep theirs (and the
    // hum); everything else the count held is forgotten. A level change
    // forgets all: the level's zombies go with it.
    int32_t held = 0;
    if (keepLiveZombies)
        for (ZombieBehaviour* z : engine::FindObjectsOfType<ZombieBehaviour>())
            if (z->InTractorRay()) ++held;
    // The count is replaced by a fresh tally rather than lowered. If it stood at 3 and one live
    // zombie is still in a ray at a respawn, it becomes 1 and the hum goes on; on a level change
    // it becomes 0 and the hum stops.
    ZombieInTractorCount = held;
    if (held > 0) return;
    if (EffectSoundSource* hum = ZombieTractorRaySource.Get())
        if (SoundManager* sm = SoundManager::Existing()) sm->StopSound(hum);
    // Cleared last, because StopSound needs the source that the handle leads to.
    ZombieTractorRaySource = nullptr;
}

void GameManager::OnApplicationQuit() {
    if (!InSaveBlocker)
        if (InteractionsManager* im = InteractionsManager::Existing()) im->SaveGame();
}

// The flag is ignored, so the game is saved whichever value the call brings, unless InSaveBlocker
// is set.
void GameManager::OnApplicationPause(bool) {
    if (!InSaveBlocker)
        if (InteractionsManager* im = InteractionsManager::Existing()) im->SaveGame();
}

GameManager::GameManager() = default;
GameManager::~GameManager() = default;

void GameManager::Register() {
    engine::ComponentRegistry::Get()
        .Register<GameManager>("GameManager")
        .Field("pauseClip", &GameManager::pauseClip)
        .Field("doorOpenClip", &GameManager::doorOpenClip)
        .Field("pupPickupClip", &GameManager::pupPickupClip);
}
