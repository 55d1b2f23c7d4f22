// Destroying jump bubbles as the player uses them: used only by a launch,
// faint and without contacts for 0.9 s, flashing back over 5 × 0.05 s, and
// whole again when switched off and on meanwhile. Contacts are handed over as
// the motion controller would.
#include "PlayerRig.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/render/SpriteRenderer.hpp"
#include "objects/JumpBubbles.hpp"

namespace playertest {
namespace {

class Bubbles : public PlayerRig {
protected:
    JumpDestroyBehaviour* AddBubble(float x, const std::string& name) {
        engine::GameObject* o = AddTrigger("JumpDestroy", x, 6.f, 0.5f, 0.5f, name);
        o->AddComponent<engine::SpriteRenderer>();
        return o->AddComponent<JumpDestroyBehaviour>();
    }
    void Touch(JumpDestroyBehaviour* b) { pc->OnTriggerEnterEvent(*b->GetComponent<engine::Collider2D>()); }
    static bool Contacts(JumpDestroyBehaviour* b) { return b->GetComponent<engine::BoxCollider2D>()->enabled(); }
    static float Alpha(JumpDestroyBehaviour* b) { return b->GetComponent<engine::SpriteRenderer>()->color().a; }
};

TEST_F(Bubbles, ADestroyingBubbleIsUsedOnlyWhenItLaunchesTheCharacter) {
    struct Case {
        const char* name;
        bool dead;
        bool justJumped;  // another bubble launched the character this frame
        bool used;
    } cases[] = {
        {"a launch", false, false, true},
        {"within 0.05 s of another launch", false, true, false},
        {"while dead", true, false, false},
    };
    Build(FlatMap(12, 30), 5.f, 1.f);
    Frames(10);
    float x = 8.f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frames(30);  // well after any earlier launch
        JumpDestroyBehaviour* first = AddBubble(x, std::string("first ") + c.name);
        JumpDestroyBehaviour* b = AddBubble(x + 1.f, c.name);
        x += 3.f;
        if (c.justJumped) Touch(first);
        if (c.dead) pc->PlayerDies();
        Touch(b);
        EXPECT_EQ(b->used(), c.used);
        EXPECT_EQ(Contacts(b), !c.used);
        EXPECT_FLOAT_EQ(Alpha(b), c.used ? JumpDestroyBehaviour::kClear.a : 1.f);
        if (c.dead) RunUntil([this] { return !pc->isDead(); });
    }
}

TEST_F(Bubbles, AUsedBubbleFadesAndReturnsAfterItsFlash) {
    Build(FlatMap(12, 30), 5.f, 1.f);
    Frames(10);
    JumpDestroyBehaviour* b = AddBubble(12.f, "Bubble");
    Touch(b);
    ASSERT_TRUE(b->used());
    struct Check {
        float at;  // s after the use
        bool contacts;
    } checks[] = {{0.5f, false}, {0.88f, false}, {0.9f + 0.2f, false}, {0.9f + 5 * 0.05f + 0.05f, true}};
    float t = 0.f;
    for (const Check& c : checks) {
        SCOPED_TRACE(c.at);
        while (t < c.at) {
            Frames(1);
            t += 1.f / 60.f;
        }
        EXPECT_EQ(Contacts(b), c.contacts);
        if (!c.contacts && c.at < 0.9f) EXPECT_FLOAT_EQ(Alpha(b), JumpDestroyBehaviour::kClear.a) << "faint";
    }
    EXPECT_FLOAT_EQ(Alpha(b), 1.f) << "the flash ends opaque";
    EXPECT_FALSE(b->used());
    Touch(b);
    EXPECT_TRUE(b->used()) << "usable again";
}

TEST_F(Bubbles, ABubbleSwitchedOffDuringItsReturnIsWholeWhenSwitchedOn) {
    Build(FlatMap(12, 30), 5.f, 1.f);
    Frames(10);
    JumpDestroyBehaviour* b = AddBubble(12.f, "Bubble");
    Touch(b);
    Frames(20);
    b->SetEnabled(false);  // culled while used: its return does not run
    Frames(90);
    EXPECT_FALSE(Contacts(b)) << "nothing ran while it was off";
    b->SetEnabled(true);
    EXPECT_TRUE(Contacts(b));
    EXPECT_FLOAT_EQ(Alpha(b), 1.f);
    EXPECT_FALSE(b->used());
}

}  // namespace
}  // namespace playertest
