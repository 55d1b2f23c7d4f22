#include "engine/physics/PhysicsWorld.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"
#include "engine/runtime/Runtime.hpp"

namespace engine {

namespace {
PhysicsWorld* gCurrent = nullptr;

uint64_t Key(ObjectId id) { return (static_cast<uint64_t>(id.index) << 32) | id.generation; }

Collider2D* FromFixture(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

Vec2 Rot(Vec2 v, float c, float s) { return {v.x * c - v.y * s, v.x * s + v.y * c}; }

ConvexPolygon ToWorld(const ConvexPolygon& local, Vec2 pos, float angle) {
    ConvexPolygon p = local;
    if (angle == 0.f) return p.Translated(pos);
    float c = std::cos(angle), s = std::sin(angle);
    for (int i = 0; i < p.count; ++i) {
        p.vertices[i] = Rot(local.vertices[i], c, s) + pos;
        p.normals[i] = Rot(local.normals[i], c, s);
    }
    return p;
}

bool MaskHas(uint32_t mask, int layer) { return layer >= 0 && layer < 32 && (mask & (1u << layer)) != 0; }
}  // namespace

PhysicsWorld::PhysicsWorld(Runtime* runtime) : _b2(std::make_unique<b2World>(b2Vec2(0.f, 0.f))), _runtime(runtime) {
    _previous = gCurrent;
    gCurrent = this;
    _b2->SetAutoClearForces(false);  // no forces are ever applied
    // Room for a level's worth of contacts from the start, so that the
    // first crowded step of a run does not grow them.
    for (auto* v : {&_contacts, &_scratch, &_endedScratch}) v->reserve(64);
    _pending.reserve(64);
    _candidates.reserve(64);
    Transform::SetMoveHook(&PhysicsWorld::OnWatchedTransformMoved);
    if (_runtime) _hook = _runtime->ConnectHook(Phase::PhysicsStep, 0, [this] { Step(); });
    // Colliders enabled while no world existed join now.
    if (World* w = World::Current()) {
        std::vector<Collider2D*> existing;
        w->FindObjectsOfType<Collider2D>(existing);
        for (Collider2D* c : existing)
            if (c->isActiveAndEnabled() && !c->_world) Register(c);
    }
}

PhysicsWorld::~PhysicsWorld() {
    _hook.Disconnect();
    for (Collider2D* c : _colliders) {
        Watch(c, false);
        c->_world = nullptr;
        c->_body = nullptr;
        c->_queued = false;
        if (c->kind() == ColliderKind::TileCell) static_cast<TileCellCollider2D*>(c)->_grid = nullptr;
    }
    _colliders.clear();
    if (gCurrent == this) gCurrent = _previous;
}

PhysicsWorld* PhysicsWorld::Current() { return gCurrent; }

// ---- Registration and sync ------------------------------------------------------------

void PhysicsWorld::Register(Collider2D* c) {
    if (c->_world == this) return;
    if (c->_world) c->_world->Unregister(c);
    c->_world = this;
    c->_isBody = c->kind() != ColliderKind::TileCell && c->attachedRigidbody() != nullptr;
    c->TakeShapeChange();
    c->TakeTriggerChange();
    c->_shapeDirty = true;
    _colliders.push_back(c);
    // Every collider may be queued for a sync in one step (and swapped into
    // the step's list): room for all of them, kept, so a move never grows them.
    if (_toSync.capacity() < _colliders.capacity()) {
        _toSync.reserve(_colliders.capacity());
        _syncing.reserve(_colliders.capacity());
        _bodies.reserve(_colliders.capacity());
    }
    if (c->kind() == ColliderKind::Tilemap) _grids.push_back(static_cast<TilemapCollider2D*>(c));
    if (c->_isBody) _bodies.push_back(c);
    // Bodies are looked at every step; the rest report their moves.
    Watch(c, !c->_isBody && c->kind() != ColliderKind::TileCell);
    if (c->kind() == ColliderKind::TileCell) AttachCell(static_cast<TileCellCollider2D*>(c));
    else Sync(c);
    // Fields set right after the component was added (it registers at once
    // on an active object) are picked up by the next step.
    QueueSync(c);
}

void PhysicsWorld::Unregister(Collider2D* c) {
    if (c->_world != this) return;
    DestroyBody(c);
    if (c->kind() == ColliderKind::TileCell) DetachCell(static_cast<TileCellCollider2D*>(c));
    Watch(c, false);
    c->_world = nullptr;
    _colliders.erase(std::remove(_colliders.begin(), _colliders.end(), c), _colliders.end());
    if (c->_isBody) std::erase(_bodies, c);
    if (c->_queued) {
        std::erase(_toSync, c);
        std::erase(_syncing, c);
        c->_queued = false;
    }
    if (c->kind() == ColliderKind::Tilemap) std::erase(_grids, static_cast<TilemapCollider2D*>(c));
    // Its contacts end now, while both sides still exist (the member list
    // unless an exit handler's own unregister holds it).
    std::vector<Contact> ended;
    ended.swap(_endedScratch);
    ended.clear();
    auto keep = std::remove_if(_contacts.begin(), _contacts.end(), [&](const Contact& k) {
        if (k.a != c && k.b != c) return false;
        ended.push_back(k);
        return true;
    });
    _contacts.erase(keep, _contacts.end());
    for (const Contact& k : ended) Dispatch({Event::Exit, k});
    if (ended.capacity() > _endedScratch.capacity()) ended.swap(_endedScratch);
}

void PhysicsWorld::QueueSync(Collider2D* c) {
    if (c->_world != this || c->_queued || c->_isBody) return;
    c->_queued = true;
    _toSync.push_back(c);
}

void PhysicsWorld::Watch(Collider2D* c, bool on) {
    if (on == c->_watching) return;
    c->_watching = on;
    if (on) c->transform().AddMoveWatcher();
    else c->transform().RemoveMoveWatcher();
}

void PhysicsWorld::OnWatchedTransformMoved(Transform& t) {
    for (const auto& comp : t.gameObject()->components()) {
        if (comp->IsBeingDestroyed()) continue;
        if (auto* c = detail::ComponentAs<Collider2D>(comp.get()); c && c->_watching && c->_world)
            c->_world->QueueSync(c);
    }
}

void PhysicsWorld::RefreshBodies(GameObject* go) {
    // A body switched on or off in play (a zombie's rigidbody): its colliders
    // are visited in place, no list made.
    go->ForEachComponentInChildren<Collider2D>(
        [this](Collider2D& collider) {
        Collider2D* c = &collider;
        if (c->_world != this || c->kind() == ColliderKind::TileCell) return;
        bool isBody = c->attachedRigidbody() != nullptr;
        if (isBody == c->_isBody) return;
        c->_isBody = isBody;
        if (isBody) {
            _bodies.push_back(c);
            if (c->_queued) {
                std::erase(_toSync, c);
                std::erase(_syncing, c);
                c->_queued = false;
            }
        } else {
            std::erase(_bodies, c);
        }
        Watch(c, !isBody);
        c->_shapeDirty = true;  // recreated as the other body type at the next sync
        Sync(c);
        },
        true);
}

// ---- Cells of tile grids kept by objects of their own ---------------------------------------

void PhysicsWorld::PlaceCell(TileCellCollider2D* cell) {
    TilemapCollider2D* g = cell->_grid;
    cell->_worldPolys.clear();
    cell->_worldSegs.clear();
    if (!g) return;
    // The grid's origin as last synced, or where it is while it waits for
    // its own registration.
    Vec2 origin = g->_origin;
    if (!g->IsRegistered()) {
        Vec3 p = g->transform().position();
        origin = Vec2{p.x, p.y} + g->offset;
    }
    const Vec2 center = origin + g->grid.CellCenter(cell->cellX, cell->cellY);
    cell->_position = center;
    cell->_worldPolys.push_back(
        ConvexPolygon::Box(g->grid.cellWidth() * 0.5f, g->grid.cellHeight() * 0.5f).Translated(center));
}

void PhysicsWorld::AttachCell(TileCellCollider2D* cell) {
    cell->_shapeDirty = false;
    cell->_attachedX = cell->cellX;
    cell->_attachedY = cell->cellY;
    cell->_stamp = cell->transform().changeStamp();
    Transform* parent = cell->transform().parent();
    TilemapCollider2D* g = parent ? parent->gameObject()->GetComponent<TilemapCollider2D>() : nullptr;
    const int x = cell->cellX, y = cell->cellY;
    const std::string where = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    if (!g) {
        Log::Warning(cell->gameObject()->Path() + ": TileCellCollider2D: its parent has no tile grid; the cell " +
                     where + " collides with nothing");
        return;
    }
    if (!g->grid.InBounds(x, y)) {
        Log::Warning(cell->gameObject()->Path() + ": TileCellCollider2D: the cell " + where +
                     " lies outside its grid; it collides with nothing");
        return;
    }
    if (Collider2D* owner = g->OwnerOf(x, y); (owner && owner != cell) || g->grid.Kind(x, y) == CellKind::Full ||
                                                 g->grid.Kind(x, y) == CellKind::Shape) {
        Log::Warning(cell->gameObject()->Path() + ": TileCellCollider2D: the cell " + where +
                     " of its grid is taken already; this one collides with nothing");
        return;
    }
    g->grid.SetDestroyable(x, y);
    g->_owners[g->grid.CellIndex(x, y)] = cell;
    cell->_grid = g;
    PlaceCell(cell);
}

void PhysicsWorld::DetachCell(TileCellCollider2D* cell) {
    TilemapCollider2D* g = cell->_grid;
    cell->_grid = nullptr;
    cell->_worldPolys.clear();
    // The grid's component may be gone first when a level is torn down.
    if (!g || !Object::Resolve(g->GetInstanceID())) return;
    auto it = g->_owners.find(g->grid.CellIndex(cell->_attachedX, cell->_attachedY));
    if (it == g->_owners.end() || it->second != cell) return;
    g->_owners.erase(it);
    g->grid.SetEmpty(cell->_attachedX, cell->_attachedY);  // broken out: the cell reads empty
}

void PhysicsWorld::CountLayer(Collider2D* c, int delta) {
    int l = c->_bodyLayer;
    if (l < 0 || l >= 32) return;
    const bool was = _box2dPerLayer[l] > 0;
    _box2dPerLayer[l] += delta;
    if (_box2dPerLayer[l] > 0) _box2dLayers |= 1u << l;
    else _box2dLayers &= ~(1u << l);
    if (!was && _box2dPerLayer[l] > 0) {  // the first again: its box starts empty
        _box2dLo[l] = {INFINITY, INFINITY};
        _box2dHi[l] = {-INFINITY, -INFINITY};
    }
}

void PhysicsWorld::GrowLayerBox(Collider2D* c) {
    const int l = c->_bodyLayer;
    if (!c->_body || l < 0 || l >= 32) return;
    Vec2& lo = _box2dLo[l];
    Vec2& hi = _box2dHi[l];
    auto add = [&](Vec2 p) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
    };
    for (const ConvexPolygon& p : c->_worldPolys)
        for (int i = 0; i < p.count; ++i) add(p.vertices[i]);
    for (const auto& seg : c->_worldSegs) {
        add(seg.first);
        add(seg.second);
    }
}

bool PhysicsWorld::MayMeetBox2D(uint32_t mask, Vec2 lo, Vec2 hi) const {
    // Grown by Box2D's polygon skin and a little more, so that nothing the
    // tree would report is skipped.
    constexpr float kSlack = 0.05f;
    for (uint32_t bits = mask & _box2dLayers; bits; bits &= bits - 1) {
        const int l = __builtin_ctz(bits);
        if (lo.x <= _box2dHi[l].x + kSlack && hi.x >= _box2dLo[l].x - kSlack && lo.y <= _box2dHi[l].y + kSlack &&
            hi.y >= _box2dLo[l].y - kSlack)
            return true;
    }
    return false;
}

void PhysicsWorld::DestroyBody(Collider2D* c) {
    if (c->_body) {
        _b2->DestroyBody(c->_body);
        CountLayer(c, -1);
    }
    c->_body = nullptr;
}

namespace {
bool Finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }
std::string Describe(Vec2 v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "(%g, %g)", v.x, v.y);
    return buf;
}
/// A query or a move the physics layer will not hand to Box2D (a position
/// gone non-finite or far out of any level): warned about and answered as
/// no hit. The first twenty of a world are logged, then one in a thousand,
/// so a broken object that queries every frame does not fill the log.
void WarnRefusedQuery(int& count, const std::string& what) {
    ++count;
    if (count <= 20 || count % 1000 == 0)
        Log::Warning("PhysicsWorld: refused " + what + " (" + std::to_string(count) + " so far)");
}
}  // namespace

