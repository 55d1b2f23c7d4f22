/*
 * Holds a list of cullable members, claims them at creation and switches them together on request.
 * Gathering can rebuild that list from the scene, filtered by type and by a box around the group.
 * The sine variants refuse to gather and fall back to their manual list.
 */
#include "culling/HobCullingGroup.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/object/Scene.hpp"
#include "engine/scene/Reflect.hpp"
#include "objects/SineBehaviour.hpp"

void HobCullingGroup::Register() {
    auto& r = engine::ComponentRegistry::Get();
    r.Register<HobCullingGroup>("HobCullingGroup")
        .Field("CullingType", &HobCullingGroup::CullingType)
        .Field("ActivationRadius", &HobCullingGroup::ActivationRadius)
        .Field("ObjectsArea", &HobCullingGroup::ObjectsArea)
        .Field("AnyCullable", &HobCullingGroup::AnyCullable)
        .Field("Cullables", &HobCullingGroup::Cullables);
    // The address of an inherited member has the type of a pointer into HobCullingGroup, so the
    // field type is spelled out here, unlike in the registration above.
    r.Register<SineCullingGroup>("SineCullingGroup")
        .Field<ECullingGroupObjectArea>("CullingType", &SineCullingGroup::CullingType)
        .Field<float>("ActivationRadius", &SineCullingGroup::ActivationRadius)
        .Field<engine::Vec3>("ObjectsArea", &SineCullingGroup::ObjectsArea)
        .Field<bool>("AnyCullable", &SineCullingGroup::AnyCullable)
        .Field<std::vector<engine::Handle<CullableMonobehaviour>>>("Cullables", &SineCullingGroup::Cullables);
    r.Register<SineCombineCullingGroup>("SineCombineCullingGroup")
        .Field<ECullingGroupObjectArea>("CullingType", &SineCombineCullingGroup::CullingType)
        .Field<float>("ActivationRadius", &SineCombineCullingGroup::ActivationRadius)
        .Field<engine::Vec3>("ObjectsArea", &SineCombineCullingGroup::ObjectsArea)
        .Field<bool>("AnyCullable", &SineCombineCullingGroup::AnyCullable)
        .Field<std::vector<engine::Handle<CullableMonobehaviour>>>("Cullables", &SineCombineCullingGroup::Cullables);
}

void HobCullingGroup::Awake() {
    for (auto& h : Cullables)
        if (CullableMonobehaviour* c = h.Get()) c->SetManagedByCullingGroup();
}

void HobCullingGroup::ForceChangeState(bool enable) {
    // The size is read again on each turn, so a ChangeState call that alters the list does not
    // invalidate this walk as it would a range loop.
    for (size_t i = 0; i < Cullables.size(); ++i)
        if (CullableMonobehaviour* c = Cullables[i].Get()) c->ChangeState(enable);
}

void HobCullingGroup::Gather() {
    // This return comes before the clear, which is what preserves a manual list.
    if (CullingType == ECullingGroupObjectArea::Manual) return;
    Cullables.clear();
    engine::Scene* scene = gameObject()->scene();
    // The list is already empty here, so a group without a scene ends with no members.
    if (!scene) return;
    std::vector<CullableMonobehaviour*> found;
    // One vector is passed for every root, so this relies on GetComponentsInChildren adding to it
    // and not replacing its contents.
    for (engine::GameObject* root : scene->rootObjects()) root->GetComponentsInChildren(found, true);
    // ObjectsArea is a full size: an x of 10 reaches 5 units to either side of the group.
    const engine::Bounds box(transform().position(), ObjectsArea);
    for (CullableMonobehaviour* c : found) {
        // The cast also accepts classes derived from SineBehaviour.
        if (!AnyCullable && !dynamic_cast<SineBehaviour*>(c)) continue;
        // Only the member's position is tested, so a large object whose origin lies outside the
        // box is left out even if it overlaps it.
        if (CullingType == ECullingGroupObjectArea::Box && !box.Contains(c->transform().position())) continue;
        Cullables.emplace_back(c);
    }
}

// Any other mode is logged and changed to Manual with the list untouched, so a second call does
// nothing.
void SineCullingGroup::Gather() {
    if (CullingType != ECullingGroupObjectArea::Manual) {
        Log.Error("SineCullingGroup only accept manual update for now.");
        CullingType = ECullingGroupObjectArea::Manual;
    }
}
