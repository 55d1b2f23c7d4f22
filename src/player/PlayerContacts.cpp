// PlayerController: the contact dispatch on the other object's tag, the
// hitbox and collision contacts, the tractor ray, the warps, death with its
// flash, and the respawn with its blink and unlock.

#include <cmath>
#include <optional>

#include "audio/EffectSoundSource.hpp"
#include "audio/SoundManager.hpp"
#include "camera/CameraAreas.hpp"
#include "camera/CameraController.hpp"
#include "core/frame/LevelManager.hpp"
#include "core/frame/Prefs.hpp"
#include "core/utils/TagMap.hpp"
#include "engine/input/Vibration.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/scene/level/TiledLevel.hpp"
#include "engine/store/SettingsStore.hpp"
#include "engine/time/Time.hpp"
#include "engine/tween/Tweens.hpp"
#include "objects/C2Object.hpp"
#include "objects/Collectibles.hpp"
#include "objects/Doors.hpp"
#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Portals.hpp"
#include "objects/Triggerable.hpp"
#include "objects/Zombies.hpp"
#include "platform/PlatformManager.hpp"
#include "player/PlayerController.hpp"
#include "player/input/InputSettings.hpp"
#include "ui/UIManager.hpp"
#include "world/InteractionsManager.hpp"

using engine::Vec3;

namespace {
// Decides what a touch does to the player, by comparing the other object's tag and calling the
// component found on it. Trigger, hitbox and collision contacts come in through separate event
// methods. A deadly one ends in PlayerDies, whose flash routine calls Respawn, while a safety net
// calls Respawn directly. Respawn uses the point stored by the last accepted quick respawner, then
// a blink and an unlock routine give back collisions and input. These steps share _isDead,
// inputLocked, _canMove and ignoreCollisions, which are released at different moments, so their
// order matters.
constexpr const char* kDeathFlashTag = "death-flash";
constexpr float kFlashStep = 0.05f;     // s between the steps of the death flash
constexpr float kBlinkHalf = 0.1f;      // s of one half of the respawn blink
constexpr int kBlinkLoops = 6;
constexpr float kUnlockDelay = 0.5f;    // s after a respawn
constexpr float kSafetyNetGrace = 1.f;  // s after a level load

bool Is(const engine::GameObject& o, std::string_view tag) { return o.tag() == tag; }

// Gives null when the object lacks the component; callers test for that and then skip the contact
// or fall back to a default.
template <class C>
C* Find(engine::GameObject& o) {
    return o.GetComponent<C>();
}

void FadeOutMusicTheme(const std::string& nextMusic) {
    if (SoundManager* sm = SoundManager::Existing()) sm->FadeOutMusicTheme(nextMusic);
}
}  // namespace

// ---- Trigger enter ----------------------------------------------------------------------

void PlayerController::OnTriggerEnterEvent(engine::Collider2D& col) {
    engine::GameObject* other = col.gameObject();
    if (!other) return;
    // Each step tests the tag itself and returns when it does not match, so an object normally
    // acts in one of them before the general ITriggerable call below.
    EnterJumpBubble(*other);
    EnterTaggedArea(*other);
    EnterLogoShower(*other);
    if (!TriggerSingles(*other)) return;  // the quick respawner skipped right after a respawn
    if (auto* t = Find<ITriggerable>(*other); t && _boxCollider) t->OnTrigger(*_boxCollider);
}

void PlayerController::EnterJumpBubble(engine::GameObject& o) {
    const bool jump = Is(o, TagMap::JUMP);
    if (!jump && !Is(o, TagMap::JUMP_DESTROY)) return;
    // The bubble is used (and a destroying one fades) only when the launch
    // happens: not while dead, not right after another launch.
    if (Jump(!jump, o.transform().position()))
        if (auto* b = Find<JumpBehaviour>(o)) b->DoJumpAnimation();
    // Set even when the launch was refused, since it records being inside the bubble. Leaving the
    // bubble clears it.
    _inJumper = true;
}

