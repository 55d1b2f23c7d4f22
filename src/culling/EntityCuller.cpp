/*
 * Searches the objects below the culler to rebuild its list of cullables and to strip disabled
 * sine movers from jumps and fire tiles. The two removal passes work alike and differ in the
 * component searched for and the id compared. They read the hierarchy directly, so neither needs
 * the cached list.
 */
#include "culling/EntityCuller.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"
#include "objects/FireballTileId.hpp"
#include "objects/JumpBehaviour.hpp"
#include "objects/SineBehaviour.hpp"

void Cullable::Register() {
    auto b = engine::ComponentRegistry::Get().Register<Cullable>("Cullable");
    AddCullableFields(b);
}

void EntityCuller::Register() {
    engine::ComponentRegistry::Get()
        .Register<EntityCuller>("EntityCuller")
        .Field("colliders", &EntityCuller::colliders)
        .Field("cullableEntities", &EntityCuller::cullableEntities);
}

void EntityCuller::CacheCullableChildren() {
    std::vector<Cullable*> found;
    gameObject()->GetComponentsInChildren(found, true);
    // Emptying the list first means a repeated call rebuilds it instead of adding duplicates.
    cullableEntities.clear();
    for (Cullable* c : found) cullableEntities.emplace_back(c);
}

int EntityCuller::RemoveSineBehaviourFromStaticJumps() {
    std::vector<JumpBehaviour*> jumps;
    gameObject()->GetComponentsInChildren(jumps, true);
    int n = 0;
    for (JumpBehaviour* j : jumps)
        if (SineBehaviour* s = j->GetComponent<SineBehaviour>(); s && !s->enabled() && j->jumpId == 0) {
            // Only the mover component is destroyed, and the jump object stays. An enabled mover
            // is kept even when jumpId is 0.
            engine::Destroy(s);
            ++n;
        }
    return n;
}

int EntityCuller::RemoveSineBehaviourFromStaticFireballTiles(int32_t idToRemove) {
    std::vector<FireballTileId*> tiles;
    gameObject()->GetComponentsInChildren(tiles, true);
    int n = 0;
    for (FireballTileId* t : tiles)
        if (SineBehaviour* s = t->GetComponent<SineBehaviour>(); s && !s->enabled() && t->id == idToRemove) {
            // The id must match the caller's group, so disabled movers on tiles of other groups
            // are kept.
            engine::Destroy(s);
            ++n;
        }
    return n;
}
