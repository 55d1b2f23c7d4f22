#pragma once
// The render world: every enabled renderer, animator, particle system and
// culling group of one running game, and the per-frame work on them.
//
// Make one per Runtime, after the Runtime (the game's start-up does; a test
// that wants visibility or animation does too):
//
//   engine::Runtime runtime;
//   engine::RenderWorld render(runtime);      // headless: draws nothing
//
// It registers two frame-loop hooks:
//   Phase::Update (order 1000, after the timer driver and friends): every
//     enabled animator and every playing particle system advances by the
//     scaled frame time.
//   Phase::Visibility: renderers that entered or left the main camera's view
//     are told (see Renderer.hpp), then every culling group is tested.
// Drawing is the front end's business (engine/render/sdl): it asks
// BuildDrawList for each frame's list in Phase::Draw.
//
// Cost. Renderers are kept in a uniform grid of `cellSize` world units.
// When the camera's view moves, only renderers in cells the view's edge
// crossed are re-tested; a renderer whose transform changed (checked by the
// transform's change stamp) is re-binned and re-tested; nothing else is
// touched. Renderers bigger than `largeCells` cells (tile layers) are kept
// aside and tested whenever the view moves. Building a draw list visits the
// visible renderers only and sorts them; it allocates nothing once its
// buffers have grown.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/math/Vector.hpp"
#include "engine/object/Connection.hpp"
#include "engine/object/Object.hpp"
#include "engine/render/DrawList.hpp"

namespace engine {

class Runtime;
class Renderer;
class Camera;
class World;
class Animator;
class ParticleSystem;
class CullingGroup;
class GameObject;
class Transform;

struct RenderWorldConfig {
    float cellSize = 2.f;  ///< world units per grid cell
    int largeCells = 256;  ///< renderers covering more cells are kept aside
    bool installHooks = true;
};

struct VisibilityStats {
    int moved = 0;            ///< renderers re-binned for a changed transform
    int tested = 0;           ///< exact view tests
    int becameVisible = 0;
    int becameInvisible = 0;
    int spheresTested = 0;
};

class RenderWorld {
public:
    explicit RenderWorld(Runtime& runtime, RenderWorldConfig cfg = {});
    /// Without a runtime: no hooks; call UpdateAnimation and UpdateVisibility yourself.
    explicit RenderWorld(RenderWorldConfig cfg = {});
    ~RenderWorld();
    RenderWorld(const RenderWorld&) = delete;
    RenderWorld& operator=(const RenderWorld&) = delete;

    /// The newest live render world (renderers register with it).
    static RenderWorld* Current();
    /// Makes this world the current one again (a program that keeps two
    /// worlds alive and steps them in turn, with their World made current).
    void MakeCurrent();

    /// Advances animators and particles (the Update hook): `dt` is the
    /// scaled frame time, `unscaledDt` the real one (animators that ask).
    void UpdateAnimation(float dt, float unscaledDt);
    void UpdateAnimation(float dt) { UpdateAnimation(dt, dt); }
    /// Visibility for the main camera and culling groups (the Visibility hook).
    void UpdateVisibility();

    /// Fills `out` for `camera` drawing into `viewportPx` (window pixels):
    /// the visible renderers back to front. Clears `out` first.
    void BuildDrawList(const Camera& camera, Rect viewportPx, DrawList& out);

    size_t rendererCount() const { return _liveCount; }
    size_t visibleCount() const { return _visible.size(); }
    const VisibilityStats& lastStats() const { return _stats; }
    float cellSize() const { return _cfg.cellSize; }
    /// Makes the grid cells over `area` ahead of play, each with room for a
    /// few renderers more than it holds, so that renderers moving about
    /// inside it later never allocate (a level calls it once it is built). An area of more than
    /// `maxCells` cells is left to grow as renderers enter it. Answers the
    /// number of cells made.
    int PrepareCells(const Rect& area, int maxCells = 1 << 16);

