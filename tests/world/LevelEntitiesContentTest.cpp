// LevelScript's level-entity lists as the level content authors them.

#include "WorldFixture.hpp"
#include "core/frame/LevelScript.hpp"
#include "engine/object/World.hpp"
#include "engine/scene/Prefab.hpp"
#include "engine/scene/Reflect.hpp"
#include "engine/scene/Value.hpp"
#include "world/InteractionsManager.hpp"

namespace {

// Builds a small scene from JSON text and checks how a LevelScript reads its levelEntities: object
// paths become component references, and faulty lists become an error. The constructor registers
// component types by name, which has to happen before a scene is built. Build then sets the given
// lists into a fixed scene, parses it, builds and activates the objects, and returns the first
// error it meets. The last test checks C2Object alone, with no scene.
class LevelEntitiesContentTest : public WorldFixture {
protected:
    LevelEntitiesContentTest() {
        // The registry is shared and the constructor runs for each test, so the same names are
        // registered again. They must match the "type" strings in Build's text.
        auto& reg = engine::ComponentRegistry::Get();
        reg.Register<LevelScript>("LevelScript");
        LevelScript::Register();
        RegisterWorldComponents();
        reg.Register<DoorLockedBehaviour>("DoorLockedBehaviour");
        reg.Register<DoorLockedSwitch>("DoorLockedSwitch");
        reg.Register<ZombieBehaviour>("ZombieBehaviour");
        reg.Register<PupBaseBehaviour>("PupBaseBehaviour");
        reg.Register<TorchBehaviour>("TorchBehaviour");
    }

    /// Builds the scene; answers its LevelScript, or the build's error.
    engine::Result<LevelScript*> Build(const std::string& levelEntitiesJson) {
        // The lists are pasted in unchecked, so a test can pass a wrong shape. The script stands
        // before Layout, so its paths name objects that come later in the text.
        std::string text = R"([{"name":"Script","components":[{"type":"LevelScript","levelEntities":)" +
                           levelEntitiesJson + R"(}]},
            {"name":"Layout","children":[
              {"name":"Door1","components":[{"type":"DoorLockedBehaviour"}]},
              {"name":"Switch1","components":[{"type":"DoorLockedSwitch"}]},
              {"name":"Zombie","components":[{"type":"ZombieBehaviour"}]},
              {"name":"Torch","components":[{"type":"TorchBehaviour"},{"type":"C2Object","Uid":22}]},
              {"name":"Pup","components":[{"type":"PupBaseBehaviour"}]},
              {"name":"Spawn1","position":[7,8]}]}])";
        auto defs = engine::Value::ParseJson(text);
        if (!defs) return std::move(defs).error();
        engine::Scene* scene = rt.world().CreateScene("Level3");
        // The last argument names the source in error messages, and the refusal test looks for it
        // there.
        auto out = engine::BuildObjects(*defs, scene, nullptr, "Level3.scene");
        if (!out) return std::move(out).error();
        rt.world().ActivateBuilt(out->objects);
        for (engine::GameObject* go : out->objects)
            if (auto* ls = go->GetComponent<LevelScript>()) return ls;
        // A scene without a LevelScript is a success holding null, not an error, so the caller
        // checks for both. The cast gives the result its pointer type.
        return static_cast<LevelScript*>(nullptr);
    }
};

TEST_F(LevelEntitiesContentTest, ListsResolveTheirObjectPathsAndSpawnersTheirPositions) {
    auto built = Build(R"({
        "lockedDoorList": [{"door": "Layout/Door1", "doorSwitch": "Layout/Switch1"}],
        "zombies": ["Layout/Zombie"],
        "torches": ["Layout/Torch"],
        "pup": "Layout/Pup",
        "playerSpawners": [{"PlayerSpawnerID": 1, "CameraStartPos": [10, 20], "playerOffsetX": 5, "spawner": "Layout/Spawn1"},
                           {"PlayerSpawnerID": 2, "position": [3, 4]}]})");
    // A failed build has no value, so this must stop the test before *built is read.
    ASSERT_TRUE(built) << built.error().ToString();
    LevelScript* ls = *built;
    ASSERT_NE(ls, nullptr);
    const LevelEntities& e = ls->levelEntities;
    ASSERT_EQ(e.lockedDoorList.size(), 1u);
    ASSERT_TRUE(e.lockedDoorList[0].door);
    EXPECT_EQ(e.lockedDoorList[0].door->gameObject()->name(), "Door1");
    ASSERT_TRUE(e.lockedDoorList[0].doorSwitch);
    EXPECT_EQ(e.lockedDoorList[0].doorSwitch->gameObject()->name(), "Switch1");
    ASSERT_EQ(e.zombies.size(), 1u);
    EXPECT_TRUE(e.zombies[0]);
    ASSERT_EQ(e.torches.size(), 1u);
    // The uid comes from the C2Object component beside the torch on the same object.
    EXPECT_EQ(UidOf(*e.torches[0]), 22);
    EXPECT_TRUE(e.pup);
    ASSERT_EQ(e.playerSpawners.size(), 2u);
    EXPECT_EQ(e.playerSpawners[0].PlayerSpawnerID, 1);
    // This spawner gives no position of its own; it takes [7, 8] from the object its path names,
    // with z as 0.
    EXPECT_EQ(e.playerSpawners[0].position, (engine::Vec3{7, 8, 0}));
    EXPECT_EQ(e.playerSpawners[0].CameraStartPos, (engine::Vec2{10, 20}));
    EXPECT_FLOAT_EQ(e.playerSpawners[0].playerOffsetX, 5.f);
    // Without a spawner path, the position written in the list is used.
    EXPECT_EQ(e.playerSpawners[1].position, (engine::Vec3{3, 4, 0}));
}

TEST_F(LevelEntitiesContentTest, WrongListsAreRefusedNamingTheListAndTheFault) {
    struct Case {
        const char* json;
        // A fragment that the error must contain, not its full text. Items are counted from 0.
        const char* message;
    };
    const Case cases[] = {
        {R"({"zombiez": []})", "unknown list \"zombiez\""},
        {R"({"zombies": "Layout/Zombie"})", "zombies: expected an array"},
        {R"({"zombies": ["Layout/Door1"]})", "has no component of the expected type"},
        {R"({"torches": ["Layout/Nowhere"]})", "no object at path \"Layout/Nowhere\""},
        {R"({"lockedDoorList": [{"door": "Layout/Door1", "switch": "Layout/Switch1"}]})",
         "lockedDoorList: item 0: unknown member \"switch\""},
        {R"({"playerSpawners": [{"PlayerSpawnerID": 1.5}]})", "playerSpawners: item 0.PlayerSpawnerID"},
        {R"({"playerSpawners": [{"PlayerSpawnerID": 1, "spawner": "Layout/Gone"}]})", "item 0.spawner: no object"},
        {R"([1, 2])", "expected an object of level lists"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        auto built = Build(c.json);
        // Stops here on success, since there would be no error to read.
        ASSERT_FALSE(built) << "the broken lists were accepted";
        const std::string error = built.error().ToString();
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // Besides the fault, the message has to name the scene it was found in.
        EXPECT_NE(error.find("Level3.scene"), std::string::npos) << error;
    }
}

// After 5 is set, the later 9 is ignored without an error.
TEST(C2ObjectTest, TheUidKeepsTheFirstValueItIsGiven) {
    C2Object c;
    c.SetUid(5);
    c.SetUid(9);
    EXPECT_EQ(c.Uid(), 5);
}

}  // namespace
