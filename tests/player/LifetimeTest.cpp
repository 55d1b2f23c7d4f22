// The player component's subscriptions end with it: destroyed on its own
// while its object (and the motion controller and hitbox on it) lives on,
// it leaves no listener behind on their events, and the physics step that
// raises those events afterwards calls nothing that is gone.

#include "engine/object/GameObject.hpp"
#include "player/PlayerHitbox.hpp"
#include "player/PlayerRig.hpp"

using namespace playertest;

namespace {

class Lifetime : public PlayerRig {};

}  // namespace

TEST_F(Lifetime, DestroyingThePlayerComponentAloneEndsItsSubscriptions) {
    Build(FlatMap(), 10.f, 1.f);
    Frames(5);
    PlayerHitbox* hb = hitbox->GetComponent<PlayerHitbox>();
    ASSERT_NE(hb, nullptr);
    ASSERT_EQ(cc->onTriggerEnterEvent.ListenerCount(), 1u);
    ASSERT_EQ(hb->onTriggerEnterEvent.ListenerCount(), 1u);

    engine::Destroy(pc);
    Frames(1);  // the component is torn down at the end of the frame
    pc = nullptr;
    ASSERT_NE(player->GetComponent<CharacterController2D>(), nullptr) << "the object and its controller live on";
    EXPECT_EQ(cc->onControllerCollidedEvent.ListenerCount(), 0u);
    EXPECT_EQ(cc->onTriggerEnterEvent.ListenerCount(), 0u);
    EXPECT_EQ(cc->onTriggerStayEvent.ListenerCount(), 0u);
    EXPECT_EQ(cc->onTriggerExitEvent.ListenerCount(), 0u);
    EXPECT_EQ(hb->onTriggerEnterEvent.ListenerCount(), 0u);

    // A trigger over the character box and the hitbox: the physics step
    // raises enter and stay, and exit once the area is gone.
    engine::GameObject* area = AddTrigger("Lethal", 10.f, 1.3f, 1.f, 1.f);
    Frames(5);
    engine::Destroy(area);
    Frames(5);
    EXPECT_EQ(gm->deathCounter, 0) << "nobody was left to die";
}
