// Every component type keeps the name content files and logs know it by,
// given by the component registry once the game's components are registered.

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "audio/AreaSoundTriggers.hpp"
#include "audio/AudioCenter.hpp"
#include "audio/AutoDestroyParticle.hpp"
#include "audio/EffectSoundSource.hpp"
#include "audio/PoolSystem.hpp"
#include "audio/SoundManager.hpp"
#include "camera/CameraAreas.hpp"
#include "camera/CameraController.hpp"
#include "core/frame/LevelScript.hpp"
#include "core/frame/PlayerSpawner.hpp"
#include "engine/object/ComponentNames.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/render/TilemapRenderer.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/SceneManager.hpp"
#include "engine/scene/level/TiledLevel.hpp"
#include "game/GameApp.hpp"
#include "platform/MobilePlatform.hpp"
#include "platform/PlatformManager.hpp"
#include "player/PlayerController.hpp"
#include "player/PlayerHitbox.hpp"
#include "player/motion/CharacterController2D.hpp"
#include "timers/TimerHelper.hpp"
#include "objects/C2Object.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Movers.hpp"
#include "objects/Portals.hpp"
#include "objects/Zombies.hpp"
#include "world/InteractionsManager.hpp"

namespace {

// Pairs one component type with the name it must be registered under. The type member is a
// reference, which is sound because type_info objects last until the program ends. It also means
// that a Named can be initialised but not assigned, which suits the fixed table below.
struct Named {
    const std::type_info& type;
    const char* name;
};
// Takes the type itself, so no component has to be built, but its class must be fully defined
// here, so a new entry also needs its header included above. The name is typed out because it can
// differ from the C++ spelling: engine::Camera is expected under plain "Camera".
#define GV_NAMED(T, n) Named{typeid(T), n}

// Registers the components as the game does, then looks up the types of a handwritten table. A
// component that is not in the table is not checked, so a new one needs its own entry.
TEST(GameComponentNames, EveryComponentIsRegisteredUnderItsContentName) {
    RegisterGameComponents();
    engine::Runtime rt;
    // The Tiled level registration takes a scene manager, and that takes a runtime, so both are
    // built although no scene is loaded here. The manager is declared second and so is destroyed
    // first, while the runtime it was given still exists.
    engine::SceneManager sm(rt);
    engine::tiled::RegisterTiledLevels(sm);
    // The strings are the contract with the content files. When a C++ class is renamed, change the
    // first argument and leave the string, unless the content is changed along with it.
    const Named cases[] = {
        GV_NAMED(MobilePlatform, "MobilePlatform"),
        GV_NAMED(PlatformManager, "PlatformManager"),
        GV_NAMED(TimerHelper, "TimerHelper"),
        GV_NAMED(InteractionsManager, "InteractionsManager"),
        GV_NAMED(C2Object, "C2Object"),
        GV_NAMED(DoorBehaviour, "DoorBehaviour"),
        GV_NAMED(DoorLockedBaseBehaviour, "DoorLockedBaseBehaviour"),
        GV_NAMED(DoorLockedBehaviour, "DoorLockedBehaviour"),
        GV_NAMED(DoorSeqBehaviour, "DoorSeqBehaviour"),
        GV_NAMED(DoorTimedBehaviour, "DoorTimedBehaviour"),
        GV_NAMED(HideSprite, "HideSprite"),
        GV_NAMED(DoorSwitch, "DoorSwitch"),
        GV_NAMED(DoorLockedSwitch, "DoorLockedSwitch"),
        GV_NAMED(DoorSeqSwitch, "DoorSeqSwitch"),
        GV_NAMED(DoorTimedSwitch, "DoorTimedSwitch"),
        GV_NAMED(ZombieBehaviour, "ZombieBehaviour"),
        GV_NAMED(AutoFireballBehaviour, "AutoFireballBehaviour"),
        GV_NAMED(TorchBehaviour, "TorchBehaviour"),
        GV_NAMED(PupBaseBehaviour, "PupBaseBehaviour"),
        GV_NAMED(NotesBehaviour, "NotesBehaviour"),
        GV_NAMED(NotesGoldenBehaviour, "NotesGoldenBehaviour"),
        GV_NAMED(CollectibleScript, "CollectibleScript"),
        GV_NAMED(FireballTileId, "FireballTileId"),
        GV_NAMED(SineBehaviour, "SineBehaviour"),
        GV_NAMED(SineTween, "SineTween"),
        GV_NAMED(AutoSaveTriggerScript, "AutoSaveTriggerScript"),
        GV_NAMED(JumpBehaviour, "JumpBehaviour"),
        GV_NAMED(JumpMoveActivator, "JumpMoveActivator"),
        GV_NAMED(AutoFireballPauser, "AutoFireballPauser"),
        GV_NAMED(PortalScript, "PortalScript"),
        GV_NAMED(GloomwarpScript, "GloomwarpScript"),
        GV_NAMED(TractorRayData, "TractorRayData"),
        GV_NAMED(engine::tiled::TiledObjectData, "TiledObjectData"),
        GV_NAMED(engine::tiled::BreakableTile, "BreakableTile"),
        GV_NAMED(engine::Rigidbody2D, "Rigidbody2D"),
        GV_NAMED(engine::BoxCollider2D, "BoxCollider2D"),
        GV_NAMED(engine::PolygonCollider2D, "PolygonCollider2D"),
        GV_NAMED(engine::EdgeCollider2D, "EdgeCollider2D"),
        GV_NAMED(engine::TilemapCollider2D, "TilemapCollider2D"),
        GV_NAMED(engine::ParticleSystem, "ParticleSystem"),
        GV_NAMED(engine::Camera, "Camera"),
        GV_NAMED(engine::SpriteRenderer, "SpriteRenderer"),
        GV_NAMED(engine::Animator, "Animator"),
        GV_NAMED(engine::TilemapRenderer, "TilemapRenderer"),
        GV_NAMED(CameraHalterData, "CameraHalterData"),
        GV_NAMED(CameraPanner, "CameraPanner"),
        GV_NAMED(CameraZoomer, "CameraZoomer"),
        GV_NAMED(CameraController, "CameraController"),
        GV_NAMED(PlayerController, "PlayerController"),
        GV_NAMED(PlayerHitbox, "PlayerHitbox"),
        GV_NAMED(CharacterController2D, "CharacterController2D"),
        GV_NAMED(LevelScript, "LevelScript"),
        GV_NAMED(PlayerSpawner, "PlayerSpawner"),
        GV_NAMED(engine::AudioSource, "AudioSource"),
        GV_NAMED(SoundManager, "SoundManager"),
        GV_NAMED(AudioCenter, "AudioCenter"),
        GV_NAMED(PoolSystem, "PoolSystem"),
        GV_NAMED(EffectSoundSource, "EffectSoundSource"),
        GV_NAMED(LoopAreaSoundTrigger, "LoopAreaSoundTrigger"),
        GV_NAMED(MusicThemeSoundTrigger, "MusicThemeSoundTrigger"),
        GV_NAMED(AutoDestroyParticle, "AutoDestroyParticle"),
    };
    // The checks in the loop are EXPECTs, so one run reports every bad entry instead of stopping
    // at the first.
    for (const Named& k : cases) {
        // All entries fail at the same source lines; the trace adds the expected name to the
        // message, which tells them apart.
        SCOPED_TRACE(k.name);
        // Asked separately from the name, so that a type nobody registered can be told from one
        // registered under another name.
        EXPECT_TRUE(engine::ComponentNames::Has(k.type)) << "not named by the registry";
        // Compares the characters. EXPECT_EQ on two C strings would compare their addresses, and
        // equal names stored in different places would fail.
        EXPECT_STREQ(engine::ComponentNames::Of(k.type), k.name);
    }
}

}  // namespace
