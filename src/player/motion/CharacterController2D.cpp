#include "player/motion/CharacterController2D.hpp"

#include <algorithm>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/frame/ApplicationManager.hpp"
#include "core/frame/GameManager.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/scene/level/PhysicsComponents.hpp"
#include "engine/time/Time.hpp"
#include "objects/Doors.hpp"
#include "objects/Movers.hpp"
#include "player/PlayerController.hpp"

using namespace engine;

namespace {

/// The parent of a body that no platform carries: the game manager's object,
/// or none (the body becomes a root).
Transform* GameManagerTransform() {
    GameManager* gm = GameManager::Existing();
    return gm ? &gm->transform() : nullptr;
}

RaycastHit2D Cast(Vec2 origin, Vec2 dir, float distance, uint32_t mask) {
    RaycastHit2D h;
    Physics2D::Raycast(origin, dir, distance, mask, h);
    return h;
}

Vec2 XY(Vec3 v) { return {v.x, v.y}; }

/// Vec2::Angle(n, up), with the tile grid's axis-aligned normals (floors,
/// walls, ceilings: most hits) answered from a table of the same values
/// (made at start-up, so a hit pays no guard for them).
const float kFloor = Vec2::Angle(Vec2::Up(), Vec2::Up());
const float kWall = Vec2::Angle(Vec2::Right(), Vec2::Up());
const float kCeiling = Vec2::Angle(Vec2::Down(), Vec2::Up());
float AngleFromUp(Vec2 n) {
    // The floor's (+0, 1), the usual answer, in one compare of its bits.
    uint64_t bits;
    std::memcpy(&bits, &n, sizeof bits);
    if (bits == 0x3f80000000000000ull) return kFloor;
    if (n.x == 0.f && n.y == 1.f) return kFloor;
    if ((n.x == 1.f || n.x == -1.f) && n.y == 0.f) return kWall;
    if (n.x == 0.f && n.y == -1.f) return kCeiling;
    return Vec2::Angle(n, Vec2::Up());
}

/// The current box of a collider: boxes from their transform (blocks move
/// between physics steps), others as last synced.
Bounds CurrentBounds(const Collider2D* c) {
    if (c->kind() == engine::ColliderKind::Box) {
        const auto* box = static_cast<const BoxCollider2D*>(c);
        const Transform& t = box->transform();
        Vec3 s = t.lossyScale();
        Vec3 p = t.position();
        Vec3 center{p.x + box->offset.x * s.x, p.y + box->offset.y * s.y, 0.f};
        return Bounds(center, Vec3{std::fabs(box->size.x * s.x), std::fabs(box->size.y * s.y), 0.f});
    }
    return c->bounds();
}

/// What a hit collider's tag says of one-way tiles: none, a still one, or a moving one.
enum class OneWay { None, Still, Moving };
OneWay OneWayKind(const Collider2D* c) {
    if (!c) return OneWay::None;
    const std::string_view tag = c->gameObject()->tag();
    if (tag.empty() || tag[0] != '1') return OneWay::None;  // most hits: no string compare
    if (tag == std::string_view("1wayTileMoving")) return OneWay::Moving;
    return tag == std::string_view("1wayTile") ? OneWay::Still : OneWay::None;
}
}  // namespace

// ---- Set-up ----------------------------------------------------------------------

