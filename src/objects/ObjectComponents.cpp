/*
 * Gathers the registration of these component types in one call, so that level content can name
 * them. A new component type of these groups needs its own line here; the last call adds fields to
 * ParticleSystem instead of registering a new type.
 */
#include "objects/ObjectComponents.hpp"

#include "objects/Fireballs.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/Movers.hpp"
#include "objects/ObjectEffects.hpp"
#include "objects/Portals.hpp"

void RegisterMoverAndExitComponents() {
    SineBehaviour::Register();
    SineCombineBehaviour::Register();
    SineBehaviourManager::Register();
    SineTween::Register();
    JumpBehaviour::Register();
    JumpDestroyBehaviour::Register();
    JumpMoveActivator::Register();
    AutoFireballBehaviour::Register();
    AutoFireballPauser::Register();
    FireballTileId::Register();
    PortalScript::Register();
    DestinationTeleporter::Register();
    GloomwarpScript::Register();
    MabelsDreamScript::Register();
    AutoSaveTriggerScript::Register();
    RegisterEffectComponents();
}
