#pragma once
// A culling group: members switched together by whether one bounding sphere
// (ActivationRadius around the group object's position) is in the camera's
// view. The level's CullingGroupManager owns the visibility query; the
// group only holds its members and switches them.
//
// At creation every member is taken over (ManagedByCullingGroup, passed on
// by a combined mover to its two parts), so members ignore their own
// visibility. Members that are gone are skipped.
//
// The member list is authored. The level editor's gathering (a box of
// ObjectsArea around the group, any cullable or sine movers only) is
// Gather(), which the content tool runs; at run time the list is used as
// authored.

#include <vector>

#include "core/log/HobLog.hpp"
#include "culling/CullableMonobehaviour.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Object.hpp"

enum class ECullingGroupObjectArea : int { Box = 0, Manual = 1 };

class HobCullingGroup : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<HobCullingGroup> Log{};

    // ---- Authored ------------------------------------------------------------
    ECullingGroupObjectArea CullingType = ECullingGroupObjectArea::Box;
    /// Radius of the group's sphere, world units (0: only its centre counts).
    float ActivationRadius = 0.f;
    /// Size of the gathering box, centred on the group (Box only).
    engine::Vec3 ObjectsArea;
    /// Gather any cullable (true) or only sine movers (false).
    bool AnyCullable = false;
    std::vector<engine::Handle<CullableMonobehaviour>> Cullables;

    /// ChangeState(enable) on every member that still exists, in list order.
    void ForceChangeState(bool enable);
    /// The editor's gathering (see the top); refills Cullables from the
    /// objects of this group's scene. Manual lists are left alone.
    virtual void Gather();

    void Awake() override;
    static void Register();
};

/// Groups sine movers; its list is always manual.
class SineCullingGroup : public HobCullingGroup {
public:
    static inline const Hob::LogSystem::HobLog<SineCullingGroup> Log{};
    void Gather() override;
};

class SineCombineCullingGroup : public SineCullingGroup {};