void CharacterController2D::Register() {
    using CC = CharacterController2D;
    auto mask = [](uint32_t CC::*field) {
        return [field](CC& c, const Value& v, LoadContext&) -> engine::Result<void> {
            engine::Result<uint32_t> mask = ReadLayerMask(v);
            if (!mask) return std::move(mask).error();
            c.*field = *mask;
            return {};
        };
    };
    ComponentRegistry::Get()
        .Register<CC>("CharacterController2D")
        .Custom("skinWidth", "float",
                [](CC& c, const Value& v, LoadContext&) -> engine::Result<void> {
                    if (!v.IsNumber() || !(v.AsNumber() > 0)) {
                        return engine::Error{"", "skinWidth must be a positive number"};
                    }
                    c._skinWidth = static_cast<float>(v.AsNumber());
                    return {};
                })
        .Custom("platformMask", "LayerMask", mask(&CC::platformMask))
        .Custom("movingPlatformMask", "LayerMask", mask(&CC::movingPlatformMask))
        .Custom("triggerMask", "LayerMask", mask(&CC::triggerMask))
        .Custom("oneWayPlatformMask", "LayerMask", mask(&CC::oneWayPlatformMask))
        .Field("slopeLimit", &CC::slopeLimit)
        .Field("jumpingThreshold", &CC::jumpingThreshold)
        .Custom("slopeSpeedMultiplier", "AnimationCurve",
                [](CC& c, const Value& v, LoadContext&) -> engine::Result<void> {
                    if (!v.IsArray() || v.size() == 0) {
                        return engine::Error{"", "slopeSpeedMultiplier must be a non-empty array of [angle, value] keys"};
                    }
                    SlopeSpeedCurve curve;
                    curve.keys.clear();
                    for (size_t i = 0; i < v.size(); ++i) {
                        const Value& k = v[i];
                        if (!k.IsArray() || k.size() != 2 || !k[0].IsNumber() || !k[1].IsNumber()) {
                            return engine::Error{"", "key " + std::to_string(i) + " must be [angle, value]"};
                        }
                        float a = static_cast<float>(k[0].AsNumber());
                        if (!curve.keys.empty() && a <= curve.keys.back().angle) {
                            return engine::Error{"", "key " + std::to_string(i) + ": angles must ascend"};
                        }
                        curve.keys.push_back({a, static_cast<float>(k[1].AsNumber())});
                    }
                    c.slopeSpeedMultiplier = std::move(curve);
                    return {};
                })
        .Field("totalHorizontalRays", &CC::totalHorizontalRays)
        .Field("totalVerticalRays", &CC::totalVerticalRays)
        .Field("isZombie", &CC::isZombie);
}

void CharacterController2D::Awake() {
    platformMask |= oneWayPlatformMask;
    _transform = &transform();
    boxCollider = GetComponent<BoxCollider2D>();
    rigidBody2D = GetComponent<Rigidbody2D>();
    _playerController = GetComponent<PlayerController>();
    // Room for every ray of a move (all of them can hit inside a jump
    // bubble), so a move never grows the list.
    _raycastHitsThisFrame.reserve(static_cast<size_t>(std::max(2, totalHorizontalRays + totalVerticalRays + 1)));
    if (!boxCollider) Log.Error("No BoxCollider2D on {0}: the body cannot move", gameObject()->Path());
    recalculateDistanceBetweenRays();
}

bool CharacterController2D::IsPlayerInJumper() const {
    const PlayerController* p = _playerController.Get();
    return p && p->InJumper();
}

void CharacterController2D::recalculateDistanceBetweenRays() {
    if (totalHorizontalRays < 2 || totalVerticalRays < 2) {
        Log.Error("{0}: totalHorizontalRays and totalVerticalRays must be at least 2 (they are {1} and {2})",
                  gameObject()->Path(), totalHorizontalRays, totalVerticalRays);
        if (totalHorizontalRays < 2) totalHorizontalRays = 2;
        if (totalVerticalRays < 2) totalVerticalRays = 2;
    }
    if (!boxCollider) return;
    Vec3 s = transform().lossyScale();
    float colliderUseableHeight = boxCollider->size.y * std::fabs(s.y) - 2.f * _skinWidth;
    _verticalDistanceBetweenRays = colliderUseableHeight / static_cast<float>(totalHorizontalRays - 1);
    float colliderUseableWidth = boxCollider->size.x * std::fabs(s.x) - 2.f * _skinWidth;
    _horizontalDistanceBetweenRays = colliderUseableWidth / static_cast<float>(totalVerticalRays - 1);
}

Bounds CharacterController2D::BodyBounds() const {
    if (!boxCollider) return {};
    return BoundsAt(_transform->position(), _transform->lossyScale());
}