// The tags form one chain, so at most one branch runs for a contact. A missing component or
// manager makes the branch do nothing.
void PlayerController::EnterTaggedArea(engine::GameObject& o) {
    InteractionsManager* world = World();
    if (Is(o, TagMap::CAMERA_HALTER)) {
        if (auto* d = Find<CameraHalterData>(o))
            if (CameraController* cam = Cam()) cam->HandleCameraHalter(*d);
    } else if (Is(o, TagMap::CAMERA_PANNER)) {
        if (auto* p = Find<CameraPanner>(o))
            if (CameraController* cam = Cam()) cam->EnterCameraPanner(p->amount);
    } else if (Is(o, TagMap::CAMERA_ZOOMER)) {
        if (auto* z = Find<CameraZoomer>(o))
            if (CameraController* cam = Cam()) cam->HandleCameraZoomer(z->zoom, z->lerp, o.Path());
    } else if (Is(o, TagMap::INVISIBLE_DEAD)) {
        if (!GotArmor()) PlayerDies();
    } else if (Is(o, TagMap::DOOR_SWITCH)) {
        // The locked test stops a switch already used from opening its door again. The timed
        // switch below has no such test, so each new contact starts its door again.
        if (auto* s = Find<DoorSwitch>(o); s && s->locked && world) world->OpenLockedDoor(s->doorId, o);
    } else if (Is(o, TagMap::DOOR_SEQ_SWITCH)) {
        if (auto* s = Find<DoorSwitch>(o); s && s->locked && world) world->OpenSequentialDoor(s->doorId, o);
    } else if (Is(o, TagMap::DOOR_TIMED_SWITCH)) {
        if (auto* s = Find<DoorSwitch>(o); s && world) world->OpenTimedDoor(s->doorId, o);
    } else if (Is(o, TagMap::ZOMBIE_AWAKENER)) {
        if (world) world->ActivateNearbyZombies(transform().position(), awakeFireballClip);
    } else if (Is(o, TagMap::PORTAL)) {
        auto* p = Find<PortalScript>(o);
        if (!p || !p->DestinationExists()) return;  // a portal that leads nowhere stays shut
        // The dash state is cleared before the level change, so that no dash or half-finished
        // double tap is carried through the portal.
        dashBuffer = lastDashDir = MOVE_DIR::NONE;
        _dashTimer = 0.f;
        _justBrokeTile = false;
        _isDashing = false;
        normalizedHorizontalSpeed = 0.f;
        // Without this, a respawner touched soon after a death and a portal would be skipped, and
        // the respawn point would stay the old one.
        _ignoreFirstQuickRespawnerAfterDeath = false;
        _canDash = false;
        currRunSpeed = groundRunSpeed;
        _ignoreFirstGroundPoundAudio = true;
        FadeOutMusicTheme(p->nextTrack);
        // The spawner is stored only when the portal reports success, so a refused change leaves
        // the respawn data as it was.
        if (p->GotoDestLevel())
            if (GameManager* gm = GM()) gm->currQuickRespawnerData.lastDestSpawner = p->destinationSpawner;
    } else if (Is(o, TagMap::JUMP_MOVE_ACTIVATOR)) {
        if (auto* a = Find<JumpMoveActivator>(o))
            if (JumpBehaviour* bubble = a->jump.Get(); bubble && !bubble->active) {
                bubble->Activate();
                if (world) world->PseudoSaveJumpBubble(bubble->jumpId);
            }
    } else if (Is(o, TagMap::PUP)) {
        // The pickedUp test keeps a second contact with the same pickup from granting the power-up
        // and showing its hint again.
        if (auto* p = Find<PupBaseBehaviour>(o); p && !p->pickedUp) {
            p->PickedUp(true);
            OnPickPowerUp(p->type, true);
            if (SoundManager* sm = Sound()) {
                // The music is cut to silence for the pickup, then brought back to full volume.
                sm->SetMusicVolume(0.f, true);
                sm->FadeInMusicVolume(1.f, 2.f, 2.f);
            }
        }
    } else if (Is(o, TagMap::AUTO_FIREBALL_PAUSER)) {
        if (auto* p = Find<AutoFireballPauser>(o); p && world) world->SetAutofireballState(p->unpauseAll, awakeFireballClip);
    } else if (Is(o, TagMap::GLOOMWARP)) {
        HandleGloomwarp(o);
    } else if (Is(o, TagMap::FIREBALL_TILE_ACTIVATOR)) {
        if (auto* f = Find<FireballTileId>(o); f && world) world->ActivateFireTiles(f->id);
    } else if (Is(o, TagMap::ZOMBIE_WIPER)) {
        if (world) world->WipeZombies();
    } else if (Is(o, TagMap::COLLECTIBLE)) {
        if (auto* c = Find<CollectibleScript>(o); c && !c->collected) {
            c->Collect();
            PlayClip(dvdCollectedClip);
        }
    }
}

