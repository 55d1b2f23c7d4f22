/*
 * Pins down when component handlers run and when objects go away. Recorder components write each
 * handler call to a shared log as id and handler name; a test makes objects, steps a Runtime frame
 * by frame and compares what Take returns with the expected order. Adding or activating calls
 * handlers at once, Start and the updates come with a frame, and teardown waits for the frame's
 * end. Further tests cover lookups, transforms under parents and the assertions on bad indices and
 * dead handles.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "Recorder.hpp"
#include "engine/object/World.hpp"
#include "engine/runtime/Runtime.hpp"

using namespace engine;
using testing_support::Log;
using testing_support::Quiet;
using testing_support::Recorder;

namespace {

// GoogleTest builds a new fixture for each test, so each has its own Runtime. The log is shared by
// all of them and has to be emptied; SetUp does this after rt has been constructed.
class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override { Log().clear(); }
    // 0.02 s frames: exactly one fixed step per frame.
    Runtime rt{RuntimeConfig{0.02}};
};

// Returns the log and empties it, so each call gives only what was written since the one before. A
// bare Take() discards the entries of the setup steps.
std::vector<std::string> Take() {
    auto v = Log();
    Log().clear();
    return v;
}

TEST_F(LifecycleTest, FrameOrderOfOneComponent) {
    auto* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    (void)r;
    // Awake and OnEnable run inside AddComponent, before any frame; Start waits for the first
    // frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Awake", "r.OnEnable"}));
    rt.RunFrame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
    Destroy(go);
    EXPECT_TRUE(Take().empty()) << "destroy is deferred";
    rt.RunFrame();
    // The object still gets all its updates in the frame after Destroy; OnDisable and OnDestroy
    // follow at the end of that frame.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.FixedUpdate", "r.Update", "r.LateUpdate", "r.OnDisable",
                                                "r.OnDestroy"}));
}

TEST_F(LifecycleTest, HandlesReadNoneOnlyAfterTeardown) {
    auto* go = GameObject::Create("A");
    Handle<GameObject> h = go;
    Handle<Recorder> hc = go->AddComponent<Recorder>();
    Destroy(go);
    EXPECT_TRUE(h) << "still there until the end of the frame";
    EXPECT_TRUE(h->IsBeingDestroyed());
    rt.RunFrame();
    EXPECT_FALSE(h);
    EXPECT_FALSE(hc);
    EXPECT_EQ(h.Get(), nullptr);
    // A new object may reuse the slot; the old handle must not see it.
    auto* other = GameObject::Create("B");
    EXPECT_FALSE(h);
    // Even if "B" sits in the old slot, the handle must tell the two objects apart and not go by
    // the slot alone.
    EXPECT_NE(h.Get(), other);
}

// A scene unloaded in the frame its objects were made (a level left at
// once) takes the components still waiting for their first frame with it:
// the next frame starts nothing of them and reads nothing freed.
TEST_F(LifecycleTest, ComponentsWaitingForTheirFirstFrameGoWithAnUnloadedScene) {
    Scene* base = rt.world().CreateScene("Base");
    Scene* level = rt.world().CreateScene("Level");
    auto* kept = GameObject::Create("Kept", base)->AddComponent<Recorder>();
    // The recorders in the other scene keep the default id "r", so the counts below can tell
    // "kept.Start" from "r.Start".
    kept->id = "kept";
    for (int i = 0; i < 3; ++i) GameObject::Create("Gone" + std::to_string(i), level)->AddComponent<Recorder>();
    Take();
    rt.world().UnloadScene(level);
    // Drops what the unload itself wrote, leaving only the entries of the next frame to be
    // counted.
    Take();
    rt.RunFrame();
    const auto log = Take();
    EXPECT_EQ(std::count(log.begin(), log.end(), "kept.Start"), 1) << ::testing::PrintToString(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "r.Start"), 0) << "nothing of the unloaded scene starts";
}

TEST_F(LifecycleTest, InactiveObjectWakesOnActivation) {
    auto* parent = GameObject::Create("P");
    auto* child = GameObject::Create("C");
    child->transform().SetParent(&parent->transform());
    parent->SetActive(false);
    Log().clear();
    // The object is inactive, so Awake has not run when the id is set, and the later entries read
    // "c.Awake" and not "r.Awake".
    child->AddComponent<Recorder>()->id = "c";
    EXPECT_TRUE(Take().empty()) << "no Awake on an inactive object";
    EXPECT_FALSE(child->activeInHierarchy());
    rt.RunFrame();
    EXPECT_TRUE(Take().empty());
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    parent->SetActive(false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnDisable"}));
    // Awake runs once in a component's life, so the second activation gives OnEnable alone. Start
    // is still owed, because no frame has run while the object was active, and it comes first in
    // the next one.
    parent->SetActive(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"c.OnEnable"}));
    rt.RunFrame();
    EXPECT_EQ(Take().front(), "c.Start");
}

TEST_F(LifecycleTest, DisabledComponentAwakesButDoesNotRun) {
    auto* go = GameObject::Create("A");
    auto* r = go->AddComponent<Recorder>();
    r->SetEnabled(false);
    // Discards the calls made while adding and disabling; Awake ran before SetEnabled(false).
    Take();
    rt.RunFrame();
    EXPECT_TRUE(Take().empty()) << "no Start and no updates while disabled";
    r->SetEnabled(true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.OnEnable"}));
    rt.RunFrame();
    // Start was held back, not lost: it runs in the first frame in which the component is enabled.
    EXPECT_EQ(Take(), (std::vector<std::string>{"r.Start", "r.FixedUpdate", "r.Update", "r.LateUpdate"}));
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateRunsFromNextFrame) {
    // Creates an object in the middle of the update pass; done limits it to one, so the second
    // frame's log holds a single recorder.
    struct Spawner : Component {
        bool done = false;
        void Update() override {
            if (done) return;
            done = true;
            auto* go = GameObject::Create("Spawned");
            go->AddComponent<Recorder>()->id = "s";
        }
    };
    GameObject::Create("Spawner")->AddComponent<Spawner>();
    rt.RunFrame();
    auto first = Take();
    EXPECT_EQ(first, (std::vector<std::string>{"r.Awake", "r.OnEnable"}))
        << "id is set after AddComponent returns, so the first calls carry the default id";
    // The new component joins neither the rest of the first frame's update pass nor its
    // LateUpdate. Its Start and all its updates come in this frame, by now under the id "s".
    rt.RunFrame();
    EXPECT_EQ(Take(), (std::vector<std::string>{"s.Start", "s.FixedUpdate", "s.Update", "s.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyDuringUpdateOfAnotherKeepsPassIntact) {
    // Calls Destroy in every frame. In the second frame the victim is gone and the handle gives
    // nullptr, so Destroy must accept null.
    struct Killer : Component {
        Handle<GameObject> victim;
        void Update() override { Destroy(victim.Get()); }
    };
    auto* a = GameObject::Create("A");
    auto* b = GameObject::Create("B");
    a->AddComponent<Killer>()->victim = b;
    b->AddComponent<Recorder>()->id = "b";
    rt.RunFrame();
    auto log = Take();
    // b still updates in the frame it is destroyed; it is torn down at the end.
    EXPECT_NE(std::find(log.begin(), log.end(), "b.Update"), log.end());
    // The last entry being OnDestroy shows that teardown follows all updates of the frame.
    EXPECT_EQ(log.back(), "b.OnDestroy");
    rt.RunFrame();
    EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, OnlyOverriddenHandlersAreListed) {
    // Which handlers a type overrides is worked out at compile time as a set of bits. Quiet has no
    // update handler, so three frames add nothing to its "quiet.Awake".
    static_assert(UpdateKindsOf<Quiet>() == kUpdateNone);
    static_assert(UpdateKindsOf<Recorder>() == (kUpdateFixed | kUpdateFrame | kUpdateLate));
    GameObject::Create("Q")->AddComponent<Quiet>();
    rt.RunFrames(3);
    EXPECT_EQ(Take(), (std::vector<std::string>{"quiet.Awake"}));
}

TEST_F(LifecycleTest, FixedStepsFollowScaledTime) {
    Runtime r2{RuntimeConfig{0.05}};  // 2.5 fixed steps per frame on average
    // Create names no runtime: the object made here is expected to run in r2's frames, although
    // the fixture's rt still exists.
    auto* go = GameObject::Create("A");
    go->AddComponent<Recorder>();
    Take();
    int fixed = 0;
    for (int i = 0; i < 4; ++i) {
        r2.RunFrame();
        // The comparison adds 1 for a match and 0 otherwise. Steps are summed over four frames
        // because 0.05 / 0.02 is no whole number, so single frames differ in their count.
        for (auto& s : Take()) fixed += s == "r.FixedUpdate";
    }
    EXPECT_EQ(fixed, 10);  // 0.2 s of scaled time / 0.02
    r2.clock().timeScale = 0.f;
    r2.RunFrames(5);
    for (auto& s : Take()) EXPECT_NE(s, "r.FixedUpdate") << "no fixed steps at time scale 0";
}

TEST_F(LifecycleTest, FindByTypeNameAndTag) {
    auto* a = GameObject::Create("Alpha");
    a->SetTag("Player");
    auto* b = GameObject::Create("Beta");
    b->transform().SetParent(&a->transform());
    auto* rb = b->AddComponent<Recorder>();
    EXPECT_EQ(GameObject::Find("Beta"), b);
    EXPECT_EQ(GameObject::Find("Alpha/Beta"), b);
    EXPECT_EQ(GameObject::Find("/Alpha/Beta"), b);
    EXPECT_EQ(GameObject::FindWithTag("Player"), a);
    EXPECT_EQ(FindObjectOfType<Recorder>(), rb);
    // The search goes below the object it starts from: Alpha has no Recorder, its child has. The
    // parent search on the next line starts with the component's own object.
    EXPECT_EQ(a->GetComponentInChildren<Recorder>(), rb);
    EXPECT_EQ(rb->GetComponentInParent<Recorder>(), rb);
    // Deactivating the parent makes Beta inactive in the hierarchy too, so the lookups below miss
    // it unless they are told to include inactive objects, as the true argument does.
    a->SetActive(false);
    EXPECT_EQ(GameObject::Find("Beta"), nullptr) << "inactive objects are not found";
    EXPECT_EQ(FindObjectOfType<Recorder>(), nullptr);
    EXPECT_EQ(FindObjectOfType<Recorder>(true), rb);
    EXPECT_EQ(b->transform().Find(""), nullptr);
}

TEST_F(LifecycleTest, TransformsComposeWithParents) {
    auto* p = GameObject::Create("P");
    auto* c = GameObject::Create("C");
    p->transform().SetPosition({10, 5, 0});
    p->transform().SetLocalScale({2, 2, 1});
    c->transform().SetParent(&p->transform(), false);
    c->transform().SetLocalPosition({1, 1, 0});
    // The parent scales the local position, then adds its own: 10 + 2 * 1 = 12 and 5 + 2 * 1 = 7.
    EXPECT_EQ(c->transform().position(), Vec3(12, 7, 0));
    // Taken before the parent moves; the child's stamp must grow although nothing was called on
    // the child itself.
    uint32_t stamp = c->transform().changeStamp();
    p->transform().Translate({1, 0, 0});
    EXPECT_GT(c->transform().changeStamp(), stamp) << "a moved parent moves its children";
    EXPECT_EQ(c->transform().position(), Vec3(13, 7, 0));
    c->transform().SetParent(nullptr);  // world position stays
    EXPECT_EQ(c->transform().position(), Vec3(13, 7, 0));
    EXPECT_FALSE(p->transform().SetParent(&p->transform())) << "no parenting under oneself";
}

// Under a parent, SetPosition stores what the parent's inverse mapping gives
// and position() reads what its forward mapping gives, to the bit (a root
// parent without scale or rotation takes a shorter path both ways), so a body
// stepped under the game manager's object lands where it always has.
TEST_F(LifecycleTest, PositionUnderAParentIsItsMappingsToTheBit) {
    // One parent setup; its values are set as local ones, so with underAnother the parent's world
    // position also includes that of "Grand": -2.5 + 10.37 = 7.87 in x.
    struct Parent {
        const char* what;
        Vec3 position;
        Vec3 scale;
        float rotation;
        bool underAnother;
    };
    // The rows lie on both sides of the condition for the shorter path: no scale and no rotation,
    // one of them alone, a scale in z only, -0, which compares equal to 0 but has other bits, and
    // a parent that is not a root.
    const Parent parents[] = {
        {"an unscaled, unrotated root at the origin", {0, 0, 0}, {1, 1, 1}, 0.f, false},
        {"an unscaled, unrotated root at an offset", {10.37f, -4.1f, 0.5f}, {1, 1, 1}, 0.f, false},
        {"a root rotated by -0", {3.3f, 1.1f, 0}, {1, 1, 1}, -0.f, false},
        {"a scaled root", {10.37f, -4.1f, 0}, {2, 0.5f, 1}, 0.f, false},
        {"a root scaled in z alone", {1.f, 2.f, 0}, {1, 1, 3}, 0.f, false},
        {"a rotated root", {10.37f, -4.1f, 0}, {1, 1, 1}, 30.f, false},
        {"an unscaled, unrotated parent that has a parent", {10.37f, -4.1f, 0}, {1, 1, 1}, 0.f, true},
    };
    const Vec3 points[] = {{0, 0, 0}, {-0.f, -0.f, 0}, {96.16f, 59.46f, 0}, {-1e-7f, 3e5f, -0.f}, {0.1f, 0.2f, 0.3f}};
    // Compares the stored bits, since == takes -0.f and 0.f as equal and would hide a lost sign.
    // The copy fits only while a Vec3 is exactly three 32-bit floats.
    auto bits = [](Vec3 v) {
        std::array<uint32_t, 3> b;
        std::memcpy(b.data(), &v, sizeof v);
        return b;
    };
    auto* grand = GameObject::Create("Grand");
    grand->transform().SetPosition({-2.5f, 7.f, 0});
    for (const Parent& p : parents) {
        auto* parent = GameObject::Create("Parent");
        if (p.underAnother) parent->transform().SetParent(&grand->transform(), false);
        parent->transform().SetLocalPosition(p.position);
        parent->transform().SetLocalScale(p.scale);
        parent->transform().SetLocalRotation(p.rotation);
        auto* child = GameObject::Create("Child");
        child->transform().SetParent(&parent->transform(), false);
        for (Vec3 at : points) {
            child->transform().SetLocalPosition({123.f, 456.f, 789.f});  // so every SetPosition writes
            child->transform().SetPosition(at);
            const Vec3 local = child->transform().localPosition();
            // The expected values come from the parent's own mappings and not from fixed numbers,
            // so both paths must round in the same way.
            EXPECT_EQ(bits(local), bits(parent->transform().InverseTransformPoint(at)))
                << p.what << ", world point (" << at.x << ", " << at.y << ", " << at.z << ")";
            EXPECT_EQ(bits(child->transform().position()), bits(parent->transform().TransformPoint(local)))
                << p.what << ", read back from world point (" << at.x << ", " << at.y << ", " << at.z << ")";
        }
    }
}

TEST_F(LifecycleTest, DestroyedParentTakesChildrenAndHandlersRunChildrenToo) {
    auto* p = GameObject::Create("P");
    auto* c = GameObject::Create("C");
    c->transform().SetParent(&p->transform());
    p->AddComponent<Recorder>()->id = "p";
    c->AddComponent<Recorder>()->id = "c";
    Handle<GameObject> hc = c;
    Destroy(c);  // queued twice: once directly, once through the parent
    Destroy(p);
    Take();
    rt.RunFrame();
    auto log = Take();
    // Gives an entry's place in the log, or log.size() if it is absent, so a missing OnDisable
    // fails the comparisons below.
    auto pos = [&](const std::string& s) { return std::find(log.begin(), log.end(), s) - log.begin(); };
    EXPECT_LT(pos("p.OnDisable"), pos("p.OnDestroy"));
    EXPECT_LT(pos("c.OnDisable"), pos("c.OnDestroy"));
    // Queued directly and again through its parent, the child must still be torn down just once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "c.OnDestroy"), 1);
    EXPECT_FALSE(hc);
}

}  // namespace

namespace {
// A different parameter list makes this a new function and not an override, so the type must not
// be listed for updates; the static_assert below stops the build if it is.
struct HidesUpdate : engine::Component {
    int calls = 0;
    void Update(float) { ++calls; }  // not the per-frame handler: it hides it
};
static_assert(engine::UpdateKindsOf<HidesUpdate>() == engine::kUpdateNone);
}  // namespace

// A child index out of range and dereferencing a handle to no object are
// programming errors: a debug build stops there naming the place; a release
// build answers nullptr.
TEST_F(LifecycleTest, ChildIndexOutOfRangeAndDeadHandlesAreAssertedThenAnswerNull) {
    // In this style the child process of a death test runs the test program anew up to the
    // statement, and is no plain fork of a process that may have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto* parent = GameObject::Create("P");
    auto* child = GameObject::Create("C");
    child->transform().SetParent(&parent->transform(), false);
    Handle<GameObject> gone = GameObject::Create("Gone");
    Destroy(gone.Get());
    // Destroy only queues the object; the handle is dead once this frame has ended.
    rt.RunFrame();
    ASSERT_FALSE(gone);

    // Starts as a valid pointer, so the nullptr check further down proves that GetChild's answer
    // was stored.
    Transform* got = &parent->transform();
    // With one child only index 0 is valid: these are below the range, just past its end and far
    // beyond it.
    for (int i : {-1, 1, 5}) {
        SCOPED_TRACE(i);
        EXPECT_DEBUG_DEATH(got = parent->transform().GetChild(i),
                           "Transform\\.hpp:[0-9]+: assertion failed: Transform::GetChild: index out of range");
    }
    GameObject* deref = parent;
    // In a debug build the statement runs in a child process, so its assignment never reaches
    // deref here. In a release build it runs in this process, which is why the nullptr checks are
    // compiled only under NDEBUG.
    EXPECT_DEBUG_DEATH(deref = gone.operator->(), "Object\\.hpp:[0-9]+: assertion failed: Handle: dereferenced");
#ifdef NDEBUG
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(deref, nullptr);
#endif
    EXPECT_EQ(parent->transform().GetChild(0), &child->transform());
    Handle<GameObject> live = parent;
    EXPECT_EQ(live->name(), "P") << "a live handle dereferences as before";
}
