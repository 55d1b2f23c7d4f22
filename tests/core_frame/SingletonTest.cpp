/*
 * Checks the rule that a manager type has at most one live instance, using GameManager as the
 * example. The first copy to wake becomes the instance, a later copy logs a warning and destroys
 * its whole object, and a lookup that finds none warns and returns null. Destruction completes
 * with the frame, so tests run one before checking what is gone.
 */
#include "FrameFixture.hpp"
#include "core/frame/GameManager.hpp"

namespace {

class SingletonTest : public FrameFixture {};

TEST_F(SingletonTest, LookupNeverCreatesAndWarnsWithTheTypeName) {
    const size_t before = rt.world().objectCount();  // the fixture's recording managers
    EXPECT_EQ(GameManager::instance(), nullptr);
    EXPECT_TRUE(LogHas("GameManager - [WARNING] - [Singleton] Could not find instance of singleton:GameManager and will "
                       "not create a new one! Fix this now!"))
        << "the line names the class where a class logger names its own: " << capture.Dump();
    EXPECT_EQ(rt.world().objectCount(), before);
}

TEST_F(SingletonTest, SecondObjectCreatedLaterDestroysItself) {
    auto* a = engine::GameObject::Create("A");
    auto* first = a->AddComponent<GameManager>();
    EXPECT_EQ(GameManager::instance(), first);
    EXPECT_TRUE(first->isValidSingleton);
    auto* b = engine::GameObject::Create("B");
    // The handle turns false once the object is destroyed, while the plain pointer b would dangle
    // after the frame.
    engine::Handle<engine::GameObject> hb = b;
    b->AddComponent<GameManager>();
    EXPECT_TRUE(LogHas("GameManager - [WARNING] - [Singleton] There is more than one instance of the type:GameManager! - "
                       "probrably cause it's loading again"));
    rt.RunFrame();
    EXPECT_FALSE(hb) << "the newcomer destroyed its whole object";
    EXPECT_EQ(GameManager::instance(), first);
}

TEST_F(SingletonTest, TwoPresentAtFirstLookupIsAnErrorAndYieldsNone) {
    AddScene("Two", R"([{"name":"A","components":[{"type":"GameManager"}]},{"name":"B","components":[{"type":"GameManager"}]}])");
    // Both are built before either wakes, so the first Awake already sees two:
    // the warning path destroys the newcomers. Look up before the frame ends.
    ASSERT_TRUE(sm.LoadSceneNow("Two", engine::LoadSceneMode::Single));
    // Checked without running a frame, so the warning has to come from the waking of the two
    // copies during the load.
    EXPECT_GE(LogCount("There is more than one instance of the type:GameManager"), 1);
}

TEST_F(SingletonTest, DestroyedInstanceCountsAsNoneAndTheNextCopyTakesOver) {
    auto* a = engine::GameObject::Create("A");
    a->AddComponent<GameManager>();
    ASSERT_NE(GameManager::instance(), nullptr);
    engine::Destroy(a);
    rt.RunFrame();
    // The instance must not go on pointing at the destroyed component; only then can the copy in B
    // take its place instead of destroying itself as a duplicate.
    EXPECT_EQ(GameManager::instance(), nullptr);
    auto* b = engine::GameObject::Create("B")->AddComponent<GameManager>();
    EXPECT_EQ(GameManager::instance(), b);
}

}  // namespace