void PlayerController::EnterLogoShower(engine::GameObject& o) {
    const bool gloom = Is(o, TagMap::LOGO_SHOWER);
    if (!gloom && !Is(o, TagMap::LOGO_SHOW_MABELS)) return;
    GameManager* gm = GM();
    // One flag covers both logos, so after either has been shown the other stays away. Without a
    // game manager there is nowhere to remember it, and nothing is shown.
    if (!gm || gm->logoShown) return;
    if (UIManager* ui = UI()) {
        if (gloom)
            ui->ShowGloomLogo();
        else
            ui->ShowMabelsLogo();
    }
    engine::Destroy(&o);
    gm->logoShown = true;
}

// Answers false when the contact must not be handled any further.
bool PlayerController::TriggerSingles(engine::GameObject& o) {
    InteractionsManager* world = World();
    if (Is(o, TagMap::AUTO_SAVE_TRIGGER)) {
        // A disposable trigger works once. One that is not disposable saves on each new contact,
        // although it is marked used as well.
        if (auto* a = Find<AutoSaveTriggerScript>(o); a && (!a->used || !a->isDisposble)) {
            if (UIManager* ui = UI()) ui->ShowSaveIndicator();
            a->used = true;
            if (world) {
                // Recorded before SaveGame so that the save just being made already knows this
                // trigger.
                world->PseudoSaveAutoSave(UidOf(o));
                world->SaveGame();
            }
            if (a->isDisposble) engine::Destroy(&o);
        }
    }
    if (Is(o, TagMap::QUICK_RESPAWNER)) {
        // The player comes back at the respawner and touches it at once. That contact is
        // swallowed, so it does not store the point again or reach the ITriggerable call; a later
        // contact counts normally.
        if (_ignoreFirstQuickRespawnerAfterDeath) {
            _ignoreFirstQuickRespawnerAfterDeath = false;
            return false;
        }
        if (GameManager* gm = GM()) {
            QuickRespawnerData& r = gm->currQuickRespawnerData;
            float bottom = o.transform().position().y;
            if (auto* c = o.GetComponent<engine::Collider2D>()) bottom = c->bounds().min().y;
            const float skin = _controller ? _controller->skinWidth() : 0.f;
            // Puts the player's feet at the bottom of the area, whatever its height. With a bottom
            // at 10, a half height of 0.5 and a skin of 0.02, the centre is stored at 10.52.
            // Without a collider the object's own y stands in for the bottom.
            r.currentRespawnPos = {o.transform().position().x, bottom + HackWorldPlayerHalfHeight + skin};
            if (CameraController* cam = Cam()) r.cameraState = cam->cameraStateData;
            if (LevelManager* lm = LevelManager::Existing()) r.levelName = lm->currLevelName;
            // The horizontal scale carries the facing as its sign; Respawn writes it back to the
            // scale.
            r.playerFacingDirection = transform().localScale().x;
        }
        if (world) world->SaveCommitedObjs(true);
    }
    if (Is(o, TagMap::TRACTOR_RAY)) {
        // The entry work is done once per visit: a second ray touched while already inside keeps
        // the first one's speed and sound.
        if (!_inTractorRay) {
            if (GotJetpack()) {
                // HandleJetpackInput returns early inside a ray and could not switch the jetpack
                // off, so it is done here. Cancelling stops the sound and particles, and refilling
                // only restores the fuel.
                CancelJetpack();
                RefillJetpack();
            }
            StartTractorRaySound();
            _inTractorRay = true;
            StartDashReset(true);
            currRunSpeed = groundRunSpeed;
            const auto* ray = Find<TractorRayData>(o);
            // An authored 125 gives (125 - 25) x 0.01 = 1 unit/s upwards, 25 holds the player
            // still, and less than 25 pulls down. A ray without data counts as 25.
            _currTractorRaySpeed = ((ray ? ray->speed : 25.f) - 25.f) * 0.01f;
            if (UIManager* ui = UI()) ui->DeactivateJetpackBar();
        }
    }
    if (Is(o, TagMap::IMPOSSIBLE_ENDER)) {
        inputLocked = true;
        OnImpossibleEnder.Raise();
        if (UIManager* ui = UI()) ui->ActivateWhiteCourtain();
        FadeOutMusicTheme({});
        PlayClip(wakeUp);
        if (CameraController* cam = Cam()) cam->MabelsDreamEndCameraShake();
    }
    // Goes straight to Respawn, without the death sound, the flash or OnPlayerDies.
    if (Is(o, TagMap::SAFETY_NET) && SafetyNetAllowed()) Respawn();
    if (Is(o, TagMap::DONT_ACTIVATE_ZOMBIE_AREA)) _inDontAwakeZombieArea = true;
    return true;
}