Bounds CharacterController2D::BoundsAt(Vec3 p, Vec3 s) const {
    Vec3 center{p.x + boxCollider->offset.x * s.x, p.y + boxCollider->offset.y * s.y, 0.f};
    return Bounds(center, Vec3{std::fabs(boxCollider->size.x * s.x), std::fabs(boxCollider->size.y * s.y), 0.f});
}

// Only move() calls it, once a move: inlined there.
[[gnu::always_inline]] inline void CharacterController2D::primeRaycastOrigins() {
    const Vec3 s = _transform->lossyScale();
    _movePosition = _transform->position();
    _movePositionHolds = true;
    Bounds b = BoundsAt(_movePosition, s);
    _moveHalfWidth = b.extents.x;
    b.Expand(-2.f * _skinWidth);
    Vec3 mn = b.min(), mx = b.max();
    _raycastOrigins.topLeft = {mn.x, mx.y, 0.f};
    _raycastOrigins.bottomRight = {mx.x, mn.y, 0.f};
    _raycastOrigins.bottomLeft = {mn.x, mn.y, 0.f};
}

// ---- The move ----------------------------------------------------------------------

void CharacterController2D::move(Vec3 dm) {
    if (!boxCollider) return;
    collisionState.wasGroundedLastFrame = collisionState.below;
    collisionState.right = collisionState.left = collisionState.above = collisionState.below = false;
    collisionState.becameGroundedThisFrame = collisionState.movingDownSlope = false;
    collisionState.slopeAngle = 0.f;
    _raycastHitsThisFrame.clear();
    _isGoingUpSlope = false;
    primeRaycastOrigins();

    if (!isOnMovingBlock && dm.y < 0.f && collisionState.wasGroundedLastFrame) handleVerticalSlope(dm);
    if (dm.x != 0.f) moveHorizontally(dm);
    if (dm.y != 0.f) moveVertically(dm);

    if (!ignoreCollisions && (inFineRaycastArea || inMultiRaycastArea)) {
        movingBlockChecks();
        resolveMovingBlocks(dm);
        if (isOnMovingBlock) worldCheckForCarried();
    }
    if (!isZombie && (isOnOneWayMovingPlatform || isOnMovingBlock)) releaseOneWayMoving(dm);

    float dt = Time::deltaTime();  // ApplicationManager::CurrDeltaTime's value
    if (dt <= 0.f) Log.Warning("Delta time is zero! There is something strange!");
    else velocity = dm / dt;

    if (!ignoreCollisions && !collisionState.wasGroundedLastFrame && collisionState.below)
        collisionState.becameGroundedThisFrame = true;
    if (_isGoingUpSlope) velocity.y = 0.f;

    // Listeners see every hit before the body moves. Standing on and riding
    // one-way platforms does not depend on whether anyone listens.
    isOnOneWayPlatform = false;
    const size_t hits = _raycastHitsThisFrame.size();
    const bool notify = hits != 0 && onControllerCollidedEvent.HasListeners();
    if (notify) _movePositionHolds = false;  // a listener may move the body
    // The parent of a free body. Without listeners nothing between two hits
    // can change it, so it is looked up at most once.
    Transform* freeParent = nullptr;
    bool freeParentKnown = false;
    for (size_t i = 0; i < hits; ++i) {
        const RaycastHit2D& hit = _raycastHitsThisFrame[i];
        if (notify) onControllerCollidedEvent.Raise(hit);
        // While nothing but the casts has run since they were made (no
        // listener, no re-parenting, no moving-block push), a hit's collider
        // is the live one the cast has just found.
        Collider2D* col = _movePositionHolds ? hit.collider.Unchecked() : hit.collider.Get();
        const OneWay oneWay = OneWayKind(col);
        isOnOneWayPlatform = oneWay != OneWay::None;
        if (oneWay == OneWay::Moving) {
            ParentTo(&col->transform());
            isOnOneWayMovingPlatform = true;
            currOneWayMovingHit2D = hit;
        } else if (!isOnMovingBlock) {
            // UnparentOneWayMoving(), with the parent looked up once.
            isOnOneWayMovingPlatform = false;
            if (!freeParentKnown || notify) {
                freeParent = GameManagerTransform();
                freeParentKnown = true;
            }
            ParentTo(freeParent);
        }
    }

    ignoreOneWayPlatformsThisFrame = false;
    // The body is never rotated: its own axes are the world's.
    _transform->SetPosition((_movePositionHolds ? _movePosition : _transform->position()) + dm);
    _movePositionHolds = false;
}