void PhysicsWorld::CreateBody(Collider2D* c) {
    DestroyBody(c);
    if (!c->UsesBox2D()) return;
    b2BodyDef bd;
    bd.type = c->_isBody ? b2_kinematicBody : b2_staticBody;
    bd.position.Set(c->_position.x, c->_position.y);
    bd.angle = c->_angle;
    bd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    c->_body = _b2->CreateBody(&bd);
    _proxiesMoved = true;
    c->_bodyLayer = c->layer();
    CountLayer(c, +1);
    b2FixtureDef fd;
    fd.isSensor = c->isTrigger;
    fd.userData.pointer = reinterpret_cast<uintptr_t>(c);
    for (const ConvexPolygon& p : c->_localPolys) {
        b2PolygonShape shape;
        if (p.count == 4 && p.normals[0] == Vec2{0.f, -1.f} && p.normals[1] == Vec2{1.f, 0.f} &&
            p.normals[2] == Vec2{0.f, 1.f}) {
            Vec2 center = (p.vertices[0] + p.vertices[2]) * 0.5f;
            shape.SetAsBox((p.vertices[2].x - p.vertices[0].x) * 0.5f, (p.vertices[2].y - p.vertices[0].y) * 0.5f,
                           b2Vec2(center.x, center.y), 0.f);
        } else {
            // Box2D welds vertices closer than its linear slop and would
            // replace a degenerate hull by a unit box: refuse such pieces.
            bool ok = true;
            for (int i = 0; i < p.count; ++i)
                if ((p.vertices[(i + 1) % p.count] - p.vertices[i]).Length() < 2.f * b2_linearSlop) ok = false;
            if (!ok) {
                Log::Warning(c->gameObject()->Path() + ": " + c->TypeName() +
                             ": a polygon piece is too small for Box2D and is left out of ray casts");
                continue;
            }
            b2Vec2 v[b2_maxPolygonVertices];
            for (int i = 0; i < p.count; ++i) v[i].Set(p.vertices[i].x, p.vertices[i].y);
            shape.Set(v, p.count);
        }
        fd.shape = &shape;
        c->_body->CreateFixture(&fd);
    }
    for (const auto& s : c->_localSegs) {
        b2EdgeShape shape;
        shape.SetTwoSided(b2Vec2(s.first.x, s.first.y), b2Vec2(s.second.x, s.second.y));
        fd.shape = &shape;
        c->_body->CreateFixture(&fd);
    }
}

