#pragma once
// Components the player's trigger dispatch calls after its tag handling,
// with the player's box collider (the area sound triggers).

namespace engine {
class BoxCollider2D;
}

struct ITriggerable {
    virtual ~ITriggerable() = default;
    virtual void OnTrigger(engine::BoxCollider2D& playerBox) = 0;
};