// Refuses the net during a level load and for the first second after it, when the player may not
// be in place yet. The stay event asks again, so a player still in the net afterwards is respawned
// then. No level manager counts as not loading.
bool PlayerController::SafetyNetAllowed() const {
    if (engine::Time::timeSinceLevelLoad() <= kSafetyNetGrace) return false;
    LevelManager* lm = LevelManager::Existing();
    return !(lm && lm->isLoadingLevel);
}

// The warp's type chooses between two endings and a return to the entrance. Input, music and
// jetpack are stopped first for all three.
void PlayerController::HandleGloomwarp(engine::GameObject& o) {
    inputLocked = true;
    FadeOutMusicTheme({});
    CancelJetpack();
    const auto* warp = Find<GloomwarpScript>(o);
    // A warp without its script gets an empty type and so takes the last branch, the way back to
    // the entrance.
    const std::string type = warp ? warp->type : std::string();
    UIManager* ui = UI();
    GameManager* gm = GM();
    if (type == "earth") {
        Log.Debug("Touch Gloomwarp:earth. Game ended");
        if (Prefs::HasStore()) {
            engine::SettingsStore& store = Prefs::Store();
            store.SetInt("GameBeaten", 1);
            // Must come before the report: a successful report stores 1, and a later reset would
            // make the time look unsent. While it stays 0, RepeatUnsentReports sends the stored
            // best time again.
            store.SetInt("SentLeaderboard", 0);
            const float playTime = gm ? gm->playTime : 0.f;
            // Only a strictly better time counts; a broken stored value is none.
            const std::optional<float> best = PlatformManager::StoredBestTime();
            // With a stored best of 1800 s, a run of 1750 s is reported and stored, while another
            // run of exactly 1800 s is not.
            if (!best || *best > playTime) {
                if (PlatformManager* pm = PlatformManager::Existing()) pm->SaveLeaderboardScore(playTime);
                store.SetFloat("BestTime", playTime);
            }
            // Writes the result out now, before the pause and the end screen, rather than leaving
            // it to a later flush.
            store.Flush();
        } else {
            Log.Error("Touch Gloomwarp:earth without a settings store: the end of the game is not stored");
        }
        PlayClip(gloomwarpClip);
        if (gm) gm->PauseGame(false, false, 1.f);
        OnGameOver.Raise(GameManager::GameMode::Normal);
        if (ui) ui->ShowEndgameZerada();
    } else if (type == "endimpossible") {
        Log.Debug("Touch Gloomwarp:endimpossible. Game ended");
        if (gm) gm->PauseGame(false, false, 1.f);
        if (ui) ui->ShowMabelEndZerada();
    } else {
        if (gm) transform().SetParent(&gm->transform(), true);
        // Kept as one function so that the level change happens either way: handed to the UI for
        // its transition, or run at once when there is no UI.
        auto warpToEntrance = [] {
            if (LevelManager* lm = LevelManager::Existing()) lm->LoadLevel(2, false, false, 1);
        };
        if (ui)
            ui->ShowWarpToEntrance(warpToEntrance);
        else
            warpToEntrance();
        if (InteractionsManager* im = World()) im->SaveCommitedObjs(false);
    }
}

