// Zombies: waking, the chase, jumps, tractor rays, death and the respawn's
// reset; and their companion areas.

#include "objects/Zombies.hpp"

#include <algorithm>
#include <cmath>

#include "audio/EffectSoundSource.hpp"
#include "audio/SoundManager.hpp"
#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "core/utils/TagMap.hpp"
#include "engine/object/Transform.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/time/Time.hpp"
#include "engine/tween/Tweens.hpp"
#include "objects/Doors.hpp"
#include "player/PlayerController.hpp"
#include "player/motion/CharacterController2D.hpp"
#include "world/InteractionsManager.hpp"

namespace {

constexpr float kChaseBox = 3.7f;         // units: the player within this on both axes is chased
constexpr float kFollowDeadband = 0.04f;  // units
constexpr float kWallJumpPause = 0.2f;    // s between wall-jump attempts
constexpr float kJumpPause = 1.f;         // s between jumps at the player
constexpr float kBloodDistance = 3.f;     // units: a death nearer the player is heard and seen
constexpr float kRayPull = 0.16f;         // units a zombie is drawn towards a narrow ray's centre
constexpr float kRayPullTime = 0.2f;      // s

bool Is(const engine::GameObject& o, std::string_view tag) { return o.tag() == tag; }

// The game state's player is preferred and the live one is the fallback; callers must still expect
// null.
PlayerController* ThePlayer() {
    if (GameManager* gm = GameManager::Existing())
        if (PlayerController* p = gm->PlayerController.Get()) return p;
    return PlayerController::Live();
}

/// The gap between two boxes (0 when they touch or overlap).
float Gap(const engine::Bounds& a, const engine::Bounds& b) {
    // At most one of the two differences per axis is positive. Boxes spanning x 0 to 1 and 3 to 4
    // give dx 2; with dy 1.5 the gap is 2.5.
    float dx = std::max({0.f, a.min().x - b.max().x, b.min().x - a.max().x});
    float dy = std::max({0.f, a.min().y - b.max().y, b.min().y - a.max().y});
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

// Sends only the values that differ from the last push unless forced. AnimationPlay is a one-shot
// request: it is cleared once played, so the state is not restarted on the next push.
void Gloom::ZombieAnimationState::UpdateAnimator(bool force, engine::Animator& anim, const ZombieAnimationState& last) {
    if (force || Grounded != last.Grounded) anim.SetBool("Grounded", Grounded);
    if (force || Walk != last.Walk) anim.SetFloat("Walk", Walk);
    if (force || yVelocity != last.yVelocity) anim.SetFloat("yVelocity", yVelocity);
    if (!AnimationPlay.empty()) {
        anim.Play(AnimationPlay);
        AnimationPlay.clear();
    }
}

// ---- Lifecycle ---------------------------------------------------------------------------

void ZombieBehaviour::Awake() {
    // Any of the three may be missing; the methods that use them test for null.
    _controller = GetComponent<CharacterController2D>();
    _animator = GetComponent<engine::Animator>();
    _sprite = GetComponent<engine::SpriteRenderer>();
    if (_controller) {
        _controller->isZombie = true;
        _collided =
            _controller->onControllerCollidedEvent.Connect([this](const engine::RaycastHit2D& h) { OnCollided(h); });
        _enter = _controller->onTriggerEnterEvent.Connect([this](engine::Collider2D& c) { OnTriggerEnter(c); });
        _stay = _controller->onTriggerStayEvent.Connect([this](engine::Collider2D& c) { OnTriggerStay(c); });
        _exit = _controller->onTriggerExitEvent.Connect([this](engine::Collider2D& c) { OnTriggerExit(c); });
    }
}

void ZombieBehaviour::Start() {
    SoundManager::Preload(tractorRayClip);
    _canMove = true;
    _inTractorRay = false;
    // Kept because a tractor ray sets gravity to zero and leaving the ray has to restore it.
    _initialGravity = gravity;
    // When modifiedInitialPos is set, the position already stored is kept as the one ResetPosition
    // returns to.
    if (!modifiedInitialPos) initialPosition = transform().position();
    canJumpArea = true;
    _anim.Grounded = true;
    _anim.AnimationPlay = "WalkBlend";
    SetFlipX(true);
    PushAnimation(true);
    // One blood effect is made ahead and kept switched off, so the first death near the player
    // only has to place it and play it.
    if (deathBloodGfx && !_spareBlood) {
        if (engine::GameObject* blood = engine::Instantiate(deathBloodGfx, nullptr, transform().position())) {
            if (auto* ps = blood->GetComponent<engine::ParticleSystem>()) ps->Stop(true, true);
            blood->SetActive(false);
            _spareBlood = blood;
        }
    }
}

void ZombieBehaviour::OnDisable() {
    // Deactivated (the respawn's reset, a death, a wipe, a commit, a level
    // change) or destroyed: out of any tractor ray, so the hum stops.
    ExitTractorRay();
}

void ZombieBehaviour::Update() {
    // FixedUpdate tests the opposite, so Tick runs from one of the two and not from both.
    if (ApplicationManager::HackForceFixed()) return;
    Tick();
}

void ZombieBehaviour::FixedUpdate() {
    if (ApplicationManager::HackForceFixed()) Tick();
}

// ---- The tick ------------------------------------------------------------------------------

void ZombieBehaviour::Tick() {
    // A paused game leaves velocity, timers and animation as they are. Without a game state the
    // zombie counts as not paused.
    if (GameManager* gm = GameManager::Existing(); gm && gm->paused) return;
    if (!_isDead && _controller) _anim.Grounded = _controller->isGrounded();
    PlayerController* player = ThePlayer();
    // An awake zombie in range chases and returns early. An awake one out of range still takes its
    // motion step, then falls through to the idle pose. One that is asleep, or has no player, gets
    // the pose alone and does not move.
    if (isActive && player) {
        engine::Vec3 p = player->transform().position();
        engine::Vec3 z = transform().position();
        // A square test, not a distance: offsets of 3 and 3.6 are in range though they are about
        // 4.7 apart, while 0 and 3.8 are not.
        if (std::fabs(z.x - p.x) < kChaseBox && std::fabs(z.y - p.y) < kChaseBox && !_isDead && _canMove) {
            _idle = false;
            Follow(p);
            WalkAnimation();
            // Motion runs before the jump tests, so a jump started below changes only _velocity.y
            // and lifts the zombie in the next motion step.
            MotionStep();
            JumpTest(p);
            const float now = engine::Time::timeSinceLevelLoad();
            if (now - _wallJumpTime > kWallJumpPause && HasWallHit()) {
                Jump();
                // Noted even when Jump refuses, which limits the attempts themselves to one per
                // pause. This clock counts from the level's load and must not be mixed with the
                // one behind _lastJumpTime.
                _wallJumpTime = now;
            }
            PushAnimation(false);
            return;
        }
        // Out of range nothing calls SetMoveDir, so the last direction chosen by Follow still
        // drives the step.
        WalkAnimation();
        MotionStep();
    }
    // Overrides the pose only: the motion step above has already used the controller's real value,
    // which the next tick reads again.
    _anim.Grounded = true;
    // The idle pose is entered once, not restarted every frame.
    if (!_idle) _anim.AnimationPlay = "WalkBlend";
    _idle = true;
    SetFlipX(true);
    PushAnimation(false);
}

void ZombieBehaviour::PushAnimation(bool force) {
    // Returning before _lastAnim is updated means changes made while the animator is off still
    // count as differences and go out with a later push.
    if (!_animator || !_animator->gameObject()->activeInHierarchy()) return;
    if (force)
        _anim.ForceUpdateAnim(*_animator);
    else
        _anim.UpdateAnimator(*_animator, _lastAnim);
    _lastAnim = _anim;
}

bool ZombieBehaviour::HasWallHit() const {
    return _controller && (_controller->collisionState.left || _controller->collisionState.right);
}

void ZombieBehaviour::Follow(engine::Vec3 player) {
    float x = transform().position().x;
    // The dead band stops the zombie from turning back and forth when it is almost level with the
    // player. With the player at x 5, a zombie at 5.03 stands still and one at 5.05 walks left.
    if (x > player.x + kFollowDeadband)
        SetMoveDir(-1.f);
    else if (x < player.x - kFollowDeadband)
        SetMoveDir(1.f);
    else
        SetMoveDir(0.f);
}

void ZombieBehaviour::SetMoveDir(float dir) {
    normalizedHorizontalSpeed = dir;
    // Only a move to the right flips the sprite, so a direction of 0 leaves it unflipped. Callers
    // that want the resting pose flipped must call SetFlipX(true) afterwards.
    SetFlipX(dir == 1.f);
}

void ZombieBehaviour::SetFlipX(bool on) {
    if (_sprite) _sprite->SetFlipX(on);
}

void ZombieBehaviour::WalkAnimation() {
    // yVelocity is a switch here, 1 while rising and 0 while falling. In the air Walk keeps its
    // last value, and on the ground yVelocity does. A zombie pressed against a wall shows no
    // walking.
    if (!_anim.Grounded)
        _anim.yVelocity = _velocity.y >= 0.f ? 1.f : 0.f;
    else if (HasWallHit())
        _anim.Walk = 0.f;
    else
        _anim.Walk = std::fabs(normalizedHorizontalSpeed);
}

void ZombieBehaviour::MotionStep() {
    if (!_controller) return;
    const float dt = ApplicationManager::CurrDeltaTime();
    const float damping = _anim.Grounded ? groundDamping : inAirDamping;
    // The share of the gap to the target speed closed in this step. With dt 0.02 and damping 10 it
    // is 0.2, so going from 0 towards 1 gives 0.2, then 0.36. The clamp keeps a long frame from
    // overshooting the target.
    const float f = std::clamp(dt * damping, 0.f, 1.f);
    _velocity.x += (normalizedHorizontalSpeed * currRunSpeed - _velocity.x) * f;
    // std::clamp needs yVelocityMin to be no greater than yVelocityMax.
    _velocity.y = std::clamp(_velocity.y + dt * gravity, yVelocityMin, yVelocityMax);
    _controller->move(_velocity * dt);
    // Continues from the velocity the controller holds after the move, not from the one asked for.
    _velocity = _controller->velocity;
}

void ZombieBehaviour::MoveByZero() {
    if (_controller) _controller->move({});
}

void ZombieBehaviour::JumpTest(engine::Vec3 player) {
    if (!canJumpArea) return;
    engine::Vec3 z = transform().position();
    // The player must be nearly overhead: for a zombie at the origin, a player at (0.5, 1)
    // qualifies and one at (0.5, 0.2) does not. The pause counts from the last jump that really
    // started, so a refused one is tried again on the next tick. A wall jump restarts this pause
    // as well.
    if (engine::Time::time() > _lastJumpTime + kJumpPause && std::fabs(player.x - z.x) < 0.64f &&
        player.y > z.y + 0.32f && player.y < z.y + 1.28f)
        Jump();
}

void ZombieBehaviour::Jump() {
    if (!_controller || _inTractorRay || !canJumpArea) return;
    // Standing on a one-way platform counts as ground even when isGrounded says no.
    if (!_controller->isGrounded() && !_controller->isOnOneWayPlatform) return;
    // Ceiling test: a short ray up from just inside the top of the box.
    if (auto* box = GetComponent<engine::BoxCollider2D>()) {
        const float skin = _controller->skinWidth();
        engine::Bounds b = box->bounds();
        // Starting two skin widths below the top with a length of four, the ray ends two above it.
        // With skin 0.02 and the top at 1, it covers 0.96 to 1.04. Without a physics world the
        // test is skipped and the jump goes ahead.
        engine::Vec2 from{transform().position().x, b.max().y - 2.f * skin};
        engine::RaycastHit2D hit;
        if (engine::PhysicsWorld* pw = engine::PhysicsWorld::Current())
            if (pw->Raycast(from, {0.f, 1.f}, 4.f * skin, _controller->platformMask, hit)) return;
    }
    _lastJumpTime = engine::Time::time();
    // Despite its name the field is used as an upward speed; the next motion step adds gravity and
    // clamps the result to yVelocityMax.
    _velocity.y = jumpHeight;
}

// ---- Contacts ------------------------------------------------------------------------------

void ZombieBehaviour::OnTriggerEnter(engine::Collider2D& c) {
    engine::GameObject* o = c.gameObject();
    if (!o) return;
    if (Is(*o, TagMap::LETHAL) || Is(*o, TagMap::SPIKE)) ZombieDies(transform().position() - o->transform().position());
    // targetSpeed is in hundredths, so 80 gives a run speed of 0.8. It outlasts the contact: Reset
    // and ZombieDies put groundRunSpeed back.
    if (Is(*o, TagMap::ZOMBIE_SPEED_SETTER))
        if (auto* s = o->GetComponent<ZombieSpeedSetter>()) currRunSpeed = s->targetSpeed * 0.01f;
    if (Is(*o, TagMap::NON_JUMPABLE_ZOMBIE_AREA)) canJumpArea = false;
    if (Is(*o, TagMap::TRACTOR_RAY)) EnterTractorRay(c);
}

void ZombieBehaviour::EnterTractorRay(engine::Collider2D& ray) {
    const auto* data = ray.gameObject()->GetComponent<TractorRayData>();
    // 25 is the neutral speed, also assumed when the ray has no data: it gives 0 and the zombie
    // hovers. 125 gives 1 upwards, and 5 gives 0.2 downwards.
    _currTractorRaySpeed = ((data ? data->speed : 25.f) - 25.f) * 0.01f;
    // A second ray entered while in one is the same stay in the light: counted once.
    ++_raysInside;
    if (_inTractorRay) return;
    _inTractorRay = true;
    if (GameManager* gm = GameManager::Existing()) {
        // The count is shared by all zombies, so one hum serves them all: it starts if none is
        // playing and ends when the last zombie leaves. _inTractorRay makes each zombie count
        // once.
        ++gm->ZombieInTractorCount;
        if (!gm->ZombieTractorRaySource && !tractorRayClip.empty())
            if (SoundManager* sm = SoundManager::Existing())
                gm->ZombieTractorRaySource = sm->PlayAndLoop(tractorRayClip, 1.f);
    }
    const float rayX = ray.transform().position().x;
    const float x = transform().position().x;
    // A ray 32 wide draws the zombie right to its centre. Any other only nudges it by kRayPull:
    // with the ray at x 10, a zombie at 9 is sent to 9.16. Equal positions nudge to the right.
    if (std::fabs(ray.bounds().size().x - 32.f) < 1e-3f)
        engine::tween::MoveXTo(transform(), rayX, kRayPullTime);
    else
        engine::tween::BlendableMoveBy(transform(), {rayX >= x ? kRayPull : -kRayPull, 0.f, 0.f}, kRayPullTime);
}

void ZombieBehaviour::OnTriggerStay(engine::Collider2D& c) {
    engine::GameObject* o = c.gameObject();
    // A dead zombie is skipped, or a late contact would zero the gravity that ZombieDies has just
    // restored.
    if (!o || !Is(*o, TagMap::TRACTOR_RAY) || _isDead) return;
    // A stay without its enter (the zombie woke inside the ray) is the enter.
    if (!_inTractorRay) EnterTractorRay(c);
    // With no gravity the motion step leaves the vertical speed alone, so the zombie rides at the
    // ray's speed. Both are set again on each stay, which overrides a jump or a fall.
    gravity = 0.f;
    _velocity.y = _currTractorRaySpeed;
}

void ZombieBehaviour::OnTriggerExit(engine::Collider2D& c) {
    engine::GameObject* o = c.gameObject();
    if (!o) return;
    if (Is(*o, TagMap::NON_JUMPABLE_ZOMBIE_AREA)) canJumpArea = true;
    // Out of the light only when out of the last ray it was in.
    if (Is(*o, TagMap::TRACTOR_RAY) && --_raysInside <= 0) ExitTractorRay();
}

void ZombieBehaviour::ExitTractorRay() {
    _raysInside = 0;
    // Makes repeated calls harmless to the shared count: ZombieDies calls this and then switches
    // the object off, which brings a second call from OnDisable.
    if (!_inTractorRay) return;
    _inTractorRay = false;
    gravity = _initialGravity;
    GameManager* gm = GameManager::Existing();
    if (!gm) return;
    // The floor of 0 covers a shared count that was cleared while this zombie was still in a ray.
    gm->ZombieInTractorCount = std::max(0, gm->ZombieInTractorCount - 1);
    if (gm->ZombieInTractorCount == 0 && gm->ZombieTractorRaySource) {
        if (SoundManager* sm = SoundManager::Existing()) sm->StopSound(gm->ZombieTractorRaySource.Get());
        gm->ZombieTractorRaySource = nullptr;
    }
}

void ZombieBehaviour::OnCollided(const engine::RaycastHit2D& hit) {
    engine::Collider2D* c = hit.collider.Get();
    if (!c || !c->gameObject() || !Is(*c->gameObject(), TagMap::LEVEL_BOUNDS_COLLIDER)) return;
    if (!_controller || !_controller->collisionState.above) return;
    auto* box = GetComponent<engine::BoxCollider2D>();
    if (!box) return;
    const float top = box->bounds().max().y;
    // Pushes the zombie down by as much as its box reaches past the boundary: a top at 5.1 against
    // a hit at 5 moves it by 0.1.
    if (top > hit.point.y) transform().Translate({0.f, -std::fabs(top - hit.point.y), 0.f});
}

// ---- What the registry and the player call --------------------------------------------------

void ZombieBehaviour::AwakeZombie() {
    // A dead zombie stays down until Stop or Reset clears _isDead, and waking an active one
    // changes nothing.
    if (_isDead || isActive) return;
    // Comes first because PushAnimation skips an animator that is not active in the hierarchy.
    gameObject()->SetActive(true);
    _canMove = true;
    isActive = true;
    if (_animator && _animator->gameObject()->activeInHierarchy()) {
        _anim.Grounded = true;
        _anim.yVelocity = 0.f;
        PushAnimation(true);
    }
}

void ZombieBehaviour::DisableZombie() {
    // Switching the object off also runs OnDisable, which ends any stay in a ray. _isDead and the
    // position are left alone.
    gameObject()->SetActive(false);
    isActive = false;
    _canMove = false;
    _anim.yVelocity = 0.f;
}

void ZombieBehaviour::Stop() {
    _canMove = false;
    // Stopping clears death as well, but neither wakes the zombie nor changes isActive.
    _isDead = false;
    SetMoveDir(0.f);
    _velocity = {};
    MoveByZero();
}

void ZombieBehaviour::ResetPosition() {
    SetFlipX(true);
    transform().SetPosition(initialPosition);
    _anim.Walk = 0.f;
}

void ZombieBehaviour::Reset() {
    // A beaten zombie keeps its present state through the reset.
    if (isBeaten) return;
    ExitTractorRay();
    _isDead = false;
    _canMove = true;
    // The reset leaves the zombie asleep: AwakeZombie has to be called before it chases again. It
    // neither moves the object, which is ResetPosition's part, nor switches it on.
    isActive = false;
    SetMoveDir(0.f);
    // Has to follow SetMoveDir(0), which has just unflipped the sprite.
    SetFlipX(true);
    gravity = _initialGravity;
    currRunSpeed = groundRunSpeed;
    _velocity = {};
    MoveByZero();
    _anim.Grounded = true;
    _anim.Walk = 0.f;
    _anim.yVelocity = 0.f;
    PushAnimation(true);
}

void ZombieBehaviour::ZombieDies(engine::Vec3) {
    if (_isDead) return;
    // Measured while the zombie is still in the world.
    const engine::Vec3 at = transform().position();
    // Starting at the limit makes a death without a player, or without both boxes, count as too
    // far away for sound and blood.
    float gap = kBloodDistance;
    if (PlayerController* p = ThePlayer())
        if (auto* mine = GetComponent<engine::BoxCollider2D>())
            if (auto* theirs = p->gameObject()->GetComponent<engine::BoxCollider2D>())
                gap = Gap(mine->bounds(), theirs->bounds());
    _canMove = false;
    // Set before MoveByZero, so that another lethal contact reported during the move returns at
    // the first test.
    _isDead = true;
    _velocity = {};
    gravity = _initialGravity;
    currRunSpeed = groundRunSpeed;
    MoveByZero();
    SetMoveDir(0.f);
    ExitTractorRay();
    if (InteractionsManager* im = InteractionsManager::Existing()) im->CommitSaveZombie(enemyId, this);
    _anim.yVelocity = 0.f;
    gameObject()->SetActive(false);
    // The death itself is complete by now; distance decides only about the sound and the blood.
    // The blood has no parent, so switching the zombie off does not hide it.
    if (gap >= kBloodDistance) return;
    if (!deathPunchClip.empty())
        if (SoundManager* sm = SoundManager::Existing()) sm->PlayAndDestroy(deathPunchClip);
    if (engine::GameObject* blood = _spareBlood.Get()) {
        // The copy made at the start: in place, on, its burst out; it
        // removes itself after it, and a later death makes its own.
        _spareBlood = nullptr;
        blood->transform().SetPosition(at);
        blood->SetActive(true);
        if (auto* ps = blood->GetComponent<engine::ParticleSystem>()) ps->Play();
    } else if (deathBloodGfx) {
        engine::Instantiate(deathBloodGfx, nullptr, at);
    }
}

// Restores a death that already happened: no sound, no blood and no new commit to the
// InteractionsManager.
void ZombieBehaviour::LoadDead() {
    _isDead = true;
    _canMove = false;
    _velocity = {};
    gameObject()->SetActive(false);
}

// ---- Companions ------------------------------------------------------------------------------

void ZombieSkinWidthModifier::Awake() {
    // Read once, before the area can change the width, so the player's death restores the original
    // value and not a modified one.
    if (CharacterController2D* z = zombie.Get()) defaultSkinWidth = z->skinWidth();
}

void ZombieSkinWidthModifier::OnEnable() {
    _diesConnection = PlayerController::OnPlayerDies.Connect([this] { ResetZombieDefaultSkinWidth(); });
}

void ZombieSkinWidthModifier::OnTriggerEnter2D(engine::Collider2D& other) {
    // Other colliders, zombies included, do not trigger the change; it is the player's box that
    // counts, though the zombie is the one altered.
    if (!IsPlayerBox(other)) return;
    if (CharacterController2D* z = zombie.Get()) z->SetSkinWidth(newSkinWidth);
}

void ZombieSkinWidthModifier::ResetZombieDefaultSkinWidth() {
    if (CharacterController2D* z = zombie.Get()) z->SetSkinWidth(defaultSkinWidth);
}

void RegisterZombieComponents() {
    engine::ComponentRegistry& reg = engine::ComponentRegistry::Get();
    // The strings name components and fields in the scene data, so renaming a member must not
    // change them. State such as isBeaten and modifiedInitialPos is not registered here.
    reg.Register<ZombieBehaviour>("ZombieBehaviour")
        .Field("enemyId", &ZombieBehaviour::enemyId)
        .Field("tractorRayClip", &ZombieBehaviour::tractorRayClip)
        .Field("deathPunchClip", &ZombieBehaviour::deathPunchClip)
        .Field("deathBloodGfx", &ZombieBehaviour::deathBloodGfx)
        .Field("gravity", &ZombieBehaviour::gravity)
        .Field("currRunSpeed", &ZombieBehaviour::currRunSpeed)
        .Field("groundRunSpeed", &ZombieBehaviour::groundRunSpeed)
        .Field("groundDamping", &ZombieBehaviour::groundDamping)
        .Field("inAirDamping", &ZombieBehaviour::inAirDamping)
        .Field("jumpHeight", &ZombieBehaviour::jumpHeight)
        .Field("yVelocityMax", &ZombieBehaviour::yVelocityMax)
        .Field("yVelocityMin", &ZombieBehaviour::yVelocityMin);
    reg.Register<TractorRayData>("TractorRayData").Field("speed", &TractorRayData::speed);
    reg.Register<ZombieSpeedSetter>("ZombieSpeedSetter").Field("targetSpeed", &ZombieSpeedSetter::targetSpeed);
    reg.Register<ZombieAwakener>("ZombieAwakener");
    reg.Register<ZombieSkinWidthModifier>("ZombieSkinWidthModifier")
        .Field("zombie", &ZombieSkinWidthModifier::zombie)
        .Field("newSkinWidth", &ZombieSkinWidthModifier::newSkinWidth);
}