void PhysicsWorld::Sync(Collider2D* c) {
    Transform& t = c->transform();
    Vec3 pos = t.position();
    Vec3 sc = t.lossyScale();
    Vec2 scale{sc.x, sc.y};
    float angle = t.rotation() * math::kDeg2Rad;
    c->_stamp = t.changeStamp();
    if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(angle) || !Finite(scale)) {
        // Box2D asserts on such a body: the collider keeps its last place.
        WarnRefusedQuery(_refusedQueries, "to move " + c->gameObject()->Path() + " to " + Describe({pos.x, pos.y}) +
                    ", which is not finite");
        return;
    }
    if (c->kind() == ColliderKind::TileCell) {
        auto* cell = static_cast<TileCellCollider2D*>(c);
        c->_shapeDirty = false;
        if (cell->cellX != cell->_attachedX || cell->cellY != cell->_attachedY) {
            DetachCell(cell);  // given another cell since it was attached
            AttachCell(cell);
        } else {
            PlaceCell(cell);
        }
        return;
    }
    if (c->kind() == ColliderKind::Tilemap) {
        auto* g = static_cast<TilemapCollider2D*>(c);
        g->_origin = Vec2{pos.x, pos.y} + g->offset;
        g->_position = g->_origin;
        g->_shapeDirty = false;
        for (const auto& [index, owner] : g->_owners) PlaceCell(static_cast<TileCellCollider2D*>(owner));
        return;
    }
    bool rebuild = c->_shapeDirty || !c->_body || scale != c->_scale || c->layer() != c->_bodyLayer;
    c->_position = {pos.x, pos.y};
    c->_angle = angle;
    if (rebuild) {
        c->_scale = scale;
        c->_localPolys.clear();
        c->_localSegs.clear();
        c->BuildLocalShapes(scale, c->_localPolys, c->_localSegs);
        c->_shapeDirty = false;
        CreateBody(c);
    } else if (c->_body) {
        c->_body->SetTransform(b2Vec2(pos.x, pos.y), angle);
        _proxiesMoved = true;
    }
    c->_worldPolys.clear();
    for (const ConvexPolygon& p : c->_localPolys) c->_worldPolys.push_back(ToWorld(p, c->_position, angle));
    c->_worldSegs.clear();
    float cs = std::cos(angle), sn = std::sin(angle);
    for (const auto& s : c->_localSegs)
        c->_worldSegs.push_back({Rot(s.first, cs, sn) + c->_position, Rot(s.second, cs, sn) + c->_position});
    GrowLayerBox(c);
}