// ---- Trigger stay and exit ------------------------------------------------------------------

void PlayerController::OnTriggerStayEvent(engine::Collider2D& col) {
    engine::GameObject* o = col.gameObject();
    if (!o) return;
    // The stay event sets the area flags again because leaving one of two overlapping areas clears
    // a flag while the player is still inside the other.
    if (Is(*o, TagMap::TRACTOR_RAY)) _inTractorRay = true;
    if (Is(*o, TagMap::SAFETY_NET) && SafetyNetAllowed()) Respawn();
    if (Is(*o, TagMap::JUMP) || Is(*o, TagMap::JUMP_DESTROY)) _inJumper = true;
    if (Is(*o, TagMap::DONT_ACTIVATE_ZOMBIE_AREA)) _inDontAwakeZombieArea = true;
}

void PlayerController::OnTriggerExitEvent(engine::Collider2D& col) {
    engine::GameObject* o = col.gameObject();
    if (!o) return;
    if (Is(*o, TagMap::TRACTOR_RAY)) ExitTractorRay();
    // Stay contacts restore this when another bubble still overlaps the player.
    if (Is(*o, TagMap::JUMP) || Is(*o, TagMap::JUMP_DESTROY)) _inJumper = false;
    if (Is(*o, TagMap::CAMERA_PANNER))
        if (CameraController* cam = Cam()) cam->ExitCameraPanner();
    if (Is(*o, TagMap::DONT_ACTIVATE_ZOMBIE_AREA)) _inDontAwakeZombieArea = false;
}

// ---- Hitbox and collisions --------------------------------------------------------------------

void PlayerController::OnHitboxTriggerEnterEvent(engine::Collider2D& col) {
    engine::GameObject* o = col.gameObject();
    if (!o) return;
    // Lethal objects kill through armour; spikes below do not.
    if (Is(*o, TagMap::LETHAL)) {
        PlayerDies();
    } else if (Is(*o, TagMap::SPIKE)) {
        if (!GotArmor()) PlayerDies();
    } else if (Is(*o, TagMap::TORCH)) {
        if (auto* t = Find<TorchBehaviour>(*o)) t->LightUp();
    } else if (Is(*o, TagMap::ZOMBIE)) {
        auto* z = Find<ZombieBehaviour>(*o);
        // Head-on means opposite horizontal signs: player at 6 and zombie at -2 qualifies, but a
        // zombie running away at 2 does not, and the player dies even while dashing with
        // gauntlets. Without a zombie script it is never head-on.
        const bool headOn = z && engine::math::Sign(_velocity.x) == -engine::math::Sign(z->velocity().x);
        if (_isDashing && GotGauntlets() && headOn) {
            Vibrate();
            PlayClip(deathPunchClip);
            // The direction points from the player to the zombie, as ZombieDies expects.
            z->ZombieDies(o->transform().position() - transform().position());
        } else {
            PlayerDies();
        }
    }
}

