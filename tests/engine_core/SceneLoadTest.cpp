/*
 * Drives scene loading from JSON files on disk to live objects. Each test writes its scenes into a
 * temporary content folder, and SceneManager finds them there by name. LoadSceneNow has the
 * objects ready when it returns, while LoadSceneAsync returns an operation whose progress, isDone,
 * failed and error change as the runtime runs frames. The content root is shared by the whole
 * process, so the fixture saves it and puts it back. Results are read from the scene list, from
 * lookups by name and from the Recorder log.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Recorder.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Resources.hpp"
#include "engine/scene/SceneManager.hpp"

using namespace engine;
using testing_support::Log;
using testing_support::Recorder;

namespace {

class SceneLoadTest : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::Register();
        Log().clear();
        // The process id keeps test processes that run side by side out of each other's folder.
        // Tests within one process use the same path one after another, and TearDown empties it
        // between them.
        _dir = std::filesystem::temp_directory_path() / ("gv_scenes_" + std::to_string(::getpid()));
        std::filesystem::create_directories(_dir / "scenes");
        // Has to be read before SetRoot replaces it, or TearDown would have nothing to restore.
        _oldRoot = Resources::Root();
        Resources::SetRoot(_dir.string());
    }
    void TearDown() override {
        // The root is moved back first, so it does not name a deleted folder.
        Resources::SetRoot(_oldRoot);
        std::filesystem::remove_all(_dir);
    }
    // The stream is a temporary, so the file is closed at the end of the statement and can be
    // loaded straight away. A file of the same name is replaced. Folders within name must exist
    // already; SetUp makes "scenes".
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(_dir / name) << text;
    }
    std::filesystem::path _dir;
    std::string _oldRoot;
    Runtime rt{RuntimeConfig{0.02}};
    // Declared after rt because it is built from it. Members are destroyed in reverse order, so sm
    // also goes before rt.
    SceneManager sm{rt};
};

TEST_F(SceneLoadTest, AsyncLoadCompletesOverFramesWithProgressReachingOne) {
    Write("scenes/Menu.json", R"({"objects":[{"name":"A","components":[{"type":"Recorder","id":"a"}]}]})");
    auto op = sm.LoadSceneAsync("Menu");
    std::vector<float> progress;
    bool completedCalled = false;
    // Stores isDone instead of plain true, so the check below also shows that the flag is set
    // before the callbacks run.
    op->completed.push_back([&](AsyncOperation& o) { completedCalled = o.isDone; });
    // The limit of ten frames makes a load that does not finish fail at the next assertion instead
    // of hanging the test.
    for (int i = 0; i < 10 && !op->isDone; ++i) {
        rt.RunFrame();
        // Sampled after each frame, the finishing one included, so the last sample has to be 1.
        progress.push_back(op->progress);
    }
    ASSERT_TRUE(op->isDone);
    EXPECT_FALSE(op->failed) << op->error;
    EXPECT_TRUE(completedCalled);
    EXPECT_GE(progress.size(), 2u) << "a load takes more than one frame";
    EXPECT_EQ(progress.back(), 1.f);
    // Progress may stand still between two frames but must not go back.
    for (size_t i = 1; i < progress.size(); ++i) EXPECT_LE(progress[i - 1], progress[i]);
    EXPECT_EQ(sm.GetActiveScene()->name(), "Menu");
    EXPECT_NE(GameObject::Find("A"), nullptr);
}

TEST_F(SceneLoadTest, LifecycleOrderAcrossASceneLoad) {
    Write("scenes/One.json", R"({"objects":[
        {"name":"A","components":[{"type":"Recorder","id":"a"}]},
        {"name":"B","components":[{"type":"Recorder","id":"b"}]}]})");
    Write("scenes/Two.json", R"({"objects":[{"name":"C","components":[{"type":"Recorder","id":"c"}]}]})");
    ASSERT_TRUE(sm.LoadSceneNow("One", LoadSceneMode::Single));
    // Lets the objects of One get through their first frame, so that after the clear the log holds
    // just what the switch to Two causes.
    rt.RunFrame();
    Log().clear();
    auto op = sm.LoadSceneAsync("Two", LoadSceneMode::Single);
    while (!op->isDone) rt.RunFrame();
    std::vector<std::string> log = Log();
    // A missing line is reported but does not stop the test. Its position is then log.size(),
    // which lies behind the real lines.
    auto pos = [&](const std::string& s) {
        auto it = std::find(log.begin(), log.end(), s);
        EXPECT_NE(it, log.end()) << s;
        return it - log.begin();
    };
    // All Awakes of a load come before its OnEnables; the old scene is torn
    // down before the new one wakes.
    EXPECT_LT(pos("a.OnDestroy"), pos("c.Awake"));
    EXPECT_LT(pos("b.OnDestroy"), pos("c.Awake"));
    EXPECT_LT(pos("a.OnDisable"), pos("a.OnDestroy"));
    EXPECT_LT(pos("c.Awake"), pos("c.OnEnable"));
    // The frame a load completes in runs the new objects' first frame at once:
    // loads finish before the first-frame handlers.
    std::vector<std::string> tail(log.begin() + pos("c.Awake"), log.end());
    // The slice runs to the end of the log, so an exact match also shows that nothing else
    // follows, neither a late line from One nor a second frame of Two.
    EXPECT_EQ(tail, (std::vector<std::string>{"c.Awake", "c.OnEnable", "c.Start", "c.FixedUpdate", "c.Update",
                                              "c.LateUpdate"}));
}

TEST_F(SceneLoadTest, AdditiveLoadKeepsOthersAndPersistentObjectsSurviveSingleLoads) {
    Write("scenes/Main.json", R"({"objects":[{"name":"App","components":[{"type":"Recorder","id":"app"}]}]})");
    Write("scenes/Common.json", R"({"objects":[{"name":"Shared"}]})");
    Write("scenes/Level.json", R"({"objects":[{"name":"Thing"}]})");
    ASSERT_TRUE(sm.LoadSceneNow("Main", LoadSceneMode::Single));
    // Has to come before the Single load of Level, which destroys what the loaded scenes still
    // own.
    DontDestroyOnLoad(GameObject::Find("App"));
    auto op = sm.LoadSceneAsync("Common", LoadSceneMode::Additive);
    while (!op->isDone) rt.RunFrame();
    EXPECT_EQ(sm.sceneCount(), 2);
    EXPECT_EQ(sm.GetActiveScene()->name(), "Main") << "an additive load does not change the active scene";
    op = sm.LoadSceneAsync("Level", LoadSceneMode::Single);
    while (!op->isDone) rt.RunFrame();
    // Main and Common are both gone. App lives on without its scene and adds nothing to the count.
    EXPECT_EQ(sm.sceneCount(), 1);
    EXPECT_NE(GameObject::Find("App"), nullptr);
    EXPECT_EQ(GameObject::Find("Shared"), nullptr);
    EXPECT_NE(GameObject::Find("Thing"), nullptr);
    auto un = sm.UnloadSceneAsync("Level");
    while (!un->isDone) rt.RunFrame();
    EXPECT_FALSE(un->failed);
    EXPECT_EQ(GameObject::Find("Thing"), nullptr);
}

TEST_F(SceneLoadTest, BrokenScenesFailCleanlyNamingFileObjectAndField) {
    // expect is looked for as a part of op->error, so a case may give just the field, or the
    // object path as well, or the file and line, as the syntax error does.
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {R"({"objects":[{"name":"A","components":[{"type":"Nope"}]}]})", "unknown component \"Nope\""},
        {R"({"objects":[{"name":"A","components":[{"type":"Recorder","bogus":1}]}]})", "Recorder.bogus: unknown field"},
        {R"({"objects":[{"name":"A","components":[{"type":"Recorder","number":"x"}]}]})", "Recorder.number: expected a number"},
        {R"({"objects":[{"name":"A","children":[{"name":"B","components":[{"type":"Recorder","target":"Nowhere"}]}]}]})",
         "object 'A/B': Recorder.target: no object at path \"Nowhere\""},
        {R"({"objects":[{"name":"A", "layer":"NoSuchLayer"}]})", "unknown layer"},
        {R"({"objects":[{"name":"A","components":[{"type":"Recorder","number":1e300}]}]})",
         "object 'A': Recorder.number: the number 1e+300 is out of range"},
        {R"({"objects":[{"name":"A","components":[{"type":"Recorder","number":4294967336}]}]})",
         "Recorder.number: the number 4294967336 is out of range"},
        {R"({"objects":[{"name":"A","components":[{"type":"Recorder","number":2.5}]}]})",
         "Recorder.number: expected a whole number"},
        {R"({"objects":[{"name":"A","components":[{"type":"Recorder","ids":[1,-1e19]}]}]})", "Recorder.ids"},
        {R"({"objects":[{"name":"A",}]})", "scenes/Bad.json: line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case overwrites the same file, so the load has to read what is on disk now and not
        // what an earlier case left.
        Write("scenes/Bad.json", c.text);
        size_t before = rt.world().objectCount();
        // An additive load tears nothing down, so the object count must come back to exactly the
        // value taken before.
        auto op = sm.LoadSceneAsync("Bad", LoadSceneMode::Additive);
        for (int i = 0; i < 10 && !op->isDone; ++i) rt.RunFrame();
        ASSERT_TRUE(op->isDone);
        EXPECT_TRUE(op->failed);
        // The numeric cases guard against silent conversion. 4294967336 is 2^32 + 40, so cutting
        // it to 32 bits would give a believable 40, and 2.5 would become 2; both have to be
        // errors.
        EXPECT_NE(op->error.find(c.expect), std::string::npos) << op->error;
        EXPECT_EQ(rt.world().objectCount(), before) << "nothing half-loaded";
        EXPECT_EQ(sm.GetSceneByName("Bad"), nullptr);
        EXPECT_TRUE(Log().empty()) << "no handler ran";
    }
    // A name without a file still yields an operation. The failure is read from it after frames
    // have run, not from a null return.
    auto op = sm.LoadSceneAsync("Missing");
    rt.RunFrames(2);
    EXPECT_TRUE(op->failed);
    EXPECT_NE(op->error.find("no scene named \"Missing\""), std::string::npos);
    EXPECT_NE(op->error.find("looked for scenes/Missing.json under the content folder " + Resources::Root()),
              std::string::npos)
        << op->error;
    // A name that climbs out of the content folder counts as no scene.
    EXPECT_FALSE(sm.SceneExists("../etc/passwd"));
}

TEST_F(SceneLoadTest, ReferencesResolveRegardlessOfFileOrder) {
    // First refers to objects that stand after it in the file, so its paths can be resolved only
    // once those objects exist.
    Write("scenes/Refs.json", R"({"objects":[
        {"name":"First","components":[{"type":"Recorder","id":"f","target":"Second/Inner","peer":"Second",
                                        "ids":[3,1,2],"offset":[0.5,-1]}]},
        {"name":"Second","components":[{"type":"Recorder","id":"s"}],
         "children":[{"name":"Inner","active":false}]}]})");
    ASSERT_TRUE(sm.LoadSceneNow("Refs", LoadSceneMode::Single));
    auto* f = GameObject::Find("First")->GetComponent<Recorder>();
    ASSERT_NE(f, nullptr);
    ASSERT_TRUE(f->target);
    EXPECT_EQ(f->target->name(), "Inner");
    // An inactive object can still be the target of a reference.
    EXPECT_FALSE(f->target->activeInHierarchy());
    // The type of the handle decides what a path yields: peer is a handle to a Recorder, so
    // "Second" leads to the component on that object, while target receives the object itself.
    EXPECT_EQ(f->peer.Get(), GameObject::Find("Second")->GetComponent<Recorder>());
    EXPECT_EQ(f->ids, (std::vector<int>{3, 1, 2}));
    EXPECT_EQ(f->offset, Vec2(0.5f, -1.f));
}

TEST_F(SceneLoadTest, CodeBuiltScenesAndSceneNamesThatEscapeTheRootAreRefused) {
    // The builder reports what it made through out. Gen has no parent, so it goes into both
    // objects and roots.
    sm.RegisterBuilder("Generated", [](Scene& s, BuildResult& out) -> Result<void> {
        GameObject* go = World::Get().CreateObject("Gen", &s, true);
        out.objects.push_back(go);
        out.roots.push_back(go);
        return {};
    });
    EXPECT_TRUE(sm.SceneExists("Generated"));
    // No file of this name was written, so finding Gen afterwards shows that the builder supplied
    // the scene.
    auto op = sm.LoadSceneAsync("Generated");
    while (!op->isDone) rt.RunFrame();
    EXPECT_NE(GameObject::Find("Gen"), nullptr);
    auto bad = sm.LoadSceneAsync("../../secret");
    rt.RunFrame();
    EXPECT_TRUE(bad->failed);
}

}  // namespace