bool PhysicsWorld::SyncIfChanged(Collider2D* c) {
    bool shapeChanged = c->TakeShapeChange();
    bool triggerChanged = c->TakeTriggerChange();
    if (shapeChanged || triggerChanged) c->_shapeDirty = true;
    if (c->UsesBox2D() && c->layer() != c->_bodyLayer) c->_shapeDirty = true;
    if (c->_stamp == c->transform().changeStamp() && !c->_shapeDirty) return false;
    Sync(c);
    return true;
}

void PhysicsWorld::SyncTransforms() {
    _syncedLastStep = 0;
    // Bodies are compared every step; of the rest, those that said they
    // moved or were marked. Only what changed touches Box2D.
    for (Collider2D* c : _bodies) _syncedLastStep += SyncIfChanged(c);
    _syncing.swap(_toSync);
    for (size_t i = 0; i < _syncing.size(); ++i) {
        Collider2D* c = _syncing[i];
        c->_queued = false;
        _syncedLastStep += SyncIfChanged(c);
    }
    _syncing.clear();
}

// ---- The step ----------------------------------------------------------------------

void PhysicsWorld::Step() {
    SyncTransforms();
    if (_proxiesMoved) {
        // The part of b2World::Step we need: the broad phase's pair update,
        // which empties its move buffer (no contacts come of it between
        // static and kinematic bodies).
        const_cast<b2ContactManager&>(_b2->GetContactManager()).FindNewContacts();
        _proxiesMoved = false;
    }

    // Contacts are kept ordered by the ids of their two colliders.
    auto less = [](const Contact& x, const Contact& y) {
        return Key(x.ida) != Key(y.ida) ? Key(x.ida) < Key(y.ida) : Key(x.idb) < Key(y.idb);
    };
    _scratch.clear();
    ComputeContacts(_scratch);
    std::sort(_scratch.begin(), _scratch.end(), less);
    _scratch.erase(std::unique(_scratch.begin(), _scratch.end(),
                               [](const Contact& x, const Contact& y) { return x.ida == y.ida && x.idb == y.idb; }),
                   _scratch.end());

    // Merge the sorted old and new sets into events.
    _pending.clear();
    size_t i = 0, j = 0;
    while (i < _contacts.size() || j < _scratch.size()) {
        if (j == _scratch.size() || (i < _contacts.size() && less(_contacts[i], _scratch[j]))) {
            _pending.push_back({Event::Exit, _contacts[i++]});
        } else if (i == _contacts.size() || less(_scratch[j], _contacts[i])) {
            _pending.push_back({Event::Enter, _scratch[j++]});
        } else {
            _pending.push_back({Event::Stay, _scratch[j++]});
            ++i;
        }
    }
    _contacts.swap(_scratch);
    // Handlers may change the world; what they do counts from the next step.
    std::vector<Pending> events;
    events.swap(_pending);
    for (const Pending& p : events) {
        if (p.ev != Event::Exit && (!p.c.a->_world || !p.c.b->_world)) continue;  // left (and exited) meanwhile
        Dispatch(p);
    }
    events.clear();
    if (_pending.empty()) _pending.swap(events);  // keep the capacity
}