[[gnu::always_inline]] inline void CharacterController2D::moveHorizontally(Vec3& dm) {
    bool isGoingRight = dm.x > 0.f;
    float rayDistance = std::fabs(dm.x) + _skinWidth;
    Vec2 rayDirection = isGoingRight ? Vec2::Right() : Vec2::Left();
    Vec3 initialRayOrigin = isGoingRight ? _raycastOrigins.bottomRight : _raycastOrigins.bottomLeft;
    const bool castAll = IsPlayerInJumper();
    // The lowest ray may stand on one-way tiles so the body walks up them.
    const uint32_t sideMask = (platformMask & ~oneWayPlatformMask) | movingPlatformMask;
    const uint32_t lowestMask = collisionState.wasGroundedLastFrame ? platformMask : sideMask;

    // Kept in locals across the casts (nothing in the pass reads hitWall
    // or changes the ray count and spacing; hitWall is stored at the end).
    const int rays = totalHorizontalRays;
    const float x = initialRayOrigin.x, y0 = initialRayOrigin.y, step = _verticalDistanceBetweenRays;
    bool wall = hitWall;
    uint32_t mask = lowestMask;
    RaycastHit2D& hit = _castHit;
    for (int i = 0; i < rays; ++i, mask = sideMask) {
        const Vec2 ray{x, y0 + static_cast<float>(i) * step};
        if (!Physics2D::Raycast(ray, rayDirection, rayDistance, mask, hit)) {
            wall = false;
            continue;
        }
        float angle = AngleFromUp(hit.normal);
        if (math::Approximately(angle, 90.f)) wall = true;
        if (i == 0 && !castAll && handleHorizontalSlope(dm, angle)) {
            _raycastHitsThisFrame.push_back(hit);
            break;
        }
        dm.x = hit.point.x - ray.x;
        rayDistance = std::fabs(dm.x);
        if (isGoingRight) {
            dm.x -= _skinWidth;
            collisionState.right = true;
        } else {
            dm.x += _skinWidth;
            collisionState.left = true;
        }
        _raycastHitsThisFrame.push_back(hit);
        // A direct impact ends the pass, except inside a jump bubble, where
        // the nearest obstacle over the whole height must limit the move.
        if (!castAll && rayDistance < _skinWidth + kSkinWidthFloatFudgeFactor) break;
    }
    hitWall = wall;
}

bool CharacterController2D::handleHorizontalSlope(Vec3& dm, float angle) {
    // (Not called inside a jump bubble: there the pass casts every ray.)
    if (std::round(angle) == 90.f) return false;
    if (angle >= slopeLimit) {
        dm.x = 0.f;
        return true;
    }
    if (dm.y >= jumpingThreshold) return false;  // jumping: no climbing; the pass stops at the slope
    dm.x *= slopeSpeedMultiplier.Evaluate(angle);
    dm.y = std::fabs(std::tan(angle * math::kDeg2Rad) * dm.x);
    bool isGoingRight = dm.x > 0.f;
    Vec3 rayOrigin = isGoingRight ? _raycastOrigins.bottomRight : _raycastOrigins.bottomLeft;
    uint32_t mask = collisionState.wasGroundedLastFrame ? platformMask : (platformMask & ~oneWayPlatformMask);
    Vec2 d = XY(dm);
    RaycastHit2D hit = Cast(XY(rayOrigin), d, d.Length(), mask);
    if (hit) {
        dm = Vec3{hit.point.x - rayOrigin.x, hit.point.y - rayOrigin.y, 0.f};
        dm.x += isGoingRight ? -_skinWidth : _skinWidth;
    }
    _isGoingUpSlope = true;
    collisionState.below = true;
    return true;
}