void PlayerController::OnControllerCollider(const engine::RaycastHit2D& hit) {
    // The hit holds a handle, so a collider that is already gone gives null and the contact is
    // dropped.
    engine::Collider2D* c = hit.collider.Get();
    engine::GameObject* o = c ? c->gameObject() : nullptr;
    if (!o) return;
    if (Is(*o, TagMap::DOOR_UNLOCKED)) {
        // Several rays of one move can hit the same door; the IsClosed test keeps an open one from
        // being opened again.
        if (auto* d = Find<DoorBehaviour>(*o); d && d->IsClosed()) d->Open(true);
    } else if (Is(*o, TagMap::SOLID_TILE_BREAKABLE) && !_justBrokeTile && GotGauntlets() && _isDashing) {
        // Reached only in a dash with gauntlets and outside the short pause after the last broken
        // tile. OnBreaker ends the dash, so further ray hits of the same move break nothing more.
        BreakTile(*o);
    }
}

void PlayerController::BreakTile(engine::GameObject& tile) {
    // A destroyed tile can still be reported by a contact, and must not be broken and saved twice.
    if (tile.IsBeingDestroyed()) return;
    OnBreaker();
    if (tile.transform().childCount() > 0) {
        engine::GameObject* debris = tile.transform().GetChild(0)->gameObject();
        // The debris is detached, keeping its place in the world, before the tile is destroyed; as
        // a child it would vanish with the tile.
        debris->transform().SetParent(nullptr, true);
        if (auto* ps = debris->GetComponent<engine::ParticleSystem>()) ps->Play();
    }
    Vibrate();
    // The same id the restore looks the tile up by; 0 is no id and is not saved.
    if (const int32_t uid = UidOf(tile); uid != 0)
        if (InteractionsManager* im = World()) im->PseudoSaveSolidTile(uid);
    engine::Destroy(&tile);
}

void PlayerController::Vibrate() {
    if (InputSettings::Get().TouchVibration()) engine::Vibration::Vibrate();
}

// ---- Tractor ray --------------------------------------------------------------------------------

void PlayerController::StartTractorRaySound() {
    // Starts the loop only when none is held, which lets ApplyTractorRay call this repeatedly
    // without stacking sounds. A loop that has ended is started again the same way.
    if (!tractorRaySource && !tractorRayClip.empty())
        if (SoundManager* sm = Sound()) tractorRaySource = sm->PlayAndLoop(tractorRayClip, 1.f);
}

// Replaces gravity with a fixed vertical speed and leaves the horizontal speed alone. Gravity
// stays 0 until ExitTractorRay or Respawn restores it.
void PlayerController::ApplyTractorRay() {
    StartTractorRaySound();
    gravity = 0.f;
    _velocity.y = _currTractorRaySpeed;
}

// Also called by PlayerDies when no ray is active, so it must work without a sound. It gives the
// dash back without a landing.
void PlayerController::ExitTractorRay() {
    if (EffectSoundSource* source = tractorRaySource.Get())
        if (SoundManager* sm = Sound()) sm->StopSound(source);
    tractorRaySource = nullptr;
    _canDash = true;
    gravity = _initialGravity;
    _inTractorRay = false;
}

// ---- Death ----------------------------------------------------------------------------------------

