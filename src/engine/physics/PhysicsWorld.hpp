#pragma once
// The physics step and the one query interface over tile grids and Box2D.
//
// One PhysicsWorld lives beside the frame loop. Constructed with a Runtime it
// registers itself for the loop's physics step; without one (tests, tools)
// call Step() yourself. Each Step() costs in proportion to the bodies and to
// what moved, not to the colliders that stand still:
//   1. syncs the colliders whose transform changed since the last step (and
//      rebuilds those whose shape was marked dirty): bodies are looked at
//      every step; a collider without a body only when its transform told
//      the world it moved (Transform's move watchers) or it was marked dirty;
//   2. drains Box2D's buffer of moved proxies (it would otherwise grow for
//      ever) when something moved in Box2D, by its contact manager's pair
//      update: what b2World::Step would do for us, without the step's
//      profiling timers and force clearing over every body;
//   3. computes trigger contacts by its own pair test: for every collider
//      that is a body, the candidates from Box2D's broad phase and the tile
//      grids, tested exactly; pairs where neither side is a trigger, or
//      neither side is a body, are skipped (Box2D makes no contacts between
//      static and kinematic bodies, so it cannot do this for us);
//   4. dispatches OnTriggerEnter2D for new pairs, OnTriggerStay2D for pairs
//      that go on, OnTriggerExit2D for pairs that ended, to the enabled
//      components of both objects, pairs in a fixed order (by collider ids).
// A collider that leaves the world (disabled, deactivated, destroyed) sends
// OnTriggerExit2D for its contacts at once, while both sides still exist.
//
// Handlers may create, move, disable or destroy objects; the changes count
// from the next step. Queries never call user code, so they may be made
// from any handler. Queries see colliders where (and on the layer) the
// last step put them.
//
// Ray casts: like Box2D's, a ray that starts inside a shape does not hit
// that shape. Overlaps are exact (touching is not overlapping). Trigger
// colliders are left out of queries unless asked for.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Vector.hpp"
#include "engine/object/Connection.hpp"
#include "engine/object/Object.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/physics/RaycastHit2D.hpp"

class b2World;

namespace engine {

class Runtime;

class PhysicsWorld {
public:
    explicit PhysicsWorld(Runtime* runtime = nullptr);
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    /// The world colliders register with (the newest one alive).
    static PhysicsWorld* Current();

    void Step();
    /// Step 1 of Step() alone: brings Box2D up to date with the transforms.
    void SyncTransforms();

    /// Closest hit of the ray from `origin` along `direction` (need not be
    /// unit length) over `distance` world units, on the layers of `mask`.
    bool Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask, RaycastHit2D& hit,
                 bool hitTriggers = false) const;
    RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask) const {
        RaycastHit2D h;
        Raycast(origin, direction, distance, mask, h);
        return h;
    }

    /// Colliders on `mask` whose shapes meet the box (centre, size, angle in
    /// degrees), up to `maxResults` written to `results`; returns the count.
    int OverlapBox(Vec2 center, Vec2 size, float angle, uint32_t mask, Collider2D** results, int maxResults,
                   bool hitTriggers = false) const;
    /// The same for the axis-aligned area between two corners.
    int OverlapArea(Vec2 pointA, Vec2 pointB, uint32_t mask, Collider2D** results, int maxResults,
                    bool hitTriggers = false) const;
    Collider2D* OverlapBox(Vec2 center, Vec2 size, float angle, uint32_t mask) const {
        Collider2D* c = nullptr;
        return OverlapBox(center, size, angle, mask, &c, 1) ? c : nullptr;
    }
    int OverlapPolygon(const ConvexPolygon& worldPoly, uint32_t mask, Collider2D** results, int maxResults,
                       bool hitTriggers) const;

    /// A ray as asked of Raycast, for benchmarks that replay the rays of a move.
    struct RayRecord {
        Vec2 origin, direction;
        float distance;
        uint32_t mask;
    };
    /// While set, every Raycast appends its ray to `log` (none: nothing kept).
    void SetRayLog(std::vector<RayRecord>* log) { _rayLog = log; }

    /// Counts for tests and diagnostics.
    int colliderCount() const { return static_cast<int>(_colliders.size()); }
    int contactCount() const { return static_cast<int>(_contacts.size()); }
    int syncedLastStep() const { return _syncedLastStep; }
    b2World& box2d() { return *_b2; }

    // Called by the colliders and bodies.
    void Register(Collider2D* c);
    void Unregister(Collider2D* c);
    /// Has the next step look at `c` (moved, or its shape marked dirty).
    void QueueSync(Collider2D* c);
    /// Re-registers the colliders of `go` and its children (a body was added or removed).
    void RefreshBodies(GameObject* go);