[[gnu::always_inline]] inline void CharacterController2D::handleVerticalSlope(Vec3& dm) {
    float centerOfCollider = (_raycastOrigins.bottomLeft.x + _raycastOrigins.bottomRight.x) * 0.5f;
    float slopeCheckRayDistance = _slopeLimitTangent * _moveHalfWidth;  // the body has not moved yet
    Vec2 slopeRay{centerOfCollider, _raycastOrigins.bottomLeft.y};
    RaycastHit2D& hit = _castHit;
    if (!Physics2D::Raycast(slopeRay, Vec2::Down(), slopeCheckRayDistance, platformMask, hit)) return;
    float angle = AngleFromUp(hit.normal);
    if (angle == 0.f) return;
    bool isMovingDownSlope = math::Sign(hit.normal.x) == math::Sign(dm.x);
    if (!isMovingDownSlope) return;
    dm.x *= slopeSpeedMultiplier.Evaluate(-angle);
    dm.y += hit.point.y - slopeRay.y - _skinWidth;
    collisionState.movingDownSlope = true;
    collisionState.slopeAngle = angle;
}

[[gnu::always_inline]] inline void CharacterController2D::moveVertically(Vec3& dm) {
    bool isGoingUp = dm.y > 0.f;
    float rayDistance = std::fabs(dm.y) + _skinWidth;
    Vec2 rayDirection = isGoingUp ? Vec2::Up() : Vec2::Down();
    Vec3 initialRayOrigin = isGoingUp ? _raycastOrigins.topLeft : _raycastOrigins.bottomLeft;
    initialRayOrigin.x += dm.x;
    uint32_t mask = platformMask | movingPlatformMask;
    // One-way tiles stop a falling body and let a rising one through.
    if ((isGoingUp && !collisionState.wasGroundedLastFrame) || ignoreOneWayPlatformsThisFrame)
        mask &= ~oneWayPlatformMask;

    for (int i = 0; i < totalVerticalRays; ++i) {
        Vec2 ray{initialRayOrigin.x + static_cast<float>(i) * _horizontalDistanceBetweenRays, initialRayOrigin.y};
        // Cast straight into the hit list's next place (the usual hit, the
        // ground, is kept without copying what the cast has just written).
        RaycastHit2D& hit = _raycastHitsThisFrame.emplace_back();
        if (!Physics2D::Raycast(ray, rayDirection, rayDistance, mask, hit)) {
            _raycastHitsThisFrame.pop_back();
            continue;
        }
        dm.y = hit.point.y - ray.y;
        rayDistance = std::fabs(dm.y);
        if (isGoingUp) {
            dm.y -= _skinWidth;
            collisionState.above = true;
        } else {
            dm.y += _skinWidth;
            collisionState.below = true;
        }
        if (!isGoingUp && dm.y > 0.00001f && !hitWall) _isGoingUpSlope = true;
        if (rayDistance < _skinWidth + kSkinWidthFloatFudgeFactor) break;
    }
}

// ---- Moving blocks (fine and multi raycast areas) ------------------------------------------------

void CharacterController2D::ResetCollisionFlags() {
    collisionTop = collisionBottom = collisionLeft = collisionRight = false;
}

void CharacterController2D::ParentTo(Transform* parent) {
    if (_transform->parent() == parent) return;
    _transform->SetParent(parent, true);
    _movePositionHolds = false;  // the position is now read through the new parent
}

void CharacterController2D::UnparentMovingBlock() {
    isOnMovingBlock = false;
    currMovingBlockCollider = nullptr;
    collisionBottom = false;
    ParentTo(GameManagerTransform());
}

void CharacterController2D::UnparentOneWayMoving() {
    isOnOneWayMovingPlatform = false;
    ParentTo(GameManagerTransform());
}