bool PhysicsWorld::CollidersOverlap(const Collider2D& a, const Collider2D& b) {
    const bool ga = a.kind() == ColliderKind::Tilemap, gb = b.kind() == ColliderKind::Tilemap;
    if (ga && gb) return false;  // two grids never touch in a way we report
    if (ga || gb) {
        const Collider2D& other = ga ? b : a;
        const Collider2D& grid = ga ? a : b;
        for (const ConvexPolygon& p : other._worldPolys)
            if (grid.Overlaps(p)) return true;
        return false;
    }
    for (const ConvexPolygon& p : b._worldPolys)
        if (a.Overlaps(p)) return true;
    for (const auto& s : b._worldSegs)
        for (const ConvexPolygon& p : a._worldPolys)
            if (SegmentOverlapsPolygon(s.first, s.second, p)) return true;
    return false;
}

void PhysicsWorld::AddGridContacts(Collider2D* a, TilemapCollider2D* g, std::vector<Contact>& out) {
    auto add = [&](Collider2D* x, Collider2D* y) {
        ObjectId ix = x->GetInstanceID(), iy = y->GetInstanceID();
        if (Key(iy) < Key(ix)) {
            std::swap(x, y);
            std::swap(ix, iy);
        }
        out.push_back({x, y, ix, iy});
    };
    // The grid's own cells make a pair when either side is a trigger; a
    // destroyable cell is its owner's, which is no trigger, so only a
    // trigger body pairs with it.
    const bool gridPair = (a->isTrigger || g->isTrigger) && !(g->_isBody && Key(g->GetInstanceID()) < Key(a->GetInstanceID()));
    const bool cellPairs = a->isTrigger && !g->_owners.empty();
    if (!gridPair && !cellPairs) return;
    bool gridHit = false;
    const unsigned mark = ++_queryMark;
    for (const ConvexPolygon& p : a->_worldPolys) {
        g->grid.VisitOverlaps(p.Translated(-g->_origin), [&](int x, int y, CellKind k) {
            if (k != CellKind::Destroyable) {
                gridHit = true;
                return cellPairs;  // only the cells are left to find
            }
            if (!cellPairs) return true;
            Collider2D* owner = g->OwnerOf(x, y);
            if (owner && owner->_queryMark != mark) {
                owner->_queryMark = mark;
                add(a, owner);
            }
            return true;
        });
        if (gridHit && !cellPairs) break;
    }
    if (gridPair && gridHit) add(a, g);
}

