// Timed doors: opened by their switch for `timeOpen` seconds, then closed
// again with their switches relocked. They move in the physics step, and a
// closing door pushes a player standing in it out to one side.

#include <cmath>

#include "audio/EffectSoundSource.hpp"
#include "audio/SoundManager.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/object/Transform.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/tween/Tweens.hpp"
#include "objects/Doors.hpp"
#include "player/PlayerController.hpp"
#include "world/InteractionsManager.hpp"

namespace {
constexpr float kPushMargin = 0.01f;  // world units beyond the door's and the player's halves

// Prefers the game manager's player and falls back to the live one. The result may still be null,
// so callers must test it.
PlayerController* ThePlayer() {
    if (GameManager* gm = GameManager::Existing())
        if (PlayerController* p = gm->PlayerController.Get()) return p;
    return PlayerController::Live();
}

// Compares x and y only and strictly, so boxes that merely touch do not overlap: a right edge at
// 1.0 against a left edge at 1.0 gives false.
bool Overlap(const engine::Bounds& a, const engine::Bounds& b) {
    engine::Vec3 amin = a.min(), amax = a.max(), bmin = b.min(), bmax = b.max();
    return amin.x < bmax.x && bmin.x < amax.x && amin.y < bmax.y && bmin.y < amax.y;
}
}  // namespace

void DoorTimedBehaviour::OnEnable() {
    DoorBehaviour::OnEnable();
    // The push goes across the slide: the default orientation (0, 1, 0) gives 1 > 0, so the player
    // is pushed sideways. A tie pushes vertically.
    _hackedFixPositionHorizontally = std::fabs(tweenOrientation.y) > std::fabs(tweenOrientation.x);
    _hackedHalfDoor = 0.f;
    if (engine::BoxCollider2D* box = Collider()) {
        engine::Vec3 scale = transform().lossyScale();
        // The box size is local, so the scale turns it into the world half extent along the push
        // axis. Without a collider it stays 0.
        _hackedHalfDoor = _hackedFixPositionHorizontally ? box->size.x * std::fabs(scale.x) * 0.5f
                                                         : box->size.y * std::fabs(scale.y) * 0.5f;
    }
    lastFramePos = transform().position();
    deltaMove = {};
    SoundManager::Preload(doorTimerSfx);
    // Skipped on the first enable, so the authored `isLocked` holds until the door has been
    // disabled once.
    if (_wasDisabled) {
        // Back after a disable: closed, locked, and its switches locked with it.
        _wasDisabled = false;
        ResetDoor();
        if (InteractionsManager* im = InteractionsManager::Existing()) im->LockTimedDoorSwitches(doorId);
    }
}

void DoorTimedBehaviour::OnDisable() {
    // The base call reaches SettleOnDisable below, which leaves the door where it stopped; the
    // next OnEnable snaps it closed.
    DoorBehaviour::OnDisable();
    _wasDisabled = true;
}

void DoorTimedBehaviour::SettleOnDisable() {
    // StopRoutines covers only the base's two routines, so the pending close needs its own stop.
    StopCoroutine(_pendingClose);
    _pendingClose = {};
    StopTimerSound();
    StopTweens();
    StopRoutines();
}

void DoorTimedBehaviour::StopTimerSound() {
    if (EffectSoundSource* src = timerSfxSrc.Get())
        if (SoundManager* sm = SoundManager::Existing()) sm->StopSound(src);
    timerSfxSrc = nullptr;
}

void DoorTimedBehaviour::_Open(bool noWaitToClose, bool playSound) {
    if (!_canOpen || isLocked) return;
    // A call during the opening leaves the move alone and can only restart the sound. On a fully
    // open door it runs the move again and so renews the wait: with the defaults, 1 s of tween
    // plus 3 s of `timeOpen`, 4 s from the call.
    if (!_isOpening) {
        StopCoroutine(_pendingClose);
        _pendingClose = {};
        StopTweens();
        _isClosed = false;
        engine::tween::MoveTo(transform(), _endPos, tweenDuration)
            .SetEase(openEaseType)
            .SetUpdate(engine::TweenUpdate::Fixed)
            .OnComplete([this, noWaitToClose] { FinishOpening(noWaitToClose); });
        _isOpening = true;
        _isClosing = false;
    }
    if (playSound) {
        StopTimerSound();
        if (!doorTimerSfx.empty())
            if (SoundManager* sm = SoundManager::Existing()) timerSfxSrc = sm->PlayAndLoop(doorTimerSfx, 1.f);
    }
}