bool CharacterController2D::CheckWallCollision(Vec2 origin, Vec2 direction, float distance) {
    Bounds b = BodyBounds();
    float step = b.size().y / 3.f - 4.f * _skinWidth;
    uint32_t mask = platformMask & ~oneWayPlatformMask;
    for (size_t i = 0; i < wallCollisionRays.size(); ++i) {
        wallCollisionRays[i] = Cast({origin.x, origin.y + step * static_cast<float>(i)}, direction, distance, mask);
        if (wallCollisionRays[i]) return true;
    }
    return false;
}

void CharacterController2D::movingBlockChecks() {
    ResetCollisionFlags();
    _playerBounds = BodyBounds();
    const Bounds& b = _playerBounds;
    const float s = _skinWidth;
    const Vec3 mn = b.min(), mx = b.max();
    const float halfW = b.extents.x, halfH = b.extents.y;
    const uint32_t sideMask = (platformMask | movingPlatformMask) & ~oneWayPlatformMask;

    // Top: a block pressing down.
    Vec2 t0{mn.x + 2 * s, mx.y - 2 * s};
    topRays[0] = Cast(t0, Vec2::Up(), 2 * s, movingPlatformMask);
    topRays[1] = Cast({t0.x + halfW, t0.y}, Vec2::Up(), 2 * s, movingPlatformMask);
    for (const RaycastHit2D& h : topRays)
        if (h) {
            collisionTop = true;
            currTopHit = h;
            lastSine = h.collider->GetComponent<SineBehaviour>();
            break;
        }

    // Bottom: the block the body stands on (the nearer of two hits).
    Vec2 b0{mn.x + 2 * s, mn.y + 6 * s};
    bottomRays[0] = Cast(b0, Vec2::Down(), 7 * s, movingPlatformMask);
    bottomRays[1] = Cast({b0.x + halfW, b0.y}, Vec2::Down(), 7 * s, movingPlatformMask);
    const RaycastHit2D* nearest = nullptr;
    for (const RaycastHit2D& h : bottomRays)
        if (h && (!nearest || h.distance < nearest->distance)) nearest = &h;
    if (nearest) {
        collisionBottom = true;
        currBottomHit = *nearest;
    } else {
        UnparentMovingBlock();
    }

    // Sides.
    Vec2 l0{mn.x + 2 * s, mn.y + 4 * s};
    leftRays[0] = Cast(l0, Vec2::Left(), 2 * s, sideMask);
    leftRays[1] = Cast({l0.x, l0.y + halfH - 2 * s}, Vec2::Left(), 2 * s, sideMask);
    for (const RaycastHit2D& h : leftRays)
        if (h) {
            collisionLeft = true;
            currLeftHit = h;
            break;
        }
    Vec2 r0{mx.x - 2 * s, mn.y + 4 * s};
    rightRays[0] = Cast(r0, Vec2::Right(), 2 * s, sideMask);
    rightRays[1] = Cast({r0.x, r0.y + halfH - 2 * s}, Vec2::Right(), 2 * s, sideMask);
    for (const RaycastHit2D& h : rightRays)
        if (h) {
            collisionRight = true;
            currRighteHit = h;
            break;
        }
    collision = collisionTop || collisionBottom || collisionLeft || collisionRight;
}