void PhysicsWorld::ComputeContacts(std::vector<Contact>& out) {
    auto add = [&](Collider2D* x, Collider2D* y) {
        ObjectId ix = x->GetInstanceID(), iy = y->GetInstanceID();
        if (Key(iy) < Key(ix)) {
            std::swap(x, y);
            std::swap(ix, iy);
        }
        out.push_back({x, y, ix, iy});
    };
    struct Query : b2QueryCallback {
        Collider2D* a;
        unsigned mark;
        std::vector<Collider2D*>* found;
        bool ReportFixture(b2Fixture* f) override {
            Collider2D* b = FromFixture(f);
            if (b == a || !b || b->_queryMark == mark) return true;
            b->_queryMark = mark;
            found->push_back(b);
            return true;
        }
    };
    // Only bodies make pairs: the pair test starts from each of them.
    for (Collider2D* a : _bodies) {
        Bounds bb = a->bounds();
        Vec3 lo = bb.min(), hi = bb.max();
        if (a->UsesBox2D()) {
            _candidates.clear();
            Query q;
            q.a = a;
            q.mark = ++_queryMark;
            q.found = &_candidates;
            b2AABB box;
            box.lowerBound.Set(lo.x, lo.y);
            box.upperBound.Set(hi.x, hi.y);
            _b2->QueryAABB(&q, box);
            for (Collider2D* b : _candidates) {
                if (!a->isTrigger && !b->isTrigger) continue;
                // A pair of two bodies is found from both sides: take it once.
                if (b->_isBody && Key(b->GetInstanceID()) < Key(a->GetInstanceID())) continue;
                if (CollidersOverlap(*a, *b)) add(a, b);
            }
        }
        for (TilemapCollider2D* g : _grids)
            if (g != a) AddGridContacts(a, g, out);
    }
}

void PhysicsWorld::Dispatch(const Pending& p) {
    Collider2D* a = static_cast<Collider2D*>(Object::Resolve(p.c.ida));
    Collider2D* b = static_cast<Collider2D*>(Object::Resolve(p.c.idb));
    if (a && b) {
        Send(a, b, p.ev);
        // The first handler may have torn the other side down.
        if (Object::Resolve(p.c.idb) && Object::Resolve(p.c.ida)) Send(b, a, p.ev);
    }
}

void PhysicsWorld::Send(Collider2D* self, Collider2D* other, Event ev) {
    GameObject* go = self->gameObject();
    ObjectId selfId = self->GetInstanceID(), otherId = other->GetInstanceID();
    // By index: a handler may add components to the object.
    for (size_t i = 0; i < go->components().size(); ++i) {
        Component* c = go->components()[i].get();
        if (!c->enabled() || c->IsBeingDestroyed()) continue;
        switch (ev) {
            case Event::Enter: c->OnTriggerEnter2D(*other); break;
            case Event::Stay: c->OnTriggerStay2D(*other); break;
            case Event::Exit: c->OnTriggerExit2D(*other); break;
        }
        if (!Object::Resolve(selfId) || !Object::Resolve(otherId)) return;
    }
}

// ---- Queries ----------------------------------------------------------------------------

