// What entering a level (PseudoLoad) and continuing a saved game apply to the
// moving and breakable objects: broken tiles stay broken whichever id they
// carry, started bubbles move again, halted fireballs stay gone.

#include "RegistryFixture.hpp"
#include "engine/physics/Collider2D.hpp"
#include "engine/scene/level/TiledLevel.hpp"

namespace registry_test {
namespace {

class LevelObjectsRestore : public RegistryFixture {};

// The player saves a broken tile under UidOf (Tiled tiles carry their own
// uid, placed blocks a C2Object); the restore must find it under the same id.
TEST_F(LevelObjectsRestore, BrokenTilesStayBrokenWhicheverIdTheyCarry) {
    struct Case {
        const char* name;
        std::function<void(engine::GameObject&)> id;
    } cases[] = {
        {"a tile of a Tiled layer",
         [](engine::GameObject& o) { o.AddComponent<engine::tiled::BreakableTile>()->uid = 1234; }},
        {"a placed block", [](engine::GameObject& o) { o.AddComponent<C2Object>()->SetUid(77); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine::GameObject* broken = AddObject(std::string("broken ") + c.name);
        engine::GameObject* kept = AddObject(std::string("kept ") + c.name);
        for (engine::GameObject* o : {broken, kept}) o->SetTag("SolidTileBreakable");
        c.id(*broken);
        kept->AddComponent<engine::tiled::BreakableTile>()->uid = 99;
        const int32_t uid = UidOf(*broken);
        ASSERT_NE(uid, 0);
        im->PseudoSaveSolidTile(uid);
        im->PseudoLoad();
        rt.RunFrame();
        EXPECT_EQ(engine::GameObject::Find(std::string("broken ") + c.name), nullptr);
        EXPECT_NE(engine::GameObject::Find(std::string("kept ") + c.name), nullptr);
    }
    EXPECT_EQ(UidOf(*AddObject("no id")), 0) << "an object without an id has none";
    im->PseudoSaveSolidTile(0);
    EXPECT_EQ((*im->brokenSolidTiles)["Level3"], (std::vector<int32_t>{1234, 77})) << "0 is never saved";
}

TEST_F(LevelObjectsRestore, EnteringALevelMovesItsStartedBubblesAndDropsItsHaltedFireballs) {
    engine::GameObject* b = AddObject("Bubble");
    b->SetTag("Jump");
    auto* sine = b->AddComponent<SineBehaviour>();
    sine->StopMovement();  // idle until activated, as the content leaves it
    sine->SetEnabled(false);
    auto* bubble = b->AddComponent<JumpBehaviour>();
    bubble->jumpId = 5;
    auto* f = AddObject("Fireball", {}, 51)->AddComponent<AutoFireballBehaviour>();
    auto* other = AddObject("Other", {}, 52)->AddComponent<AutoFireballBehaviour>();
    entities.autoFireballs = {f, other};
    Apply();
    im->PseudoSaveJumpBubble(5);
    im->beatenAutoFireballs.emplace()["Level3"] = {51};
    im->PseudoLoad();
    rt.RunFrame();
    EXPECT_TRUE(bubble->active);
    EXPECT_TRUE(sine->started());
    EXPECT_TRUE(sine->enabled());
    EXPECT_EQ(engine::GameObject::Find("Fireball"), nullptr);
    EXPECT_NE(engine::GameObject::Find("Other"), nullptr);
}

TEST_F(LevelObjectsRestore, CrossingAnActivatorAgainKeepsTheGroupsPhase) {
    engine::GameObject* go = AddObject("Fire");
    auto* tile = go->AddComponent<FireballTileId>();
    tile->id = 3;
    auto* sine = go->AddComponent<SineBehaviour>();
    sine->StopMovement();  // idle, as the content leaves a fire tile
    sine->SetEnabled(false);
    entities.fireballTiles = {tile};
    Apply();
    gm->playTime = 10.f;
    im->ActivateFireTiles(3);
    EXPECT_TRUE(sine->started());
    EXPECT_FLOAT_EQ(sine->GetTime(), 10.f) << "its phase origin is the activation";
    gm->playTime = 14.f;
    im->ActivateFireTiles(3);
    EXPECT_FLOAT_EQ(sine->GetTime(), 10.f) << "the second crossing restarts nothing";
}

}  // namespace
}  // namespace registry_test
