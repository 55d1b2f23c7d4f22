// The doorway sensor, plain doors, and the locked and sequential doors.

#include "objects/Doors.hpp"

#include <cmath>

#include "audio/SoundManager.hpp"
#include "engine/object/Transform.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/tween/Tweens.hpp"
#include "player/PlayerController.hpp"
#include "world/InteractionsManager.hpp"

namespace {
constexpr float kCloseCheckInterval = 0.2f;     // s between the close routine's doorway tests
constexpr float kDoorwayWatchInterval = 0.05f;  // s between the doorway watch's tests while closing
constexpr float kPlainCloseTime = 1.f;          // s, closing of a plain door
}  // namespace

bool IsPlayerBox(const engine::Collider2D& c) {
    const engine::GameObject* go = c.gameObject();
    if (!go || !go->GetComponent<PlayerController>()) return false;
    // Compares addresses, so another collider on the player's object is rejected even though the
    // object matches.
    return go->GetComponent<engine::BoxCollider2D>() == &c;
}

// ---- DoorCheckPlayer ---------------------------------------------------------------------

void DoorCheckPlayer::Start() {
    auto* box = GetComponent<engine::BoxCollider2D>();
    if (!box || transform().childCount() == 0) return;
    engine::Transform* child = transform().GetChild(0);
    auto* sprite = child->gameObject()->GetComponent<engine::SpriteRenderer>();
    if (!sprite || !sprite->sprite()) return;
    engine::Vec3 scale = transform().lossyScale();
    engine::Vec2 size = sprite->size();
    // The box size is multiplied by the object's scale, so it is divided out here: a sprite height
    // of 0.64 under a y scale of 2 gives 0.32. The 1e-6 floor avoids a division by zero on a flat
    // scale.
    box->size = {size.x / std::max(std::fabs(scale.x), 1e-6f), size.y / std::max(std::fabs(scale.y), 1e-6f)};
    engine::Vec3 local = child->localPosition();
    box->offset = {local.x, local.y};
    box->MarkShapeDirty();
}

// ---- DoorBehaviour (plain door) ----------------------------------------------------------------

void DoorBehaviour::PlayClip(const std::string& clip) {
    // An empty clip name means the door is silent.
    if (clip.empty()) return;
    if (SoundManager* sm = SoundManager::Existing()) sm->PlayAndDestroy(clip);
}

engine::BoxCollider2D* DoorBehaviour::Collider() const { return _collider.Get(); }

void DoorBehaviour::Awake() {
    // The collider must be found before SetTweenPos, which reads the door's height from it.
    _collider = GetComponent<engine::BoxCollider2D>();
    if (engine::Transform* parent = transform().parent())
        _doorCheckPlayer = parent->gameObject()->GetComponent<DoorCheckPlayer>();
    SetTweenPos();
}

void DoorBehaviour::SetTweenPos() {
    _initalPos = transform().position();
    float height = 0.f;
    // A plain door rises by its own world height: a box 0.64 high at scale 1 ends 0.64 higher.
    // Without a collider the end equals the start and the door does not move.
    if (engine::BoxCollider2D* box = Collider()) height = box->size.y * std::fabs(transform().lossyScale().y);
    _endPos = _initalPos + engine::Vec3{0.f, height, 0.f};
}

void DoorBehaviour::OnEnable() {
    // The connection test keeps a second enable from subscribing twice. Derived doors opt in or
    // out through ClosesOnRespawn.
    if (ClosesOnRespawn() && !_respawnConnection)
        _respawnConnection = PlayerController::OnPlayerRespawn.Connect([this] { OnPlayerRespawn(); });
    if (DoorCheckPlayer* sensor = _doorCheckPlayer.Get()) {
        auto inside = [this](engine::Collider2D& c) {
            if (IsPlayerBox(c)) _isPlayerInBounds = true;
        };
        _sensorEnter = sensor->OnTriggerEnterEvent.Connect(inside);
        // Stay sets the flag as well as enter, so it recovers after ForceClose clears it while the
        // player is still standing in the doorway.
        _sensorStay = sensor->OnTriggerStayEvent.Connect(inside);
        _sensorExit = sensor->OnTriggerExitEvent.Connect([this](engine::Collider2D& c) {
            if (IsPlayerBox(c)) _isPlayerInBounds = false;
        });
    }
}

void DoorBehaviour::OnDisable() {
    _respawnConnection.Disconnect();
    _sensorEnter.Disconnect();
    _sensorStay.Disconnect();
    _sensorExit.Disconnect();
    // Virtual: a plain door snaps closed, a locked one finishes its opening, a timed one just
    // stops.
    SettleOnDisable();
}

void DoorBehaviour::OnPlayerRespawn() { ForceClose(); }

void DoorBehaviour::StopTweens() { engine::tween::Kill(transform()); }

void DoorBehaviour::StopRoutines() {
    StopCoroutine(_closeRoutine);
    StopCoroutine(_playerCheck);
    _closeRoutine = {};
    _playerCheck = {};
}