    // Registration (called by the components themselves).
    void Register(Renderer* r);
    void Unregister(Renderer* r);
    void MarkChanged(Renderer* r);
    void AddAnimator(Animator* a);
    void RemoveAnimator(Animator* a);
    void AddParticleSystem(ParticleSystem* p);
    void RemoveParticleSystem(ParticleSystem* p);
    void AddCullingGroup(CullingGroup* g);
    void RemoveCullingGroup(CullingGroup* g);

private:
    struct Slot {
        Renderer* renderer = nullptr;
        const Transform* transform = nullptr;
        uint32_t stamp = 0;        ///< the transform's change stamp the last pass saw
        uint32_t boundsStamp = 0;  ///< the transform's change stamp when the bounds were last read
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        int cx0 = 0, cy0 = 0, cx1 = -1, cy1 = -1;  ///< binned cell range (empty when cx1 < cx0)
        bool large = false;
        bool visible = false;
        bool empty = true;  ///< nothing to draw (zero bounds)
        bool reported = false;  ///< the renderer's _stateReported, kept here so a test stays in the slot array
        uint32_t seq = 0;   ///< enable order, for stable sorting
        int visibleIndex = -1;
        uint32_t mark = 0;  ///< query de-duplication
        ObjectId object;        ///< the renderer's object
        int nextOnObject = -1;  ///< the next slot of a renderer on the same object
    };
    struct CellRange {
        int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
        bool valid() const { return x1 >= x0 && y1 >= y0; }
        bool Contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
        bool OnEdge(int x, int y) const { return x == x0 || x == x1 || y == y0 || y == y1; }
        int64_t Area() const { return valid() ? int64_t(x1 - x0 + 1) * (y1 - y0 + 1) : 0; }
    };
    struct Pending {
        Handle<GameObject> object;
        bool visible;
    };
    struct SortItem {
        uint64_t key;
        uint32_t seq;
        int slot;
    };

    void Init(Runtime* rt);
    static uint64_t CellKey(int x, int y) {
        return (uint64_t(uint32_t(x)) << 32) | uint32_t(y);
    }
    CellRange RangeOf(float minX, float minY, float maxX, float maxY) const;
    void ReadBounds(Slot& s);
    void Bin(int slot);
    void Unbin(int slot);
    /// Re-reads a slot's bounds and moves it to its new cells (if they changed).
    void Rebin(int slot);
    void Test(int slot, const Rect* view);
    void SetVisible(int slot, bool v);
    void Dispatch();
    void UpdateCullingGroups();
    template <class F> void ForCellsIn(const CellRange& r, F&& f);

    RenderWorldConfig _cfg;
    float _invCellSize = 0.5f;  ///< 1 / cellSize
    Runtime* _runtime = nullptr;
    Connection _hookUpdate, _hookVisibility;
    RenderWorld* _previous = nullptr;

    std::vector<Slot> _slots;
    std::vector<int> _free;
    size_t _liveCount = 0;
    uint32_t _seq = 0;
    uint32_t _mark = 0;
    std::unordered_map<uint64_t, std::vector<int>> _cells;
    std::vector<int> _large;
    std::vector<int> _visible;
    std::vector<int> _dirty;
    /// The world whose moved-object log this pass reads (none: every
    /// renderer's stamp is compared instead).
    World* _movedWorld = nullptr;
    std::vector<ObjectId> _moved;
    /// By the object table index of a renderer's object: the first of its
    /// slots (-1: none), the rest chained through Slot::nextOnObject. A moved
    /// object finds its renderers here without looking at its components.
    std::vector<int> _objectSlots;
    void LinkToObject(int slot);
    void UnlinkFromObject(int slot);
    void RebinIfMoved(int slot);
    void RebinMovedObject(ObjectId id);
    std::vector<Pending> _pending, _dispatching;

    bool _hadView = false;
    Rect _lastView{};
    CellRange _lastRange{};
    VisibilityStats _stats;

    std::vector<SortItem> _sort;
    std::vector<int> _query;

    std::vector<Animator*> _animators;
    std::vector<ParticleSystem*> _particles;
    std::vector<CullingGroup*> _groups;
};

}  // namespace engine
