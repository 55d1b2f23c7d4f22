#pragma once
// The trigger box on the player's first child that takes the lethal
// contacts. Its engine trigger callbacks raise the matching event when it
// has listeners (the player listens to the enter event only).

#include "engine/object/Component.hpp"
#include "engine/object/Event.hpp"

namespace engine {
class Collider2D;
}

class PlayerHitbox : public engine::Component {
public:
    engine::Event<engine::Collider2D&> onTriggerEnterEvent;
    engine::Event<engine::Collider2D&> onTriggerStayEvent;
    engine::Event<engine::Collider2D&> onTriggerExitEvent;

    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerStay2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;

    static void Register();
};
