// The objects' particle effects on the fixture level, from the game's own
// prefabs, through the frame loop and the player's contacts: a zombie's
// blood, a DVD's burst and a destroying bubble's pop.

#include <vector>

#include "engine/object/Transform.hpp"
#include "engine/render/ParticleSystem.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/Value.hpp"
#include "objects/Collectibles.hpp"
#include "objects/JumpBubbles.hpp"
#include "objects/ObjectsRig.hpp"
#include "objects/Zombies.hpp"

using namespace objectstest;

namespace {

// The lookups below pass true to the search so that switched-off effects are found as well. Blood
// then keeps the ones active in the hierarchy, while AllBlood counts both kinds. Comparing the two
// tells an effect that was destroyed from one that was merely switched off.
class EffectsTest : public ObjectsRig {
protected:
    // The name must exist in the current level: Obj returns null for an unknown one and the result
    // is used unchecked.
    engine::Vec3 At(const std::string& name) { return Obj(name)->transform().position(); }
    /// The blood effects shown in the world now (each zombie keeps one
    /// switched off until its death near the player).
    static std::vector<engine::GameObject*> Blood() {
        std::vector<engine::GameObject*> out;
        for (engine::ParticleSystem* ps : engine::FindObjectsOfType<engine::ParticleSystem>(true))
            if (ps->gameObject()->name() == "ZombieBlood" && ps->gameObject()->activeInHierarchy())
                out.push_back(ps->gameObject());
        return out;
    }
    /// Every blood effect, shown or kept switched off.
    static int AllBlood() {
        int n = 0;
        // The comparison adds 1 for a match and 0 otherwise.
        for (engine::ParticleSystem* ps : engine::FindObjectsOfType<engine::ParticleSystem>(true))
            n += ps->gameObject()->name() == "ZombieBlood";
        return n;
    }
};

// Both cases run in one level, one after the other, each with a zombie of its own because the
// first is dead by then. The sound record is not cleared between them, so the expected count of 1
// in the far case means that no punch was added to the one from the near case.
TEST_F(EffectsTest, AZombieDyingNearThePlayerBleedsWhereItDiedAndTheBloodClearsAwayAfterItsBurst) {
    const struct {
        const char* name;
        float playerFromSpikes;  // units to the left of the spikes
        bool blood;
    } cases[] = {{"the player close by", 1.f, true}, {"the player far away", 6.f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Touch("Awakener");
        const std::string zombie = c.blood ? "Zombie1" : "Zombie2";
        auto* z = Get<ZombieBehaviour>(zombie);
        ASSERT_NE(z, nullptr);
        ASSERT_FALSE(z->IsDead());
        const engine::Vec3 spikes = At("Spikes");
        // The distance is measured along x only: with spikes at x = 20 the player stands at 19 in
        // the near case and at 14 in the far one. The height comes from the awakener.
        PlaceAt({spikes.x - c.playerFromSpikes, At("Awakener").y, 0.f}, 1);
        // Stopping the zombie and setting it right on the spikes fixes the place of death, which
        // the position check further down relies on.
        z->Stop();
        Obj(zombie)->transform().SetPosition(spikes);
        // Ten frames are the limit for the death; RunUntil records a failure if it has not come by
        // then.
        RunUntil([z] { return z->IsDead(); }, 10);
        const std::vector<engine::GameObject*> blood = Blood();
        if (!c.blood) {
            EXPECT_TRUE(blood.empty()) << "a death far from the player leaves no blood";
            EXPECT_EQ(Count("SoundManager.PlayAndDestroy(Sounds/SFX/deathpunch)"), 1) << "nor a second punch";
            continue;
        }
        ASSERT_EQ(blood.size(), 1u);
        // Taken while the used effect still exists, so it is part of the number. If 2 are counted
        // here, 1 must remain after the burst; an effect that was only switched off would leave 2.
        const int kept = AllBlood();
        EXPECT_EQ(Count("SoundManager.PlayAndDestroy(Sounds/SFX/deathpunch)"), 1);
        engine::ParticleSystem* ps = blood[0]->GetComponent<engine::ParticleSystem>();
        EXPECT_NEAR(blood[0]->transform().position().x, spikes.x, 0.05f) << "where the zombie died";
        EXPECT_GT(ps->particleCount(), 0) << "its burst is out";
        EXPECT_EQ(ps->settings().sprite, "particle_blood");
        // The effect removes itself once its burst has run.
        Seconds(ps->duration() + 0.1f);
        EXPECT_TRUE(Blood().empty()) << "the blood is cleared away";
        EXPECT_EQ(AllBlood(), kept - 1) << "the used copy is gone, not switched off";
        Away();
    }
}

// The burst object belongs to the DVD and starts switched off, so it can be fetched before the
// touch and watched through it. The position is also read beforehand, to compare with where the
// burst appears.
TEST_F(EffectsTest, ATakenDvdBurstsOnceWhereItIsAndARestoredOneDoesNot) {
    auto* gfx = Get<CollectibleScript>("Dvd101")->collectGFX.Get();
    ASSERT_NE(gfx, nullptr);
    EXPECT_FALSE(gfx->activeSelf()) << "no burst before it is taken";
    const engine::Vec3 dvd = At("Dvd101");
    Touch("Dvd101", 1);
    auto* ps = gfx->GetComponent<engine::ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_TRUE(gfx->activeInHierarchy());
    // Equality after a single frame shows that the whole burst came out together and that nothing
    // was added to it. The next check rules out a trivial match of 0 with 0.
    EXPECT_EQ(ps->particleCount(), ps->settings().burstCount) << "one burst, all at once";
    EXPECT_GT(ps->settings().burstCount, 0);
    EXPECT_NEAR(gfx->transform().position().x, dvd.x, 1e-4f);
    Away();
    // Waiting a little longer than the longest lifetime lets even the last particle run out.
    Seconds(ps->settings().lifetimeMax + 0.1f);
    EXPECT_EQ(ps->particleCount(), 0) << "the burst has faded";
    EXPECT_FALSE(ps->isPlaying()) << "and does not come again";

    // Back in the level, the DVD is shown taken without a burst.
    PortalRoundTrip();
    // The round trip loads the level anew, so the script and its burst are looked up again instead
    // of using the earlier pointers.
    auto* again = Get<CollectibleScript>("Dvd101");
    // Without this the quiet burst would prove nothing, since a DVD not yet taken shows none
    // either.
    ASSERT_TRUE(again->collected);
    engine::GameObject* restored = again->collectGFX.Get();
    // Both a missing burst object and a switched-off one count as quiet.
    EXPECT_TRUE(!restored || !restored->activeInHierarchy()) << "a restore is quiet";
}

// Two bubbles are compared throughout: using the first must leave the second untouched, which
// would fail if they shared one particle system.
TEST_F(EffectsTest, EachDestroyingBubblePopsWithItsOwnCopyOfThePopCarriedAlongAndGoneWithIt) {
    auto* b1 = Get<JumpDestroyBehaviour>("Bubble1");
    auto* b2 = Get<JumpDestroyBehaviour>("Bubble2");
    ASSERT_NE(b1, nullptr);
    ASSERT_NE(b2, nullptr);
    engine::ParticleSystem* pop1 = b1->particleEffect();
    engine::ParticleSystem* pop2 = b2->particleEffect();
    ASSERT_NE(pop1, nullptr);
    ASSERT_NE(pop2, nullptr);
    EXPECT_NE(pop1, pop2) << "a copy each";
    EXPECT_EQ(pop1->transform().parent(), &b1->transform()) << "attached to its bubble";
    EXPECT_EQ(pop2->transform().parent(), &b2->transform());
    EXPECT_FALSE(pop1->isPlaying()) << "it waits for the use";
    EXPECT_EQ(pop1->particleCount(), 0);

    Touch("Bubble1", 1);
    ASSERT_TRUE(b1->used());
    EXPECT_EQ(pop1->particleCount(), pop1->settings().burstCount) << "the used bubble pops";
    EXPECT_GT(pop1->settings().burstCount, 0);
    EXPECT_EQ(pop2->particleCount(), 0) << "the other does not";
    EXPECT_NEAR(pop1->transform().position().x, At("Bubble1").x, 1e-4f);
    Away();
    Seconds(pop1->settings().lifetimeMax + 0.1f);
    EXPECT_EQ(pop1->particleCount(), 0);

    // The copies go with their level's bubbles, and the new level's bubbles
    // make their own again.
    const size_t pops = engine::FindObjectsOfType<engine::ParticleSystem>(true).size();
    PortalRoundTrip();
    // The total covers every particle system in the world, switched off or not. Copies left behind
    // by the old level would raise it, and bubbles without a new copy would lower it.
    EXPECT_EQ(engine::FindObjectsOfType<engine::ParticleSystem>(true).size(), pops);
    // Looked up by name again, because b1 and b2 point into the level that was unloaded.
    ASSERT_NE(Get<JumpDestroyBehaviour>("Bubble1"), nullptr);
    EXPECT_NE(Get<JumpDestroyBehaviour>("Bubble1")->particleEffect(), nullptr);
}

// Each row gives one bad field, its value as JSON text and a part of the expected message. String
// values therefore carry their own quotes within the C++ literal.
TEST_F(EffectsTest, AnEffectWithAWrongFieldIsRefusedNamingTheFieldAndWhatIsWrong) {
    const struct {
        const char* field;
        const char* json;
        const char* says;
    } cases[] = {
        {"sprite", "\"no_such_sprite\"", "no sprite named \"no_such_sprite\""},
        {"lifetime", "[0.5, 0.2]", "min <= max"},
        {"lifetime", "0", "more than 0 seconds"},
        {"duration", "-1", "above 0"},
        {"burstCount", "-3", "at least 0"},
        {"startColor", "\"red\"", "colour"},
    };
    // The running number gives each case its own prefab name, so no case instantiates the
    // definition of an earlier one.
    int i = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string name = "prefabs/BadEffect" + std::to_string(i++);
        // The raw string ends with the quote that opens the field name. The duration row becomes
        // {"name": "Bad", "components": [{"type": "ParticleSystem", "duration": -1}]}.
        auto def = engine::Value::ParseJson(std::string(R"({"name": "Bad", "components": [{"type": "ParticleSystem", ")") +
                                            c.field + "\": " + c.json + "}]}");
        // The text itself must parse, so that the refusal comes from building the object and not
        // from reading the JSON.
        ASSERT_TRUE(def) << def.error().ToString();
        engine::Prefabs::Register(name, *def);
        auto made = engine::TryInstantiate(name);
        ASSERT_FALSE(made) << "built";
        const std::string error = made.error().ToString();
        // The message must name the field as well as the reason, so that whoever edits the prefab
        // can find the spot.
        EXPECT_NE(error.find(c.field), std::string::npos) << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

}  // namespace
