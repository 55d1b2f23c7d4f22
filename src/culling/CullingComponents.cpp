/*
 * Enters the culling components in the component registry under their content names, then hooks
 * the culling start-up to the level loader. Registration only describes types; the start-up itself
 * runs later, when the loader calls its handler.
 */
#include "culling/CullingComponents.hpp"

#include "culling/CullingGroupManager.hpp"
#include "culling/CullingHack.hpp"
#include "culling/CustomParticleCulling.hpp"
#include "culling/CycleOffsetRandomizer.hpp"
#include "culling/EntityCuller.hpp"
#include "culling/HobCullingGroup.hpp"
#include "culling/SimpleAnimator.hpp"
#include "culling/StaticBGCulling.hpp"
#include "culling/StaticGFXAnimatorCulling.hpp"
#include "culling/StaticGFXSimpleAnimatorCulling.hpp"
#include "culling/TilemapCuller.hpp"
#include "engine/scene/Reflect.hpp"

void RegisterCullingComponents() {
    HobCullingGroup::Register();
    CullingGroupManager::Register();
    CullingHack::Register();
    SimpleAnimator::Register();
    // These two register by name alone, with no authored fields added here.
    engine::ComponentRegistry::Get().Register<CycleOffsetRandomizerSimpleAnimation>(
        "CycleOffsetRandomizerSimpleAnimation");
    engine::ComponentRegistry::Get().Register<CycleOffsetRandomizer>("CycleOffsetRandomizer");
    StaticBGCulling::Register();
    StaticGFXAnimatorCulling::Register();
    StaticGFXSimpleAnimatorCulling::Register();
    TilemapCuller::Register();
    Cullable::Register();
    EntityCuller::Register();
    CustomParticleCulling::Register();
    // Assigns the loader's single ready handler, so a handler set earlier is replaced.
    CullingHack::Install();
}
