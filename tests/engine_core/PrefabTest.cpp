/*
 * Checks that object trees built from JSON come out complete or not at all. The fixture registers
 * one prefab and owns the runtime whose world receives the objects; the tests build through
 * Instantiate, TryInstantiate or BuildObjects and judge the result by the object tree, the world's
 * object count and the shared Recorder log. Instantiate hands back objects that are already awake,
 * while the list from BuildObjects is passed on to World::ActivateBuilt. The last test needs no
 * runtime and checks the nesting limit of the JSON reader.
 */
#include <gtest/gtest.h>

#include "Recorder.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Prefab.hpp"

using namespace engine;
using testing_support::Log;
using testing_support::Recorder;

namespace {

// A parse failure is reported with the parser's own message and the test goes on with an empty
// Value, so a typo in a test's JSON does not end in reading a result that holds no value.
Value Parse(const std::string& s) {
    auto v = Value::ParseJson(s);
    EXPECT_TRUE(v) << v.error().ToString();
    return v ? std::move(*v) : Value();
}

class PrefabTest : public ::testing::Test {
protected:
    // The fixture's members, rt among them, are built before this runs. The log is static and
    // keeps its lines from earlier tests, so it has to be emptied here.
    void SetUp() override {
        Recorder::Register();
        Log().clear();
        // The peer path "Eyes" names a child of the prefab's own root, and that child starts
        // inactive, so one definition serves both the reference check and the check on who wakes.
        Prefabs::Register("prefabs/Zombie", Parse(R"({"name":"Zombie","tag":"Zombie",
            "components":[{"type":"Recorder","id":"z","number":1,"peer":"Eyes"}],
            "children":[{"name":"Eyes","active":false,"components":[{"type":"Recorder","id":"eyes"}]}]})"));
    }
    Runtime rt{RuntimeConfig{0.02}};
};

TEST_F(PrefabTest, InstantiateRunsAwakeBeforeReturningAndAppliesOverrides) {
    // Overrides come in two spellings, a nested object for the component and a dotted
    // "Component.field" key. Both are used at once and must reach the same Recorder.
    Value ov = Parse(R"({"Recorder":{"number":7},"Recorder.speed":2.5})");
    GameObject* z = Instantiate("prefabs/Zombie", nullptr, Vec3{3, 4, 0}, &ov);
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"z.Awake", "z.OnEnable"})) << "inactive child stays asleep";
    auto* r = z->GetComponent<Recorder>();
    // The 7 replaces the prefab's 1. The prefab gives no speed, so 2.5 replaces the default of 1
    // from the class.
    EXPECT_EQ(r->number, 7);
    EXPECT_EQ(r->speed, 2.5f);
    EXPECT_EQ(z->transform().position(), Vec3(3, 4, 0));
    ASSERT_TRUE(r->peer) << "a prefab's references resolve inside its own tree";
    EXPECT_EQ(r->peer->gameObject()->name(), "Eyes");
    GameObject* z2 = Instantiate("prefabs/Zombie");
    EXPECT_EQ(z2->GetComponent<Recorder>()->number, 1) << "overrides never change the prefab itself";
}

TEST_F(PrefabTest, InstantiateUnderParentAndFailuresLeaveNothing) {
    GameObject* layout = GameObject::Create("Layout");
    GameObject* z = Instantiate("prefabs/Zombie", &layout->transform());
    ASSERT_NE(z, nullptr);
    EXPECT_EQ(z->transform().parent(), &layout->transform());
    // Counted once the good instance exists, so the later comparison covers just what the failing
    // calls leave behind.
    size_t before = rt.world().objectCount();
    // The good instance has logged its own Awake and OnEnable, which would spoil the check that
    // the failing calls ran no handler.
    Log().clear();
    Value bad = Parse(R"({"Recorder":{"number":"many"}})");
    // TryInstantiate returns the reason for a failure, while Instantiate turns the same failure
    // into a null pointer. Both get the bad override, so both paths are checked for leftovers.
    auto badNumber = TryInstantiate("prefabs/Zombie", nullptr, {}, &bad);
    ASSERT_FALSE(badNumber);
    EXPECT_NE(badNumber.error().ToString().find("Recorder.number"), std::string::npos) << badNumber.error().ToString();
    EXPECT_EQ(Instantiate("prefabs/Zombie", nullptr, {}, &bad), nullptr);
    EXPECT_EQ(rt.world().objectCount(), before);
    EXPECT_TRUE(Log().empty());
    auto missing = TryInstantiate("prefabs/NoSuch");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().ToString().find("prefabs/NoSuch"), std::string::npos);
    EXPECT_EQ(Instantiate("prefabs/NoSuch"), nullptr);
}