void DoorBehaviour::Place(engine::Vec3 p) { transform().SetPosition(p); }

void DoorBehaviour::Open(bool playAudio) {
    if (!_isClosed) return;
    // Cleared at the start of the move, not its end, so further bumps during the opening are
    // ignored.
    _isClosed = false;
    engine::tween::MoveYTo(transform(), _endPos.y, openTime).SetEase(engine::Ease::OutQuart).OnComplete([this] {
        if (isActiveAndEnabled()) _closeRoutine = StartCoroutine(CloseDoorCoroutine());
    });
    if (playAudio) PlayClip(DoorOpenClip);
}

engine::Routine DoorBehaviour::CloseDoorCoroutine() {
    _isOpen = true;
    for (;;) {
        // Waits before the first test, so the door stays open at least 0.2 s and then closes at
        // the first test that finds the doorway empty.
        co_await engine::WaitForSeconds(kCloseCheckInterval);
        if (!_isPlayerInBounds) {
            CloseDoor();
            co_return;
        }
    }
}

void DoorBehaviour::CloseDoor() {
    if (!_isOpen) return;
    engine::tween::MoveYTo(transform(), _initalPos.y, kPlainCloseTime)
        .SetEase(engine::Ease::InQuart)
        .OnComplete([this] {
            // `_isOpen` stays true during the whole closing move; clearing it here is also what
            // lets the doorway watch end.
            _isOpen = false;
            _isClosed = true;
            StopCoroutine(_playerCheck);
        });
    StopCoroutine(_playerCheck);
    _playerCheck = StartCoroutine(CheckForPlayerWhileClosing());
}

engine::Routine DoorBehaviour::CheckForPlayerWhileClosing() {
    for (;;) {
        if (!_isOpen) co_return;
        if (_isPlayerInBounds) {
            // Reopens silently from where it is: a plain door never closes on the player.
            StopTweens();
            // Open() refuses a door that is not marked closed, so the flag is set just to pass
            // that test; Open() clears it again at once. The reopening takes the full `openTime`
            // however far the door had come down.
            _isClosed = true;
            Open(false);
            co_return;
        }
        co_await engine::WaitForSeconds(kDoorwayWatchInterval);
    }
}

void DoorBehaviour::ForceClose() {
    // The tween and routines stop before the door is placed, or they could move it away from the
    // closed position again.
    StopTweens();
    StopRoutines();
    _isPlayerInBounds = false;
    Place(_initalPos);
    _isOpen = false;
    _isClosed = true;
}

// ---- Locked and sequential doors -------------------------------------------------------------

void DoorLockedBaseBehaviour::SetTweenPos() {
    _initalPos = transform().position();
    // The orientation is not normalised, so its length scales the travel: (0, 1, 0) with 0.64
    // moves 0.64 up, (0, 2, 0) would move 1.28.
    _endPos = _initalPos + tweenOrientation * targetOffset;
}

void DoorLockedBaseBehaviour::Unlock() { isLocked = false; }

void DoorLockedBaseBehaviour::Open(bool playAudio) {
    // Unlike the plain door, no close routine follows the opening, so the door stays open until
    // ResetDoor or ForceClose.
    if (isLocked || _isOpen || !_isClosed) return;
    _isClosed = false;
    if (playAudio) PlayClip(DoorOpenClip);
    engine::tween::MoveTo(transform(), _endPos, tweenDuration).SetEase(engine::Ease::OutQuart).OnComplete([this] {
        _isOpen = true;
    });
}

void DoorLockedBaseBehaviour::SettleOnDisable() {
    StopRoutines();
    // Neither closed nor open means the opening tween was still running. A door at rest in either
    // state is left as it is.
    if (!_isClosed && !_isOpen) ForceOpen();
}

// Also unlocks, so the flags match a door that was opened by its switch.
void DoorLockedBaseBehaviour::ForceOpen() {
    StopTweens();
    isLocked = false;
    _isOpen = true;
    _isClosed = false;
    Place(_endPos);
}

// The counterpart of ForceOpen: locked, closed and back at the start. Open() then does nothing
// until Unlock() is called.
void DoorLockedBaseBehaviour::ResetDoor() {
    StopTweens();
    StopRoutines();
    isLocked = true;
    _isOpen = false;
    _isClosed = true;
    Place(_initalPos);
}

void DoorSeqBehaviour::Open(bool playAudio) {
    isBeaten = true;
    DoorLockedBaseBehaviour::Open(playAudio);
}

void DoorSeqBehaviour::ResetSwitchOrder() {
    // Switch order numbers count from 1, so 1 expects the first switch again.
    lastDoorSwitch = 1;
    if (InteractionsManager* im = InteractionsManager::Existing()) im->ResetSeqDoorSwitches(this);
}

// ---- HideSprite --------------------------------------------------------------------------------

void HideSprite::Awake() {
    // Destroys just the renderer component; the object and its other components keep working.
    if (auto* sprite = GetComponent<engine::SpriteRenderer>()) engine::Destroy(sprite);
}