bool PhysicsWorld::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask, RaycastHit2D& hit,
                           bool hitTriggers) const {
    if (_rayLog) _rayLog->push_back({origin, direction, distance, mask});
    hit = RaycastHit2D{};
    if (!Finite(origin) || !Finite(direction) || std::isnan(distance)) {
        WarnRefusedQuery(_refusedQueries, "a ray from " + Describe(origin) + " towards " + Describe(direction) + " that is not finite");
        return false;
    }
    // Unit directions (the usual ones) skip the square root and the scaling,
    // which would give them back unchanged.
    const float len2 = direction.x * direction.x + direction.y * direction.y;
    const float len = len2 == 1.f ? 1.f : std::sqrt(len2);
    if (!(len > 0.f) || !(distance > 0.f)) return false;
    if (distance > 1e6f) distance = 1e6f;
    const Vec2 dir = len == 1.f ? direction : direction * (1.f / len);
    Vec2 p2 = origin + dir * distance;
    // So far from the origin that the ray's two ends are one float: nothing
    // to cast (and Box2D asserts on an empty ray).
    const Vec2 ray = p2 - origin;
    if (!Finite(p2) || !(ray.x * ray.x + ray.y * ray.y > 0.f)) {
        WarnRefusedQuery(_refusedQueries, "a ray from " + Describe(origin) + " whose length vanishes at that distance from the origin");
        return false;
    }

    struct Closest : b2RayCastCallback {
        uint32_t mask;
        bool triggers;
        Collider2D* best = nullptr;
        b2Vec2 point, normal;
        float fraction = 1.f;
        float ReportFixture(b2Fixture* f, const b2Vec2& p, const b2Vec2& n, float fr) override {
            Collider2D* c = FromFixture(f);
            if (!c || !c->IsRegistered() || !MaskHas(mask, c->layer())) return -1.f;
            if (f->IsSensor() && !triggers) return -1.f;
            best = c;
            point = p;
            normal = n;
            fraction = fr;
            return fr;
        }
    } cb;
    cb.mask = mask;
    cb.triggers = hitTriggers;
    // Skip the tree when no Box2D collider is on the mask's layers (as of
    // the last sync, like everything a query sees).
    if ((mask & _box2dLayers) != 0 &&
        MayMeetBox2D(mask, {origin.x < p2.x ? origin.x : p2.x, origin.y < p2.y ? origin.y : p2.y},
                     {origin.x < p2.x ? p2.x : origin.x, origin.y < p2.y ? p2.y : origin.y}))
        _b2->RayCast(&cb, b2Vec2(origin.x, origin.y), b2Vec2(p2.x, p2.y));

    float best = cb.best ? cb.fraction : 1.f;
    Collider2D* bestCol = cb.best;
    Vec2 bestNormal{cb.normal.x, cb.normal.y};
    Vec2 bestPoint{cb.point.x, cb.point.y};
    int cx = -1, cy = -1;
    for (TilemapCollider2D* g : _grids) {
        if (!MaskHas(mask, g->layer()) || (g->isTrigger && !hitTriggers)) continue;
        GridRayHit gh;
        if (g->grid.Raycast(origin - g->_origin, p2 - g->_origin, best, gh) && (!bestCol || gh.fraction < best)) {
            best = gh.fraction;
            bestCol = g;
            // A destroyable cell answers as the collider that keeps it.
            if (g->grid.Kind(gh.cellX, gh.cellY) == CellKind::Destroyable)
                if (Collider2D* owner = g->OwnerOf(gh.cellX, gh.cellY)) bestCol = owner;
            bestNormal = gh.normal;
            bestPoint = origin * (1.f - gh.fraction) + p2 * gh.fraction;
            cx = gh.cellX;
            cy = gh.cellY;
        }
    }
    if (!bestCol) return false;
    hit.point = bestPoint;
    hit.normal = bestNormal;
    hit.fraction = best;
    hit.distance = best * distance;
    hit.collider = bestCol;
    hit.cellX = cx;
    hit.cellY = cy;
    return true;
}

