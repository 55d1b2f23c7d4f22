#pragma once
// Base of everything drawn in the world: sprites, tile layers, particles.
//
// A renderer has a world bounding box, a sorting layer and order, a material
// and a visibility state. While it is enabled on an active object it is
// registered with the current RenderWorld (see RenderWorld.hpp), which
//   - tells the components of its object when it becomes visible to the main
//     camera or stops being visible: OnBecameVisible / OnBecameInvisible are
//     called on every component of the object, enabled or not (a switched-off
//     behaviour must hear that it can be seen again), in the Visibility phase
//     of the frame after the change happened;
//   - draws it, back to front by sorting layer, then sorting order, then the
//     order in which renderers were enabled.
// Disabling a visible renderer makes it invisible (OnBecameInvisible follows
// in the next Visibility phase); a renderer that is enabled again is tested
// afresh.
// Initial state: a renderer whose very first test finds it out of view is
// told OnBecameInvisible once (it was never seen), so a behaviour that
// switches itself off while unseen takes its off state without waiting to be
// seen first. Later tests report changes only.

#include <string>

#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/Material.hpp"

namespace engine {

class RenderWorld;

class Renderer : public Component {
public:
    const std::string& sortingLayerName() const { return _sortingLayerName; }
    void SetSortingLayerName(const std::string& name);
    int sortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }

    /// Per-renderer material ("_FlashAmount", "_Color").
    Material& material() { return _material; }
    const Material& material() const { return _material; }

    /// Visible to the main camera as of the last Visibility phase.
    bool isVisible() const { return _visible; }

    /// World-space bounding box (z extent 0).
    virtual Bounds bounds() const = 0;

    // Internal: the render world's view of the renderer.
    int sortingLayerIndex() const { return _sortingLayerIndex; }
    /// Appends the renderer's draw commands (`view` is the current camera's).
    virtual void EmitDraw(DrawList& out) const = 0;

protected:
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    /// Call when something other than the transform changed the bounds
    /// (a new sprite, a flip, a size): the render world re-tests it.
    void MarkBoundsChanged();

private:
    friend class RenderWorld;
    std::string _sortingLayerName = "Default";
    int _sortingLayerIndex = 0;
    int _sortingOrder = 0;
    Material _material;
    bool _visible = false;
    bool _stateReported = false;  ///< some visibility state was told to the object
    RenderWorld* _world = nullptr;
    int _slot = -1;
};

}  // namespace engine
