/*
 * Fills the engine's component registry with the game's own types and with the engine's input,
 * physics, render and audio groups, so that content can refer to them by name. Types are entered
 * through their own static Register, through a group function that covers several at once, or, for
 * EffectSoundSource and TimerHelper, by a direct call on the registry. The whole list runs once
 * per process, on the first call.
 */
#include "audio/AreaSoundTriggers.hpp"
#include "audio/AudioCenter.hpp"
#include "audio/AutoDestroyParticle.hpp"
#include "audio/EffectSoundSource.hpp"
#include "audio/PoolSystem.hpp"
#include "engine/audio/AudioComponents.hpp"
#include "audio/SoundManager.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/LevelScript.hpp"
#include "core/frame/PlayerSpawner.hpp"
#include "culling/CullingComponents.hpp"
#include "camera/CameraController.hpp"
#include "game/GameApp.hpp"
#include "platform/PlatformManager.hpp"
#include "world/InteractionsManager.hpp"
#include "objects/ObjectComponents.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Zombies.hpp"
#include "player/PlayerController.hpp"
#include "ui/menu/ScreenBits.hpp"
#include "engine/input/TouchButtonControl.hpp"
#include "ui/TouchButtonsOverlay.hpp"
#include "engine/scene/level/PhysicsComponents.hpp"
#include "player/motion/CharacterController2D.hpp"
#include "player/input/HapticButton.hpp"
#include "localization/LocalizationManager.hpp"
#include "ui/UiMenuHandler.hpp"
#include "ui/UIManager.hpp"
#include "engine/scene/Reflect.hpp"
#include "timers/TimerHelper.hpp"

void RegisterGameComponents() {
    // The flag is set before the first registration rather than after the last, so a call made
    // while the list is still running returns at once too. Nothing resets it, so a type added to
    // the list is entered only on that first pass.
    static bool done = false;
    if (done) return;
    done = true;
    ApplicationManager::Register();
    GameManager::Register();
    LevelManager::Register();
    LevelScript::Register();
    PlayerSpawner::Register();
    RegisterMenuScreens();
    engine::RegisterInputComponents();
    engine::RegisterPhysicsComponents();
    CharacterController2D::Register();
    RegisterRenderComponents();
    PlayerController::Register();
    RegisterWorldComponents();
    RegisterMoverAndExitComponents();
    RegisterCullingComponents();
    RegisterDoorComponents();
    RegisterCollectibleComponents();
    RegisterZombieComponents();
    RegisterPlatformComponents();
    CameraController::Register();
    RegisterPlayerInputComponents();
    SoundManager::Register();
    PoolSystem::Register();
    engine::RegisterAudioComponents();
    // The type is given as the template argument and its registry name as a separate string, so
    // renaming the class leaves the name unchanged.
    engine::ComponentRegistry::Get().Register<EffectSoundSource>("EffectSoundSource");
    AudioCenter::Register();
    RegisterAreaSoundTriggers();
    AutoDestroyParticle::Register();
    UIManager::Register();
    TouchButtonsOverlay::Register();
    LocalizationManager::Register();
    RegisterMenuWidgets();
    engine::ComponentRegistry::Get().Name<TimerHelper>("TimerHelper");
}