void CharacterController2D::resolveMovingBlocks(Vec3& dm) {
    Bounds b = _playerBounds;
    const float s = _skinWidth;
    auto moveBody = [&](Vec3 by) {
        _movePositionHolds = false;
        _transform->SetPosition(_transform->position() + by);
        b.center += by;
    };
    auto timedDoor = [](const RaycastHit2D& h) -> DoorTimedBehaviour* {
        Collider2D* c = h.collider.Get();
        return c && c->CompareTag("DoorTimed") ? c->GetComponent<DoorTimedBehaviour>() : nullptr;
    };

    if (collisionBottom && currBottomHit) {
        collisionState.below = true;
        Collider2D* block = currBottomHit.collider.Get();
        float top = CurrentBounds(block).max().y;
        float gap = top - b.min().y;
        float bottom = b.min().y;
        if (gap > 0.f && gap < 0.1f) {
            moveBody({0.f, gap, 0.f});
            bottom = top;  // lifted onto it
        }
        if (dm.y > 0.01f) {
            if (bottom >= top) {
                dm.y += 0.0001f;
                UnparentMovingBlock();
            }
        } else if (bottom >= top) {
            dm.y = 0.f;
            if (!isOnMovingBlock) {
                ParentTo(&block->transform());
                isOnMovingBlock = true;
                currMovingBlockCollider = block;
                lastMovingBlockCollider = block;
                collisionState.becameGroundedThisFrame = true;
            }
        }
    } else if (collisionTop && currTopHit && currTopHit.point.y <= b.max().y) {
        if (!collisionState.below) {
            if (DoorTimedBehaviour* door = timedDoor(currTopHit)) {
                if (door->deltaMove.y < 0.001f) {
                    dm.y = -0.001f;
                    moveBody({0.f, 2.f * (currTopHit.point.y - b.max().y), 0.f});
                } else {
                    dm.y = -0.004f;
                }
            } else if (SineBehaviour* sine = lastSine.Get(); sine && std::fabs(sine->direction.y) == 1.f) {
                dm.y = sine->deltaMovement.y - 0.00125f;
            } else {
                // Any other block holds the body about 0.001 under it, as the
                // door and the sine mover do.
                dm.y = std::fmin(dm.y, currTopHit.point.y - b.max().y - 0.001f);
            }
        } else {
            // Squeezed against the floor: slip out sideways.
            if (CheckWallCollision({b.min().x + 2 * s, b.min().y + 2 * s}, Vec2::Left(), 4 * s)) {
                moveBody({0.32f, 0.f, 0.f});
            } else if (CheckWallCollision({b.max().x - 2 * s, b.min().y + 2 * s}, Vec2::Right(), 4 * s)) {
                moveBody({-0.32f, 0.f, 0.f});
            } else {
                float blockX = currTopHit.collider->transform().position().x;
                moveBody({blockX > _transform->position().x ? -0.16f : 0.16f, 0.f, 0.f});
            }
        }
        collisionTop = false;
    }

    if (collisionLeft && currLeftHit && currLeftHit.point.x <= _transform->position().x) {
        if (DoorTimedBehaviour* door = timedDoor(currLeftHit)) {
            dm.x = door->deltaMove.x + 0.001f;  // a sliding door pushes the body along
        } else {
            if (inFineRaycastArea && dm.x <= 0.f) {
                dm.x = currLeftHit.point.x > b.min().x ? (currLeftHit.point.x - b.min().x) + 0.001f : 0.f;
            } else if (inMultiRaycastArea && dm.x < 0.f) {
                dm.x = 0.f;
            }
            if (CheckWallCollision({b.max().x - 2 * s, b.min().y + 2 * s}, Vec2::Right(), 4 * s))
                moveBody({0.f, -0.16f, 0.f});
            hitWall = true;
        }
        collisionLeft = false;
    }

    if (collisionRight && currRighteHit) {
        if (DoorTimedBehaviour* door = timedDoor(currRighteHit)) {
            bool wall = CheckWallCollision({b.min().x + 2 * s, b.min().y + 2 * s}, Vec2::Left(), 4 * s);
            if (!wall && !collisionLeft && currRighteHit.point.x >= _transform->position().x)
                dm.x = door->deltaMove.x - 0.001f;
        } else if (currRighteHit.point.x >= _transform->position().x) {
            if (inFineRaycastArea && dm.x >= 0.f) {
                dm.x = currRighteHit.point.x < b.max().x ? (currRighteHit.point.x - b.max().x) - 0.001f : -0.001f;
            } else if (inMultiRaycastArea && dm.x > 0.f) {
                dm.x = 0.f;
            }
            if (CheckWallCollision({b.min().x + 2 * s, b.min().y + 2 * s}, Vec2::Left(), 4 * s)) {
                moveBody({0.f, -0.16f, 0.f});
                collisionTop = false;
                UnparentMovingBlock();
            }
            hitWall = true;
        }
        collisionRight = false;
    }
}