int PhysicsWorld::OverlapPolygon(const ConvexPolygon& poly, uint32_t mask, Collider2D** results, int maxResults,
                                 bool hitTriggers) const {
    if (maxResults <= 0 || poly.count == 0) return 0;
    int n = 0;
    Vec2 lo, hi;
    poly.Bounds(lo, hi);
    if (!Finite(lo) || !Finite(hi)) {
        WarnRefusedQuery(_refusedQueries, "an overlap query over " + Describe(lo) + " to " + Describe(hi) + " that is not finite");
        return 0;
    }
    struct Query : b2QueryCallback {
        const ConvexPolygon* poly;
        uint32_t mask;
        bool triggers;
        unsigned mark;
        Collider2D** results;
        int max;
        int* n;
        bool ReportFixture(b2Fixture* f) override {
            Collider2D* c = FromFixture(f);
            if (!c || c->_queryMark == mark || !c->IsRegistered()) return true;
            c->_queryMark = mark;
            if (!MaskHas(mask, c->layer()) || (c->isTrigger && !triggers)) return true;
            if (!c->Overlaps(*poly)) return true;
            results[(*n)++] = c;
            return *n < max;
        }
    } q;
    q.poly = &poly;
    q.mask = mask;
    q.triggers = hitTriggers;
    q.mark = ++_queryMark;
    q.results = results;
    q.max = maxResults;
    q.n = &n;
    b2AABB box;
    box.lowerBound.Set(lo.x, lo.y);
    box.upperBound.Set(hi.x, hi.y);
    if (MayMeetBox2D(mask, lo, hi)) _b2->QueryAABB(&q, box);
    for (TilemapCollider2D* g : _grids) {
        if (n >= maxResults) break;
        if (!MaskHas(mask, g->layer()) || (g->isTrigger && !hitTriggers)) continue;
        if (g->_owners.empty()) {
            if (g->Overlaps(poly)) results[n++] = g;
            continue;
        }
        // Destroyable cells answer as their owners, then the grid for its own.
        bool own = false;
        g->grid.VisitOverlaps(poly.Translated(-g->_origin), [&](int x, int y, CellKind k) {
            if (k != CellKind::Destroyable) {
                own = true;
                return true;
            }
            Collider2D* owner = g->OwnerOf(x, y);
            if (owner && owner->_queryMark != q.mark && MaskHas(mask, owner->layer())) {
                owner->_queryMark = q.mark;
                results[n++] = owner;
            }
            return n < maxResults;
        });
        if (own && n < maxResults) results[n++] = g;
    }
    return n;
}

int PhysicsWorld::OverlapBox(Vec2 center, Vec2 size, float angle, uint32_t mask, Collider2D** results,
                             int maxResults, bool hitTriggers) const {
    ConvexPolygon p = ConvexPolygon::Box(std::fabs(size.x) * 0.5f, std::fabs(size.y) * 0.5f);
    p = ToWorld(p, center, angle * math::kDeg2Rad);
    return OverlapPolygon(p, mask, results, maxResults, hitTriggers);
}

int PhysicsWorld::OverlapArea(Vec2 a, Vec2 b, uint32_t mask, Collider2D** results, int maxResults,
                              bool hitTriggers) const {
    Vec2 lo{std::fmin(a.x, b.x), std::fmin(a.y, b.y)}, hi{std::fmax(a.x, b.x), std::fmax(a.y, b.y)};
    return OverlapBox((lo + hi) * 0.5f, hi - lo, 0.f, mask, results, maxResults, hitTriggers);
}

// ---- Physics2D ------------------------------------------------------------------------

RaycastHit2D Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask) {
    RaycastHit2D h;
    if (PhysicsWorld* w = PhysicsWorld::Current()) w->Raycast(origin, direction, distance, mask, h);
    return h;
}
bool Physics2D::Raycast(Vec2 origin, Vec2 direction, float distance, uint32_t mask, RaycastHit2D& hit) {
    PhysicsWorld* w = PhysicsWorld::Current();
    if (!w) {
        hit = RaycastHit2D{};
        return false;
    }
    return w->Raycast(origin, direction, distance, mask, hit);
}
int Physics2D::OverlapBox(Vec2 center, Vec2 size, float angle, uint32_t mask, Collider2D** results, int maxResults) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->OverlapBox(center, size, angle, mask, results, maxResults) : 0;
}
Collider2D* Physics2D::OverlapBox(Vec2 center, Vec2 size, float angle, uint32_t mask) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->OverlapBox(center, size, angle, mask) : nullptr;
}
int Physics2D::OverlapArea(Vec2 a, Vec2 b, uint32_t mask, Collider2D** results, int maxResults) {
    PhysicsWorld* w = PhysicsWorld::Current();
    return w ? w->OverlapArea(a, b, mask, results, maxResults) : 0;
}

}  // namespace engine
