/*
 * Tracks enabled renderers in reusable slots, bins their bounds into a hashed uniform grid and
 * decides each frame what the main camera sees. Registration, bounds changes and moves queue slots
 * in _dirty. UpdateVisibility re-bins what moved, re-tests the cells affected by a changed view,
 * tests the queued slots, and only then tells the objects. The grid, the visible list and the
 * per-object chains refer to slots by index, because _slots may reallocate as it grows.
 * BuildDrawList reuses the visible list when its camera still has the view last tested, and
 * otherwise queries the grid.
 */
#include "engine/render/RenderWorld.hpp"

#include <algorithm>
#include <cmath>

#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"
#include "engine/render/Animator.hpp"
#include "engine/render/Camera.hpp"
#include "engine/render/CullingGroup.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/time/Time.hpp"

namespace engine {

namespace {
RenderWorld* gCurrent = nullptr;

template <class T>
void EraseValue(std::vector<T*>& v, T* p) {
    // Nulling the entry keeps the other indices in place, so a loop running over the list neither
    // skips nor repeats a neighbour; those loops test for null.
    auto it = std::find(v.begin(), v.end(), p);
    if (it != v.end()) *it = nullptr;  // compacted after the pass that may be running
}
template <class T>
void Compact(std::vector<T*>& v) {
    // Shifts entries down, so it runs only once the loop over the list has ended.
    v.erase(std::remove(v.begin(), v.end(), nullptr), v.end());
}
}  // namespace

RenderWorld::RenderWorld(Runtime& runtime, RenderWorldConfig cfg) : _cfg(cfg) { Init(&runtime); }
RenderWorld::RenderWorld(RenderWorldConfig cfg) : _cfg(cfg) {
    _cfg.installHooks = false;
    Init(nullptr);
}

void RenderWorld::Init(Runtime* rt) {
    // The negated comparison also catches NaN, so zero, negative and NaN sizes all become 2 before
    // the division below.
    if (!(_cfg.cellSize > 0.f)) _cfg.cellSize = 2.f;
    _invCellSize = 1.f / _cfg.cellSize;
    if (World* w = World::Current()) {
        _movedWorld = w;
        w->SetMovedLogEnabled(true);
        _moved.reserve(256);
    }
    // Remembered so that the destructor can hand the current role back when worlds are nested.
    _previous = gCurrent;
    gCurrent = this;
    _runtime = rt;
    _pending.reserve(64);
    _dispatching.reserve(64);
    if (rt && _cfg.installHooks) {
        _hookUpdate = rt->ConnectHook(Phase::Update, 1000, [this] { UpdateAnimation(Time::deltaTime(), Time::unscaledDeltaTime()); });
        _hookVisibility = rt->ConnectHook(Phase::Visibility, 0, [this] { UpdateVisibility(); });
    }
    // Objects that were already enabled before this world existed.
    if (World* w = rt ? &rt->world() : World::Current()) {
        // Such objects had no render world to register with in their OnEnable, so they are
        // collected here.
        std::vector<Component*> comps;
        w->FindObjectsOfType<Component>(comps);
        for (Component* c : comps) {
            if (!c->isActiveAndEnabled()) continue;
            if (auto* r = dynamic_cast<Renderer*>(c)) {
                // A renderer already held by a world stays there. A particle system is a renderer
                // too and needs both entries: one to be drawn, one to be simulated.
                if (!r->_world) Register(r);
                if (auto* p = dynamic_cast<ParticleSystem*>(c)) AddParticleSystem(p);
            } else if (auto* a = dynamic_cast<Animator*>(c)) {
                AddAnimator(a);
            }
        }
    }
}

RenderWorld::~RenderWorld() {
    // The pointer is compared with the current World before it is used, so a World that has
    // stopped being current is not touched.
    if (_movedWorld && World::Current() == _movedWorld) _movedWorld->SetMovedLogEnabled(false);
    // Both hooks capture this, so they are cut before the members go.
    _hookUpdate.Disconnect();
    _hookVisibility.Disconnect();
    for (Slot& s : _slots)
        if (s.renderer) {
            // A renderer can outlive this world; with _world cleared, its later OnDisable or
            // OnDestroy does not call back into it.
            s.renderer->_world = nullptr;
            s.renderer->_slot = -1;
            s.renderer->_visible = false;
        }
    if (gCurrent == this) gCurrent = _previous;
}

RenderWorld* RenderWorld::Current() { return gCurrent; }
void RenderWorld::MakeCurrent() { gCurrent = this; }

// ---- Registration ------------------------------------------------------------

void RenderWorld::Register(Renderer* r) {
    if (r->_world == this) return;
    int slot;
    if (!_free.empty()) {
        slot = _free.back();
        _free.pop_back();
    } else {
        slot = static_cast<int>(_slots.size());
        _slots.emplace_back();
    }
    // Taken only after emplace_back, which may move the whole array.
    Slot& s = _slots[static_cast<size_t>(slot)];
    s = Slot{};
    s.renderer = r;
    s.transform = &r->transform();
    // Starting from the present stamp keeps the next pass from counting the renderer as moved; the
    // _dirty entry below gives it its first test.
    s.stamp = s.transform->changeStamp();
    // Grows with every registration, so a renderer enabled again is drawn after others of equal
    // layer and order.
    s.seq = ++_seq;
    r->_world = this;
    r->_slot = slot;
    r->_visible = false;
    // Carried over from the renderer, so one that was told its state before is not given the
    // initial out-of-view notice again.
    s.reported = r->_stateReported;
    s.object = r->gameObject()->GetInstanceID();
    LinkToObject(slot);
    ReadBounds(s);
    Bin(slot);
    _dirty.push_back(slot);
    ++_liveCount;
}

// Runs while the slot is still filled: SetVisible needs its renderer to queue the invisible
// notice, Unbin its cell range and UnlinkFromObject its object id. The slot number may remain in
// _dirty; Test skips it while the slot is free, and if it has been reused merely tests the new
// renderer once more.
void RenderWorld::Unregister(Renderer* r) {
    if (r->_world != this || r->_slot < 0) return;
    int slot = r->_slot;
    Slot& s = _slots[static_cast<size_t>(slot)];
    if (s.visible) {
        SetVisible(slot, false);
    }
    Unbin(slot);
    UnlinkFromObject(slot);
    s.renderer = nullptr;
    s.transform = nullptr;
    _free.push_back(slot);
    r->_world = nullptr;
    r->_slot = -1;
    r->_visible = false;
    --_liveCount;
}

void RenderWorld::LinkToObject(int slot) {
    Slot& s = _slots[static_cast<size_t>(slot)];
    const size_t index = s.object.index;
    // At least doubles, so rising indices seldom resize: with 100 entries, index 150 gives
    // max(151, 200) = 200. New entries are -1, meaning no renderer.
    if (index >= _objectSlots.size()) _objectSlots.resize(std::max(index + 1, _objectSlots.size() * 2), -1);
    s.nextOnObject = _objectSlots[index];
    _objectSlots[index] = slot;
}

void RenderWorld::UnlinkFromObject(int slot) {
    Slot& s = _slots[static_cast<size_t>(slot)];
    const size_t index = s.object.index;
    if (index >= _objectSlots.size()) return;
    // Walks the links themselves rather than the slots, so removing the head of the chain and
    // removing a later slot are the same assignment.
    for (int* at = &_objectSlots[index]; *at >= 0; at = &_slots[static_cast<size_t>(*at)].nextOnObject)
        if (*at == slot) {
            *at = s.nextOnObject;
            break;
        }
    s.nextOnObject = -1;
    s.object = {};
}

// Re-bins at once but leaves the view test to the next pass. Several calls in one frame queue the
// slot several times, which is harmless: a repeated test finds nothing changed.
void RenderWorld::MarkChanged(Renderer* r) {
    if (r->_world != this || r->_slot < 0) return;
    Rebin(r->_slot);
    _dirty.push_back(r->_slot);
}

void RenderWorld::AddAnimator(Animator* a) {
    if (std::find(_animators.begin(), _animators.end(), a) == _animators.end()) _animators.push_back(a);
}
void RenderWorld::RemoveAnimator(Animator* a) { EraseValue(_animators, a); }
void RenderWorld::AddParticleSystem(ParticleSystem* p) {
    if (std::find(_particles.begin(), _particles.end(), p) == _particles.end()) _particles.push_back(p);
}
void RenderWorld::RemoveParticleSystem(ParticleSystem* p) { EraseValue(_particles, p); }
void RenderWorld::AddCullingGroup(CullingGroup* g) {
    if (std::find(_groups.begin(), _groups.end(), g) == _groups.end()) _groups.push_back(g);
}
void RenderWorld::RemoveCullingGroup(CullingGroup* g) { EraseValue(_groups, g); }

// ---- Grid ----------------------------------------------------------------------

int RenderWorld::PrepareCells(const Rect& area, int maxCells) {
    // Comparisons are negated so that a NaN width or height is refused along with negative ones.
    if (!std::isfinite(area.x) || !std::isfinite(area.y) || !(area.width >= 0.f) || !(area.height >= 0.f)) return 0;
    const CellRange r = RangeOf(area.xMin(), area.yMin(), area.xMax(), area.yMax());
    if (r.Area() > maxCells) return 0;
    _cells.reserve(_cells.size() + static_cast<size_t>(r.Area()));
    int made = 0;
    ForCellsIn(r, [&](int x, int y) {
        std::vector<int>& cell = _cells[CellKey(x, y)];
        // Room for a few movers beside what already stands there.
        const size_t want = cell.size() + 8;
        if (cell.capacity() < want) {
            // Counts only cells that had no storage yet; a cell that emptied earlier keeps its
            // capacity and is merely topped up.
            made += cell.capacity() == 0;
            cell.reserve(want);
        }
    });
    return made;
}

// Both ends of the range are inclusive. Flooring, unlike truncation, keeps cells equally wide
// across zero: with 2-unit cells, -0.5 falls in cell -1 and 3.9 in cell 1.
RenderWorld::CellRange RenderWorld::RangeOf(float minX, float minY, float maxX, float maxY) const {
    const float inv = _invCellSize;
    auto cell = [&](float v) {
        double c = std::floor(double(v) * inv);
        // The clamp keeps the cast in range and lets CellRange::Area compute a width in int: at
        // most 2,000,000,001 cells.
        return static_cast<int>(std::clamp(c, -1.0e9, 1.0e9));
    };
    return {cell(minX), cell(minY), cell(maxX), cell(maxY)};
}

void RenderWorld::ReadBounds(Slot& s) {
    // Recorded together with the bounds, so RebinIfMoved can tell whether they already include the
    // latest move.
    s.boundsStamp = s.transform->changeStamp();
    Bounds b = s.renderer->bounds();
    Vec3 mn = b.min(), mx = b.max();
    s.minX = mn.x;
    s.minY = mn.y;
    s.maxX = mx.x;
    s.maxY = mx.y;
    // Empty means both extents are zero or a corner is not finite; a box flat in one axis only
    // still counts. Empty slots stay out of the grid, so no infinite or NaN bound reaches RangeOf
    // from here.
    s.empty = !(b.extents.x > 0.f || b.extents.y > 0.f) || !std::isfinite(mn.x) || !std::isfinite(mn.y) ||
              !std::isfinite(mx.x) || !std::isfinite(mx.y);
}

template <class F>
void RenderWorld::ForCellsIn(const CellRange& r, F&& f) {
    for (int y = r.y0; y <= r.y1; ++y)
        for (int x = r.x0; x <= r.x1; ++x) f(x, y);
}

// Expects the slot to be in no cell and not in _large, since it appends without looking for
// duplicates. Empty and large slots keep the range 0..-1, over which ForCellsIn visits nothing.
void RenderWorld::Bin(int slot) {
    Slot& s = _slots[static_cast<size_t>(slot)];
    s.large = false;
    s.cx0 = 0, s.cy0 = 0, s.cx1 = -1, s.cy1 = -1;
    if (s.empty) return;
    CellRange r = RangeOf(s.minX, s.minY, s.maxX, s.maxY);
    // With the defaults, a box from 0 to 31 on both axes covers 16 x 16 = 256 cells and stays in
    // the grid; one from 0 to 32 covers 17 x 17 = 289 and is kept aside.
    if (r.Area() > _cfg.largeCells) {
        s.large = true;
        _large.push_back(slot);
        return;
    }
    s.cx0 = r.x0, s.cy0 = r.y0, s.cx1 = r.x1, s.cy1 = r.y1;
    ForCellsIn(r, [&](int x, int y) {
        std::vector<int>& cell = _cells[CellKey(x, y)];
        // Cells are never dropped and start with room for a few renderers,
        // so movers going back and forth stop allocating once every cell
        // they visit exists.
        if (cell.capacity() == 0) cell.reserve(8);
        cell.push_back(slot);
    });
}

void RenderWorld::Unbin(int slot) {
    Slot& s = _slots[static_cast<size_t>(slot)];
    if (s.large) {
        auto it = std::find(_large.begin(), _large.end(), slot);
        if (it != _large.end()) {
            *it = _large.back();
            _large.pop_back();
        }
        s.large = false;
        return;
    }
    // Uses the range stored by Bin, not the current bounds, which Rebin has already overwritten by
    // now.
    CellRange r{s.cx0, s.cy0, s.cx1, s.cy1};
    ForCellsIn(r, [&](int x, int y) {
        auto c = _cells.find(CellKey(x, y));
        if (c == _cells.end()) return;
        auto& v = c->second;
        auto it = std::find(v.begin(), v.end(), slot);
        if (it != v.end()) {
            *it = v.back();
            v.pop_back();
        }
    });
    // Leaves the range empty, so unbinning the slot again does nothing.
    s.cx1 = s.cx0 - 1;
}

void RenderWorld::Rebin(int slot) {
    Slot& s = _slots[static_cast<size_t>(slot)];
    ReadBounds(s);
    // A mover bobbing inside its cells (most moves) keeps its cell lists:
    // only its bounds change, and the test that follows reads those.
    if (!s.large && !s.empty && s.cx1 >= s.cx0) {
        // With 2-unit cells, an extent moving from 2.2..3.5 to 2.6..3.9 stays in cell 1 and
        // returns here.
        const CellRange r = RangeOf(s.minX, s.minY, s.maxX, s.maxY);
        if (r.x0 == s.cx0 && r.y0 == s.cy0 && r.x1 == s.cx1 && r.y1 == s.cy1) return;
    }
    Unbin(slot);
    Bin(slot);
}

// ---- Visibility -------------------------------------------------------------------

void RenderWorld::SetVisible(int slot, bool v) {
    Slot& s = _slots[static_cast<size_t>(slot)];
    if (s.visible == v) return;
    s.visible = v;
    s.renderer->_visible = v;
    if (v) {
        s.visibleIndex = static_cast<int>(_visible.size());
        _visible.push_back(slot);
        ++_stats.becameVisible;
    } else {
        // Fills the gap with the last entry: hiding slot 4 in [4, 7, 9] gives [9, 7], and slot 9
        // takes index 0. If the slot is itself last, it overwrites itself, which is why
        // visibleIndex is reset afterwards.
        int last = _visible.back();
        _visible[static_cast<size_t>(s.visibleIndex)] = last;
        _slots[static_cast<size_t>(last)].visibleIndex = s.visibleIndex;
        _visible.pop_back();
        s.visibleIndex = -1;
        ++_stats.becameInvisible;
    }
    s.renderer->_stateReported = true;
    s.reported = true;
    // Queued rather than called, so no handler runs in the middle of the tests; the handle lets
    // Dispatch notice an object that has gone by then.
    _pending.push_back({Handle<GameObject>(s.renderer->gameObject()), v});
}

// A null view, when there is no main camera, makes the slot invisible. Bounds that only touch the
// view's edge count as visible.
void RenderWorld::Test(int slot, const Rect* view) {
    Slot& s = _slots[static_cast<size_t>(slot)];
    if (!s.renderer) return;
    ++_stats.tested;
    bool v = view && !s.empty && s.minX <= view->xMax() && s.maxX >= view->xMin() && s.minY <= view->yMax() &&
             s.maxY >= view->yMin();
    SetVisible(slot, v);
    if (!v && !s.reported) {
        // Never seen: told once that it is out of view (its initial state).
        s.renderer->_stateReported = true;
        s.reported = true;
        _pending.push_back({Handle<GameObject>(s.renderer->gameObject()), false});
    }
}

void RenderWorld::RebinIfMoved(int slot) {
    Slot& s = _slots[static_cast<size_t>(slot)];
    uint32_t st = s.transform->changeStamp();
    // Also ends a second call in the same pass, because the stamp was updated by the first.
    if (st == s.stamp) return;
    s.stamp = st;
    // Bounds read since the move (a new sprite or flip shown after it) are
    // the current ones.
    if (st != s.boundsStamp) Rebin(slot);
    _dirty.push_back(slot);
    ++_stats.moved;
}

void RenderWorld::RebinMovedObject(ObjectId id) {
    if (id.index >= _objectSlots.size()) return;
    const int first = _objectSlots[id.index];
    if (first < 0) return;
    const Slot& s = _slots[static_cast<size_t>(first)];
    // The log names objects; one gone since (or an older object of the same
    // table slot) has no renderer here.
    if (s.object != id || !Object::Resolve(id)) return;
    if (s.nextOnObject < 0) {
        RebinIfMoved(first);
        return;
    }
    // Several renderers on the object: in the order of its components.
    auto* go = static_cast<GameObject*>(Object::Resolve(id));
    // The slot chain runs newest first, so the components are walked instead; this order carries
    // through _dirty to the notices.
    for (const auto& c : go->components())
        if (auto* r = dynamic_cast<Renderer*>(c.get()); r && r->_world == this && r->_slot >= 0) RebinIfMoved(r->_slot);
}

void RenderWorld::UpdateVisibility() {
    _stats = {};
    Camera* cam = Camera::main();
    Rect view{};
    bool hasView = cam != nullptr;
    if (hasView) view = cam->ViewRect();
    const Rect* viewPtr = hasView ? &view : nullptr;

    // Renderers whose transform (or a parent's) changed since the last pass:
    // the world logs the objects that moved, so this costs what moved.
    if (_movedWorld && World::Current() == _movedWorld && _movedWorld->movedLogEnabled()) {
        // Moves are handled before the view, so that the cells visited below list renderers where
        // they now stand.
        _movedWorld->TakeMovedLog(_moved);
        for (ObjectId id : _moved) RebinMovedObject(id);
    } else {
        for (size_t i = 0; i < _slots.size(); ++i)
            if (_slots[i].renderer) RebinIfMoved(static_cast<int>(i));
    }

    bool viewChanged = hasView != _hadView || (hasView && !(view == _lastView));
    if (viewChanged) {
        // Without a camera r1 is empty, so each cell of the last view is a candidate and its
        // renderers turn invisible.
        CellRange r1 = hasView ? RangeOf(view.xMin(), view.yMin(), view.xMax(), view.yMax()) : CellRange{};
        CellRange r0 = _hadView ? _lastRange : CellRange{};
        // A fresh mark lets a renderer spanning several cells be tested once in this sweep.
        ++_mark;
        // A renderer's visibility can only have changed if it touches a cell
        // that entered or left the view, or a cell on either view's edge;
        // cells inside both views hold renderers that stay visible.
        auto visit = [&](int x, int y, const std::vector<int>& list) {
            bool in1 = r1.Contains(x, y), in0 = r0.Contains(x, y);
            // If the view slides from columns 0..4 to 1..5, columns 0 and 5 changed and 1 and 4
            // are edges; only 2 and 3, away from the top and bottom rows, are skipped.
            bool candidate = (in1 && (!in0 || r1.OnEdge(x, y))) || (in0 && (!in1 || r0.OnEdge(x, y)));
            if (!candidate) return;
            for (int sl : list) {
                Slot& s = _slots[static_cast<size_t>(sl)];
                if (s.mark == _mark) continue;
                s.mark = _mark;
                Test(sl, viewPtr);
            }
        };
        // Walks the existing cells when that is less work: two views of 40 x 30 cells need up to
        // 2400 lookups, so with 1000 cells the map is walked.
        if (r0.Area() + r1.Area() > int64_t(_cells.size()) * 2) {
            for (auto& [key, list] : _cells)
                visit(static_cast<int>(static_cast<int32_t>(key >> 32)),
                      static_cast<int>(static_cast<int32_t>(key & 0xffffffffu)), list);
        } else {
            // Only candidate cells are looked up (the inside of both views
            // is skipped before hashing), and a cell of both views once.
            auto lookup = [&](int x, int y) {
                auto it = _cells.find(CellKey(x, y));
                if (it != _cells.end()) visit(x, y, it->second);
            };
            ForCellsIn(r1, [&](int x, int y) {
                if (r1.OnEdge(x, y) || !r0.Contains(x, y) || r0.OnEdge(x, y)) lookup(x, y);
            });
            ForCellsIn(r0, [&](int x, int y) {
                if (!r1.Contains(x, y)) lookup(x, y);
            });
        }
        for (size_t i = 0; i < _large.size(); ++i) Test(_large[i], viewPtr);
        _lastView = view;
        _lastRange = r1;
        _hadView = hasView;
    }

    for (size_t i = 0; i < _dirty.size(); ++i) Test(_dirty[i], viewPtr);
    // Cleared before Dispatch, so a renderer that a handler enables or changes waits in the list
    // for the next pass.
    _dirty.clear();

    Dispatch();
    UpdateCullingGroups();
}

void RenderWorld::Dispatch() {
    if (_pending.empty()) return;
    // Notices raised by the handlers, such as by disabling a visible renderer, land in the other
    // buffer and go out in the next pass.
    std::swap(_pending, _dispatching);
    for (size_t i = 0; i < _dispatching.size(); ++i) {
        GameObject* go = _dispatching[i].object.Get();
        if (!go || go->IsBeingDestroyed()) continue;
        bool v = _dispatching[i].visible;
        // By index: a handler may add components to its object.
        const auto& comps = go->components();
        for (size_t c = 0; c < comps.size(); ++c) {
            Component* comp = comps[c].get();
            if (comp->IsBeingDestroyed()) continue;
            if (v) comp->OnBecameVisible();
            else comp->OnBecameInvisible();
        }
    }
    _dispatching.clear();
}

void RenderWorld::UpdateCullingGroups() {
    // Indexed, with the size read again each time, so a group added during an update is reached in
    // this same loop.
    for (size_t i = 0; i < _groups.size(); ++i)
        if (CullingGroup* g = _groups[i]) {
            g->Update();
        }
    Compact(_groups);
}

void RenderWorld::UpdateAnimation(float dt, float unscaledDt) {
    for (size_t i = 0; i < _animators.size(); ++i)
        if (Animator* a = _animators[i]) a->Update(a->useUnscaledTime ? unscaledDt : dt);
    for (size_t i = 0; i < _particles.size(); ++i)
        if (ParticleSystem* p = _particles[i]) p->Simulate(dt);
    Compact(_animators);
    Compact(_particles);
}

// ---- Drawing -------------------------------------------------------------------------

void RenderWorld::BuildDrawList(const Camera& camera, Rect viewportPx, DrawList& out) {
    out.Clear();
    out.background = camera.backgroundColor();
    Rect world = camera.ViewRect();
    out.view.world = world;
    out.view.viewport = viewportPx;
    // Scale follows the height: 720 pixels over 10 units give 72. A view without height falls back
    // to 1 instead of dividing by zero.
    out.view.pixelsPerUnit = world.height > 0.f ? viewportPx.height / world.height : 1.f;

    const std::vector<int>* list = &_visible;
    if (&camera != Camera::main() || !_hadView || !(world == _lastView)) {
        // Another camera (or a view that moved since the Visibility phase):
        // query the grid.
        _query.clear();
        ++_mark;
        CellRange r = RangeOf(world.xMin(), world.yMin(), world.xMax(), world.yMax());
        auto take = [&](const std::vector<int>& cell) {
            for (int sl : cell) {
                Slot& s = _slots[static_cast<size_t>(sl)];
                if (s.mark == _mark) continue;
                s.mark = _mark;
                if (!s.empty && s.minX <= world.xMax() && s.maxX >= world.xMin() && s.minY <= world.yMax() &&
                    s.maxY >= world.yMin())
                    _query.push_back(sl);
            }
        };
        if (r.Area() > int64_t(_cells.size())) {
            for (auto& [key, cell] : _cells) {
                int x = static_cast<int32_t>(key >> 32), y = static_cast<int32_t>(key & 0xffffffffu);
                if (r.Contains(x, y)) take(cell);
            }
        } else {
            ForCellsIn(r, [&](int x, int y) {
                auto it = _cells.find(CellKey(x, y));
                if (it != _cells.end()) take(it->second);
            });
        }
        // Large renderers are in no cell, so they get the same bounds check here.
        take(_large);
        list = &_query;
    }

    _sort.clear();
    for (int sl : *list) {
        const Slot& s = _slots[static_cast<size_t>(sl)];
        const Renderer* r = s.renderer;
        // Layer fills the high half and order the low half, so one comparison ranks both. Flipping
        // the sign bit makes signed orders compare correctly as unsigned: -1 becomes 0x7fffffff, 0
        // becomes 0x80000000.
        uint64_t key = (uint64_t(uint32_t(r->sortingLayerIndex())) << 32) |
                       uint32_t(static_cast<uint32_t>(r->sortingOrder()) ^ 0x80000000u);
        _sort.push_back({key, s.seq, sl});
    }
    std::sort(_sort.begin(), _sort.end(), [](const SortItem& a, const SortItem& b) {
        // Removals reshuffle the visible list and std::sort is not stable; without seq, renderers
        // with equal keys could swap places between frames.
        return a.key != b.key ? a.key < b.key : a.seq < b.seq;
    });
    for (const SortItem& it : _sort) _slots[static_cast<size_t>(it.slot)].renderer->EmitDraw(out);
}

}  // namespace engine