void CharacterController2D::worldCheckForCarried() {
    Bounds b = BodyBounds();
    const float s = _skinWidth;
    uint32_t solid = platformMask & ~oneWayPlatformMask;
    RaycastHit2D h = Cast({b.min().x - s, b.max().y - 2 * s}, Vec2::Up(), s, solid);
    if (h) return;
    h = Cast({b.max().x - s, b.max().y - 2 * s}, Vec2::Up(), 3 * s, solid);
    Collider2D* block = currMovingBlockCollider.Get();
    if (h && block && h.point.x > block->transform().position().x) hitWall = true;
}

void CharacterController2D::releaseOneWayMoving(Vec3& dm) {
    if (!(isOnOneWayMovingPlatform || isOnMovingBlock) || dm.y <= 0.f) return;
    Collider2D* platform = isOnOneWayMovingPlatform ? currOneWayMovingHit2D.collider.Get() : currMovingBlockCollider.Get();
    if (!platform) return;
    if (BodyBounds().min().y >= CurrentBounds(platform).max().y) {
        UnparentOneWayMoving();
        dm.y += 0.0001f;
    }
}

// ---- Triggers and areas ------------------------------------------------------------------

int CharacterController2D::AreaOf(const Collider2D& col) {
    if (col.CompareTag("RaycastArea")) return kFine;
    if (col.CompareTag("MultiRaycastArea")) return kMulti;
    if (col.CompareTag("SaveBlocker")) return kSaveBlocker;
    return -1;
}

// Areas are counted per kind rather than switched on enter and off on exit:
// a level nests a small fine area inside a larger one (or a multi area inside
// a multi area), and a plain switch would turn the fine stepping off the
// moment the body leaves the inner area while it is still in the outer one.
// With the count, leaving the inner area keeps the outer one's setting, and
// the flag (and HackForceFixed) goes off only when the last area of its kind
// has been left.
void CharacterController2D::ApplyAreaFlags(int kind) {
    inFineRaycastArea = _areaCount[kFine] > 0;
    inMultiRaycastArea = _areaCount[kMulti] > 0;
    if (!IsCharacter()) return;  // a zombie's areas are its own business
    if (kind == kSaveBlocker) {
        if (GameManager* gm = GameManager::Existing()) gm->InSaveBlocker = _areaCount[kSaveBlocker] > 0;
    } else {
        ApplicationManager::SetHackForceFixed(inFineRaycastArea || inMultiRaycastArea);
    }
}

void CharacterController2D::OnTriggerEnter2D(Collider2D& col) {
    if (onTriggerEnterEvent.HasListeners()) onTriggerEnterEvent.Raise(col);
    int kind = AreaOf(col);
    if (kind < 0) return;
    ++_areaCount[kind];
    ApplyAreaFlags(kind);
}

void CharacterController2D::OnTriggerStay2D(Collider2D& col) {
    if (onTriggerStayEvent.HasListeners()) onTriggerStayEvent.Raise(col);
    int kind = AreaOf(col);
    if (kind != kFine && kind != kMulti) return;
    if (_areaCount[kind] > 0) return;
    const char* flag = kind == kFine ? "inFineRaycastArea" : "inMultiRaycastArea";
    Log.Error("Something very wrong! The enter notification of {0} was not received while its stay notification "
              "was: {1} will be set to true",
              col.gameObject()->Path(), flag);
    _areaCount[kind] = 1;
    ApplyAreaFlags(kind);
}

void CharacterController2D::OnTriggerExit2D(Collider2D& col) {
    if (onTriggerExitEvent.HasListeners()) onTriggerExitEvent.Raise(col);
    int kind = AreaOf(col);
    if (kind < 0 || _areaCount[kind] == 0) return;
    --_areaCount[kind];
    ApplyAreaFlags(kind);
}
