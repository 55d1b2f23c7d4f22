#pragma once
// Moves a box-shaped body (the character, each zombie) through the tile world
// without forces: skin-width ray casts shorten each wanted displacement so
// the body stops a skin width from what it touches, climbs and descends
// shallow slopes, passes up through one-way tiles and stands on them, rides
// moving blocks (inside fine/multi raycast areas) and one-way moving
// platforms by becoming their child, and reports the sides it touched.
//
// A move allocates nothing once warm: the hit list keeps its capacity and
// the moving-block checks write into fixed arrays.
//
// The area triggers ("RaycastArea", "MultiRaycastArea", "SaveBlocker") are
// counted per kind, so overlapping or nested areas of one kind keep their
// flag until the body has left the last of them; only the character's
// controller (not a zombie's) switches the game-wide HackForceFixed and
// InSaveBlocker.

#include <array>
#include <vector>

#include "core/log/HobLog.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Event.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/RaycastHit2D.hpp"
#include "player/motion/SlopeSpeedCurve.hpp"

class PlayerController;
class SineBehaviour;

/// The sides the last move touched (CharacterController2D.CharacterCollisionState2D).
struct CharacterCollisionState2D {
    bool right = false;
    bool left = false;
    bool above = false;
    bool below = false;
    bool becameGroundedThisFrame = false;
    bool wasGroundedLastFrame = false;
    bool movingDownSlope = false;
    float slopeAngle = 0.f;  ///< degrees

    bool hasCollision() const { return below || right || left || above; }
};


class CharacterController2D : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<CharacterController2D> Log{};

    /// The sides the last move touched (shared with the player controller).
    using CharacterCollisionState2D = ::CharacterCollisionState2D;

    // Contact events. Listeners must not destroy the controller's object
    // from inside a raise.

    /// Raised for every ray hit of a move, in order, before the body moves.
    engine::Event<const engine::RaycastHit2D&> onControllerCollidedEvent;
    /// The body's trigger contacts, forwarded before the areas are handled.
    engine::Event<engine::Collider2D&> onTriggerEnterEvent;
    engine::Event<engine::Collider2D&> onTriggerStayEvent;
    engine::Event<engine::Collider2D&> onTriggerExitEvent;

    bool ignoreOneWayPlatformsThisFrame = false;
    float skinWidth() const { return _skinWidth; }
    /// Does not recompute the ray spacing.
    void SetSkinWidth(float v) { _skinWidth = v; }

    uint32_t platformMask = 0;
    uint32_t movingPlatformMask = 0;
    uint32_t triggerMask = 0;
    uint32_t oneWayPlatformMask = 0;
    float slopeLimit = 30.f;
    float jumpingThreshold = 0.07f;
    SlopeSpeedCurve slopeSpeedMultiplier;
    int totalHorizontalRays = 8;
    int totalVerticalRays = 4;

    engine::Transform* _transform = nullptr;
    engine::BoxCollider2D* boxCollider = nullptr;
    engine::Rigidbody2D* rigidBody2D = nullptr;

    CharacterCollisionState2D collisionState;
    engine::Vec3 velocity;
    bool isOnOneWayPlatform = false;
    bool hitWall = false;
    bool isZombie = false;
    bool ignoreCollisions = false;

    bool isOnMovingBlock = false;
    engine::Handle<engine::Collider2D> currMovingBlockCollider;
    engine::Handle<engine::Collider2D> lastMovingBlockCollider;
    bool inFineRaycastArea = false;
    bool inMultiRaycastArea = false;
    bool isOnOneWayMovingPlatform = false;
    engine::RaycastHit2D currOneWayMovingHit2D;
    engine::RaycastHit2D currBottomHit, currTopHit, currRighteHit, currLeftHit;
    bool collision = false, collisionTop = false, collisionBottom = false, collisionLeft = false,
         collisionRight = false;
    /// The sine mover last touched from below, or none.
    engine::Handle<SineBehaviour> lastSine;

    bool isGrounded() const { return collisionState.below; }
    /// The player only; read for its jump-bubble flag.
    const PlayerController* playerController() const { return _playerController.Get(); }

    void move(engine::Vec3 deltaMovement);
    void ResetCollisionFlags();
    void UnparentMovingBlock();
    void UnparentOneWayMoving();
    /// Recomputes the ray spacing from the box and the skin width.
    void recalculateDistanceBetweenRays();

    /// Content name and authored fields (masks as layer names or numbers;
    /// slopeSpeedMultiplier as [[angle, value], ...] in ascending angles).
    static void Register();
    void Awake() override;
    void OnTriggerEnter2D(engine::Collider2D& col) override;
    void OnTriggerStay2D(engine::Collider2D& col) override;
    void OnTriggerExit2D(engine::Collider2D& col) override;

    /// The body's box as it stands now (transform, size, offset).
    engine::Bounds BodyBounds() const;

private:
    struct RaycastOrigins {
        engine::Vec3 topLeft, bottomRight, bottomLeft;
    };
    static constexpr float kSkinWidthFloatFudgeFactor = 0.001f;
    static constexpr float _slopeLimitTangent = 3.7320504f;  // tan 75°, as a 32-bit float

    void primeRaycastOrigins();
    void moveHorizontally(engine::Vec3& dm);
    bool handleHorizontalSlope(engine::Vec3& dm, float angle);
    void moveVertically(engine::Vec3& dm);
    void handleVerticalSlope(engine::Vec3& dm);
    void movingBlockChecks();
    void resolveMovingBlocks(engine::Vec3& dm);
    void worldCheckForCarried();
    void releaseOneWayMoving(engine::Vec3& dm);
    bool CheckWallCollision(engine::Vec2 origin, engine::Vec2 direction, float distance);
    void ParentTo(engine::Transform* parent);
    bool IsPlayerInJumper() const;
    /// Whether this controller switches the game-wide area flags.
    bool IsCharacter() const { return !isZombie; }
    enum AreaKind { kFine, kMulti, kSaveBlocker, kAreaKinds };
    static int AreaOf(const engine::Collider2D& col);
    void ApplyAreaFlags(int kind);

    float _skinWidth = 0.02f;
    RaycastOrigins _raycastOrigins;
    float _moveHalfWidth = 0.f;  ///< half the body's width at the start of the move being made
    engine::Vec3 _movePosition;  ///< the body's position then
    /// Whether the body still stands at _movePosition: nothing in the move
    /// has moved or re-parented it, and no listener has been called.
    bool _movePositionHolds = false;
    engine::Bounds BoundsAt(engine::Vec3 position, engine::Vec3 scale) const;
    std::vector<engine::RaycastHit2D> _raycastHitsThisFrame;
    /// What the side and slope casts write into (each cast writes it whole,
    /// so it is never cleared first).
    engine::RaycastHit2D _castHit;
    float _verticalDistanceBetweenRays = 0.f;
    float _horizontalDistanceBetweenRays = 0.f;
    bool _isGoingUpSlope = false;
    engine::Handle<PlayerController> _playerController;
    std::array<engine::RaycastHit2D, 2> topRays, bottomRays, leftRays, rightRays;
    std::array<engine::RaycastHit2D, 3> wallCollisionRays;
    engine::Bounds _playerBounds;
    int _areaCount[kAreaKinds] = {0, 0, 0};
};