void DoorTimedBehaviour::FinishOpening(bool noWaitToClose) {
    // Must be set before Close() is called below, which returns at once unless the door is open.
    _isOpen = true;
    _isOpening = false;
    StopCoroutine(_pendingClose);
    _pendingClose = {};
    // FixedUpdate stops tracking once `_isOpening` is false, so the last step's movement would
    // otherwise stay in `deltaMove` while the door stands still.
    deltaMove = {};
    lastFramePos = transform().position();
    if (noWaitToClose)
        Close();
    else if (isActiveAndEnabled())
        _pendingClose = StartCoroutine(CloseAfter(timeOpen));
}

engine::Routine DoorTimedBehaviour::CloseAfter(float seconds) {
    co_await engine::WaitForSeconds(seconds);
    _pendingClose = {};
    Close();
}

void DoorTimedBehaviour::Close() {
    // `_isOpen` stays true until FinishClosing, so `_isClosing` is what stops a second close.
    if (!_isOpen || _isClosing) return;
    _isClosing = true;
    // From here to the end of the move the door cannot be opened again: a
    // closing timed door is what the push-out is for.
    _canOpen = false;
    engine::tween::MoveTo(transform(), _initalPos, tweenDuration)
        .SetEase(closeEaseType)
        .SetUpdate(engine::TweenUpdate::Fixed)
        .OnComplete([this] { FinishClosing(); });
}

void DoorTimedBehaviour::FinishClosing() {
    // The ticking lasts through the closing move and ends only when the door is shut.
    StopTimerSound();
    _isOpen = _isClosing = _isOpening = false;
    _canOpen = true;
    _isClosed = true;
    deltaMove = {};
    lastFramePos = transform().position();
    if (InteractionsManager* im = InteractionsManager::Existing()) im->LockTimedDoorSwitches(doorId);
}

void DoorTimedBehaviour::ResetDoor() {
    StopTimerSound();
    StopCoroutine(_pendingClose);
    _pendingClose = {};
    _isOpening = _isClosing = false;
    _canOpen = true;
    // Kills the tween, relocks and snaps the door closed. The position is read after it, so the
    // snap does not count as movement.
    DoorLockedBaseBehaviour::ResetDoor();
    deltaMove = {};
    lastFramePos = transform().position();
}

void DoorTimedBehaviour::FixedUpdate() {
    if (!_isOpening && !_isClosing) return;
    // Runs before the push so `deltaMove` is current for this step.
    TrackMovement();
    if (_isClosing) PushPlayerOut();
}

void DoorTimedBehaviour::TrackMovement() {
    engine::Vec3 p = transform().position();
    deltaMove = p - lastFramePos;
    lastFramePos = p;
}

void DoorTimedBehaviour::PushPlayerOut() {
    // The sensor flag is a cheap first filter; the box test below decides whether the door really
    // touches the player.
    if (_hackedFixPosition == HackedFixPosition::None || !_isPlayerInBounds) return;
    engine::BoxCollider2D* door = Collider();
    PlayerController* player = ThePlayer();
    if (!door || !player || !player->gameObject()) return;
    auto* box = player->gameObject()->GetComponent<engine::BoxCollider2D>();
    if (!box || !Overlap(door->bounds(), box->bounds())) return;
    float half = _hackedFixPositionHorizontally ? player->HackWorldPlayerHalfWidth : player->HackWorldPlayerHalfHeight;
    player->HackFixPosition(CalcExpelOffset(player->transform().position(), half));
}

// Moves the player's position into door space, replaces the coordinate on the push axis with ±d,
// and returns the world difference. For an unscaled, unrotated door with half 0.16 and player half
// 0.10, d is 0.27; a player at local x 0.05 is pushed by 0.22 under `RightOrUp`.
engine::Vec2 DoorTimedBehaviour::CalcExpelOffset(engine::Vec3 playerPos, float playerHalf) const {
    engine::Vec3 p = transform().InverseTransformPoint(playerPos);
    const float d = _hackedHalfDoor + playerHalf + kPushMargin;
    auto side = [this, d](float v) {
        switch (_hackedFixPosition) {
            case HackedFixPosition::RightOrUp: return d;
            // A player exactly on the centre line (v = 0) goes left or down.
            case HackedFixPosition::Any: return v > 0.f ? d : -d;
            default: return -d;
        }
    };
    if (_hackedFixPositionHorizontally)
        p.x = side(p.x);
    else
        p.y = side(p.y);
    engine::Vec3 push = transform().TransformPoint(p) - playerPos;
    return {push.x, push.y};
}
