#pragma once
// Entity culling, an authoring aid: the entity culler gathers the Cullable
// components below it and trims the sine movers of objects that never move.
// Its `cull` switch is off while the main menu is loaded (the level loader
// sets it off there) and on again at every level's start-up, so a game
// started after a return to the menu culls as the first one did.

#include <cstdint>
#include <vector>

#include "culling/CullableMonobehaviour.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Object.hpp"
#include "engine/physics/Collider2D.hpp"


/// A cullable with no behaviour of its own (its object's animation state
/// machine is what culling switches).
class Cullable : public CullableMonobehaviour {
public:
    static void Register();
};

class EntityCuller : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<EntityCuller> Log{};
    static inline bool cull = true;

    std::vector<engine::Handle<engine::BoxCollider2D>> colliders;
    std::vector<engine::Handle<Cullable>> cullableEntities;
    engine::Bounds cameraBounds;

    /// cullableEntities = every Cullable below the culler.
    void CacheCullableChildren();
    /// Removes the sine mover of every jump bubble below the culler whose
    /// mover is disabled and whose jumpId is 0 (such bubbles never move).
    /// Answers how many.
    int RemoveSineBehaviourFromStaticJumps();
    /// Removes the sine mover of every fire tile of group `idToRemove` below
    /// the culler whose mover is disabled. Answers how many.
    int RemoveSineBehaviourFromStaticFireballTiles(int32_t idToRemove);

    static void Register();
};