void PlayerController::PlayerDies() {
    // Several deadly contacts can arrive for one death; _isDead lets the first through and drops
    // the rest until Respawn clears it.
    if (DEBUG_INVINCIBLE || _isDead) return;
    GameManager::PlayerDying = true;
    // Ends the ray here so that its looping sound does not play on through the death and gravity
    // is normal again.
    ExitTractorRay();
    // Stays set through the flash and the respawn blink; OnCompleteRespawn clears it.
    if (_controller) _controller->ignoreCollisions = true;
    PlayClip(deathClip);
    _velocity = Vec3::Zero();
    if (_controller) _controller->velocity = Vec3::Zero();
    _canMove = false;
    // Freezes the current animation frame under the flash. UnlockAfterRespawn sets the speed back
    // to 1.
    if (_animator) _animator->SetSpeed(0.f);
    auto& sched = engine::RoutineScheduler::Get();
    // A flash left over from before would call Respawn a second time. The flash is also what
    // brings the player back, so nothing else here schedules the respawn.
    sched.StopByTag(kDeathFlashTag);
    if (gameObject()->activeInHierarchy()) sched.StartOwned(*this, DeathFlash(), kDeathFlashTag);
    if (_controller) {
        _controller->UnparentMovingBlock();
        _controller->UnparentOneWayMoving();
    }
    _isDashing = false;
    Vibrate();
    if (GotJetpack()) {
        CancelJetpack();
        if (UIManager* ui = UI()) ui->DeactivateJetpackBar();
    }
    _playerAnimationState.Grounded = true;
    _playerAnimationState.Walk = 0.f;
    _playerAnimationState.yVelocity = 0.f;
    _isDead = true;
    inputLocked = true;
    _ignoreFirstQuickRespawnerAfterDeath = true;
    // Raised last, so listeners find the player already marked dead, locked and stopped.
    OnPlayerDies.Raise();
}

// White, gone, white, gone, white, gone, white: respawn 0.30 s after dying.
engine::Routine PlayerController::DeathFlash() {
    if (_spriteRenderer) _spriteRenderer->material().SetFloat("_FlashAmount", 1.f);
    // Counts the returns to white, at 0.10, 0.20 and 0.30 s; the third one respawns. The first
    // white, at 0 s, is not counted.
    int counter = 0;
    co_await engine::WaitForSeconds(kFlashStep);
    while (true) {
        if (_spriteRenderer) {
            _spriteRenderer->material().SetFloat("_FlashAmount", 0.f);
            _spriteRenderer->material().SetColor("_Color", engine::Color::Clear());
        }
        co_await engine::WaitForSeconds(kFlashStep);
        if (_spriteRenderer) {
            _spriteRenderer->material().SetFloat("_FlashAmount", 1.f);
            _spriteRenderer->material().SetColor("_Color", engine::Color::White());
        }
        if (++counter >= 3) {
            Respawn();
            co_return;
        }
        co_await engine::WaitForSeconds(kFlashStep);
    }
}

// ---- Respawn ----------------------------------------------------------------------------------------