TEST_F(PrefabTest, SceneObjectsCanBePrefabInstancesWithOverrides) {
    Value defs = Parse(R"([{"name":"Z7","prefab":"prefabs/Zombie","position":[1,2],
                            "overrides":{"Recorder":{"number":9}}}])");
    auto r = BuildObjects(defs, nullptr, nullptr, "inline");
    ASSERT_TRUE(r) << r.error().ToString();
    World::Get().ActivateBuilt(r->objects);
    GameObject* z = GameObject::Find("Z7");
    ASSERT_NE(z, nullptr);
    // The tag comes from the prefab, while the name, position and number come from the scene
    // entry. A position of two numbers leaves z at 0.
    EXPECT_EQ(z->tag(), "Zombie");
    EXPECT_EQ(z->GetComponent<Recorder>()->number, 9);
    EXPECT_EQ(z->transform().position(), Vec3(1, 2, 0));
}

TEST_F(PrefabTest, BuildErrorsNameFileObjectAndFieldBeforeWhatIsWrong) {
    // The place (file, object path, component.field, item) is kept apart from
    // what is wrong, and the two print joined as "place: what".
    struct Case {
        const char* defs;
        const char* where;
        const char* message;
    } cases[] = {
        {R"([{"name":"A","components":[{"type":"Recorder","ids":[1,"x"]}]}])", "inline: object 'A': Recorder.ids: item 1",
         "expected a number, got string"},
        {R"([{"name":"A","components":[{"type":"Recorder","bogus":1}]}])", "inline: object 'A': Recorder.bogus",
         "unknown field"},
        {R"([{"name":"A","children":[{"name":"B","components":[{"type":"Recorder","peer":"Nowhere"}]}]}])",
         "inline: object 'A/B': Recorder.peer", "no object at path \"Nowhere\""},
        {R"([{"name":"A","position":[1]}])", "inline: object 'A': \"position\"", "expected an array of 2 or 3 numbers"},
        {R"([{"name":"A","components":[{"type":"Nothing"}]}])", "inline: object 'A'", "unknown component \"Nothing\""},
        {R"({"name":"A"})", "inline", "\"objects\" must be an array of object definitions"},
    };
    for (const Case& c : cases) {
        // Prints the JSON along with a failure, since the cases share the same assertion lines.
        SCOPED_TRACE(c.defs);
        size_t before = rt.world().objectCount();
        auto r = BuildObjects(Parse(c.defs), nullptr, nullptr, "inline");
        ASSERT_FALSE(r);
        // Items are counted from zero: ids [1,"x"] fails at "x", so where ends in "Recorder.ids:
        // item 1" and message says what was found there.
        EXPECT_EQ(r.error().where, c.where);
        EXPECT_EQ(r.error().message, c.message);
        EXPECT_EQ(r.error().ToString(), std::string(c.where) + ": " + c.message);
        EXPECT_EQ(rt.world().objectCount(), before) << "a failed build leaves nothing";
    }
}

}  // namespace

namespace {

// The reader recurses once per nesting level: a content file nested deeper
// than any real one is refused with its place, before it is read, at any depth.
TEST(ContentJson, NestingDeeperThanTheLimitIsRefusedWithItsPlace) {
    struct Case {
        int depth;
        bool ok;
    } cases[] = {{256, true}, {257, false}, {200000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        std::string text = "{\"a\": \"[[[[ in a string {{{{\",\n \"b\": ";
        // The outer object is the first level, so depth - 1 arrays are opened. Depth 256 means 255
        // brackets and is accepted; at depth 257 the 256th bracket is one level too many.
        for (int i = 0; i < c.depth - 1; ++i) text += '[';
        for (int i = 0; i < c.depth - 1; ++i) text += ']';
        text += "}";
        auto v = Value::ParseJson(text);
        EXPECT_EQ(static_cast<bool>(v), c.ok) << (v ? std::string() : v.error().ToString());
        if (!c.ok) {
            EXPECT_NE(v.error().ToString().find("deeper than 256"), std::string::npos) << v.error().ToString();
            EXPECT_NE(v.error().ToString().find("line 2, column 262"), std::string::npos) << v.error().ToString();
        }
    }
}

}  // namespace
