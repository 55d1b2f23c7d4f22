#pragma once
// One per level scene: asks the engine's culling-group facility whether each
// HobCullingGroup's sphere is in the game camera's view, and switches the
// group's members when that changes.
//
// Start-up (a routine bound to the manager, begun at its first frame): wait
// until the game state and its camera exist; make the engine culling group
// with that camera as its target; one sphere per group, in list order (the
// index in HobCullingGroups is the sphere index), at the group object's
// position with its ActivationRadius. Spheres never move: groups are static.
// After the first test every group takes the state its sphere's visibility
// calls for, so members of a group that was never seen are off too (the
// engine reports only spheres that become visible). Entries of the list that
// are gone are skipped. An empty authored list means every group of the
// manager's scene.
//
// When the manager is torn down the query is disposed of and forgotten.

#include <memory>
#include <vector>

#include "core/log/HobLog.hpp"
#include "culling/HobCullingGroup.hpp"
#include "engine/object/Component.hpp"
#include "engine/render/CullingGroup.hpp"
#include "engine/routine/Routine.hpp"

namespace engine {
class Camera;
}

class CullingGroupManager : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<CullingGroupManager> Log{};

    std::vector<engine::Handle<HobCullingGroup>> HobCullingGroups;

    /// The engine query (none before the start-up has found the camera).
    engine::CullingGroup* cg() const { return _cg.get(); }
    engine::Camera* cameraTarget() const { return _cameraTarget.Get(); }
    /// The handler of the query's state changes.
    void StateChangedMethod(const engine::CullingGroupEvent& evt);
    /// The start-up has made the query and every group has taken its state.
    bool ready() const { return _ready; }

    void Start() override;
    void OnDestroy() override;
    static void Register();

private:
    engine::Routine StartUp();
    HobCullingGroup* GroupAt(int index) const;

    std::unique_ptr<engine::CullingGroup> _cg;
    engine::Handle<engine::Camera> _cameraTarget;
    std::vector<engine::BoundingSphere> _spheres;
    bool _ready = false;
};