void PlayerController::Respawn() {
    // Runs after the death flash and also straight from a safety net, so it must not rely on what
    // PlayerDies has set. Motion is cleared first, then the player is moved, then the blink and
    // the unlock are started.
    if (!_controller) return;
    _controller->ResetCollisionFlags();
    // Releases any moving block first, so that a platform does not carry the player away from the
    // respawn point.
    _controller->UnparentMovingBlock();
    _controller->UnparentOneWayMoving();
    _controller->velocity = Vec3::Zero();
    _velocity = Vec3::Zero();
    gravity = _initialGravity;
    currRunSpeed = groundRunSpeed;
    PlayClip(respawnClip);

    GameManager* gm = GM();
    if (gm) {
        const QuickRespawnerData& r = gm->currQuickRespawnerData;
        transform().SetPosition({r.currentRespawnPos.x, r.currentRespawnPos.y, 0.f});
        Vec3 s = transform().localScale();
        // A stored facing of 0 means none was recorded; a scale of 0 would flatten the sprite, so
        // -1 is used.
        s.x = r.playerFacingDirection != 0.f ? r.playerFacingDirection : -1.f;
        transform().SetLocalScale(s);
    }
    if (InteractionsManager* im = World()) {
        im->ResetZombiesPosition();
        im->ResetZombies();
    }

    if (_spriteRenderer) {
        // The death flash ends on full white, so its material values are put back before the
        // blink, which works on the sprite colour instead.
        _spriteRenderer->material().SetFloat("_FlashAmount", 0.f);
        _spriteRenderer->material().SetColor("_Color", engine::Color::White());
    }
    // The loop count must be even: loops 1, 3 and 5 fade to clear, and 2, 4 and 6 fade back, so
    // the sprite ends visible after 0.6 s.
    if (engine::SpriteRenderer* sr = _spriteRenderer) {
        // The blink: the sprite colour to clear and back, 0.1 s each way, 6 loops.
        engine::tween::ColorTo([sr] { return sr->color(); }, [sr](engine::Color c) { sr->SetColor(c); },
                               engine::Color::Clear(), kBlinkHalf, sr)
            .SetLoops(kBlinkLoops, engine::LoopType::Yoyo)
            .OnComplete([this] { OnCompleteRespawn(); });
    } else {
        // Without a sprite the same 0.6 s pass before collisions return. The handle gives null if
        // the player is gone by then, and the call is skipped.
        engine::tween::DelayedCall(kBlinkHalf * kBlinkLoops, [h = engine::Handle<PlayerController>(this)] {
            if (PlayerController* p = h.Get()) p->OnCompleteRespawn();
        });
    }
    CancelJetpack();
    if (GotBalletsuit()) {
        // The rebind puts the animator back to its start, which is why the parameters are sent
        // again in full further down.
        if (_animator) _animator->Rebind();
        ClearDashState();
    }
    // From here PlayerDies acts on contacts again, while input stays locked until the unlock
    // routine has run.
    _isDead = false;
    _playerAnimationState.Grounded = true;
    _playerAnimationState.Walk = 0.f;
    _playerAnimationState.yVelocity = 0.f;
    SendAnimationParameters(true);

    // Checked after the move, so it describes the respawn point. In the air _canMove is set at
    // once; on the ground it waits for the unlock.
    const bool grounded = CheckGrounded();
    _canMove = !grounded;
    _controller->collisionState.becameGroundedThisFrame = grounded;
    if (gameObject()->activeInHierarchy()) StartCoroutine(UnlockAfterRespawn());
    if (CameraController* cam = Cam()) cam->SetStateFromRespawn();
    OnPlayerRespawn.Raise();
    // Cleared after OnPlayerRespawn, so its listeners still see the death as in progress.
    GameManager::PlayerDying = false;
}

// Runs 0.6 s after the respawn, when the blink ends. Nearby zombies are woken only now, and not at
// all inside an area that forbids it.
void PlayerController::OnCompleteRespawn() {
    if (_spriteRenderer) _spriteRenderer->SetColor(engine::Color::White());
    if (!_inDontAwakeZombieArea)
        if (InteractionsManager* im = World()) im->ActivateNearbyZombies(transform().position(), std::string());
    if (_controller) _controller->ignoreCollisions = false;
}

// Gives control back 0.5 s after the respawn, shortly before the blink ends and collisions return.
engine::Routine PlayerController::UnlockAfterRespawn() {
    co_await engine::WaitForSeconds(kUnlockDelay);
    inputLocked = false;
    normalizedHorizontalSpeed = 0.f;
    // Drops a tap kept from before the lock, so the first press afterwards cannot complete an old
    // double tap.
    dashBuffer = MOVE_DIR::NONE;
    _dashTimer = 0.f;
    if (_animator) _animator->SetSpeed(1.f);
    _canMove = true;
    // If no respawner was touched since the death, the skip ends here, so the next one reached
    // stores its point.
    _ignoreFirstQuickRespawnerAfterDeath = false;
}