private:
    std::vector<RayRecord>* _rayLog = nullptr;
    mutable int _refusedQueries = 0;  ///< queries and moves refused as not finite (for the warning)
    struct Contact {
        Collider2D* a;  ///< a->GetInstanceID() orders the pair
        Collider2D* b;
        ObjectId ida, idb;
    };
    enum class Event : uint8_t { Enter, Stay, Exit };
    struct Pending {
        Event ev;
        Contact c;
    };

    void CreateBody(Collider2D* c);
    void DestroyBody(Collider2D* c);
    void Sync(Collider2D* c);
    bool SyncIfChanged(Collider2D* c);
    void Watch(Collider2D* c, bool on);
    static void OnWatchedTransformMoved(Transform& t);
    void AttachCell(TileCellCollider2D* cell);
    void DetachCell(TileCellCollider2D* cell);
    static void PlaceCell(TileCellCollider2D* cell);
    void AddGridContacts(Collider2D* a, TilemapCollider2D* g, std::vector<Contact>& out);
    void ComputeContacts(std::vector<Contact>& out);
    static bool CollidersOverlap(const Collider2D& a, const Collider2D& b);
    void Dispatch(const Pending& p);
    static void Send(Collider2D* self, Collider2D* other, Event ev);

    std::unique_ptr<b2World> _b2;
    Runtime* _runtime = nullptr;
    Connection _hook;
    PhysicsWorld* _previous = nullptr;
    std::vector<Collider2D*> _colliders;  ///< registration order
    std::vector<Collider2D*> _bodies;     ///< the colliders that are bodies
    std::vector<TilemapCollider2D*> _grids;
    std::vector<Collider2D*> _toSync;     ///< colliders without a body that moved or were marked
    std::vector<Collider2D*> _syncing;    ///< _toSync being worked through (kept for its capacity)
    std::vector<Collider2D*> _candidates; ///< scratch of the pair test
    bool _proxiesMoved = false;           ///< Box2D's broad phase has moved proxies to drain
    std::vector<Contact> _contacts;       ///< sorted by (ida, idb)
    std::vector<Contact> _endedScratch;   ///< Unregister's ended contacts, kept for its capacity
    std::vector<Contact> _scratch;
    std::vector<Pending> _pending;
    mutable unsigned _queryMark = 0;
    /// Box2D colliders per layer: queries whose mask holds none skip Box2D.
    int _box2dPerLayer[32] = {};
    uint32_t _box2dLayers = 0;
    /// Per layer, a box around every place its Box2D colliders have been
    /// synced to since the layer last had none: a query whose own box misses
    /// those of its mask's layers skips Box2D's tree (a level's few Box2D
    /// colliders on the solid layers are mostly far from any given ray).
    Vec2 _box2dLo[32], _box2dHi[32];
    void GrowLayerBox(Collider2D* c);
    bool MayMeetBox2D(uint32_t mask, Vec2 lo, Vec2 hi) const;
    void CountLayer(Collider2D* c, int delta);
    int _syncedLastStep = 0;
};

/// The queries on the current physics world, as game code writes them.
struct Physics2D {
    static RaycastHit2D Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask);
    static bool Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask, RaycastHit2D& hit);
    static int OverlapBox(Vec2 center, Vec2 size, float angle, uint32_t mask, Collider2D** results, int maxResults);
    static Collider2D* OverlapBox(Vec2 center, Vec2 size, float angle, uint32_t mask);
    static int OverlapArea(Vec2 a, Vec2 b, uint32_t mask, Collider2D** results, int maxResults);
};

}  // namespace engine
