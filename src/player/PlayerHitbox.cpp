/*
 * Forwards each engine trigger callback to the event of the same kind, handing over the other
 * collider unchanged, and Register makes the component known under the name "PlayerHitbox".
 */
#include "player/PlayerHitbox.hpp"

#include "engine/scene/Reflect.hpp"

void PlayerHitbox::OnTriggerEnter2D(engine::Collider2D& other) {
    if (onTriggerEnterEvent.HasListeners()) onTriggerEnterEvent.Raise(other);
}
void PlayerHitbox::OnTriggerStay2D(engine::Collider2D& other) {
    if (onTriggerStayEvent.HasListeners()) onTriggerStayEvent.Raise(other);
}
void PlayerHitbox::OnTriggerExit2D(engine::Collider2D& other) {
    if (onTriggerExitEvent.HasListeners()) onTriggerExitEvent.Raise(other);
}

void PlayerHitbox::Register() { engine::ComponentRegistry::Get().Register<PlayerHitbox>("PlayerHitbox"); }
