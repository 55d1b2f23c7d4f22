/*
 * Runs scene loads and unloads as queued operations, advancing only the front one, by one stage
 * per SceneLoad phase. The async calls merely append a Pending and return its shared
 * AsyncOperation; Tick hands the front Pending to Stage until that answers true, then drops it.
 * What one stage finds or builds is kept in the Pending for the next, and every ending goes
 * through Finish, which publishes the outcome. LoadSceneNow drives the same stages in a loop,
 * outside the queue.
 */
#include "engine/scene/SceneManager.hpp"

#include <cassert>

#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Resources.hpp"

namespace engine {

namespace {
SceneManager* gCurrent = nullptr;
}

// Managers nest: each remembers the one that was current before it, and the destructor puts that
// one back. This relies on managers being destroyed in reverse order of construction.
SceneManager::SceneManager(Runtime& rt) : _rt(rt) {
    _previous = gCurrent;
    gCurrent = this;
    _hook = _rt.ConnectHook(Phase::SceneLoad, 0, [this] { Tick(); });
}

SceneManager::~SceneManager() {
    // The hook's callback captures this, so it is cut first.
    _hook.Disconnect();
    if (gCurrent == this) gCurrent = _previous;
}

SceneManager* SceneManager::Current() { return gCurrent; }
SceneManager& SceneManager::Get() {
    assert(gCurrent && "no SceneManager");
    return *gCurrent;
}

void SceneManager::RegisterBuilder(const std::string& name, Builder b) {
    // A second builder under the same name replaces the first, so names in the list stay unique.
    for (auto& [n, old] : _builders)
        if (n == name) {
            old = std::move(b);
            return;
        }
    _builders.emplace_back(name, std::move(b));
}

void SceneManager::RegisterFileLoader(const std::string& folder, const std::string& extension, FileLoader l) {
    _loaders.push_back({folder, extension, std::move(l)});
}

// Looks in the same places as stage 0 of Stage, so the two must change together. A true answer
// means a source was found, not that its content parses or builds.
bool SceneManager::SceneExists(const std::string& name) const {
    if (!Resources::IsSafeName(name)) return false;
    for (const auto& [n, b] : _builders)
        if (n == name) return true;
    if (Resources::Exists("scenes/" + name + ".json")) return true;
    for (const auto& l : _loaders)
        if (Resources::Exists(l.folder + "/" + name + "." + l.extension)) return true;
    return false;
}

AsyncOperationPtr SceneManager::LoadSceneAsync(const std::string& name, LoadSceneMode mode) {
    auto p = std::make_unique<Pending>();
    p->op = std::make_shared<AsyncOperation>();
    p->op->sceneName = name;
    p->mode = mode;
    AsyncOperationPtr op = p->op;
    _ops.push_back(std::move(p));
    return op;
}

AsyncOperationPtr SceneManager::UnloadSceneAsync(const std::string& name) {
    auto p = std::make_unique<Pending>();
    p->op = std::make_shared<AsyncOperation>();
    p->op->sceneName = name;
    // The mode is left alone here because the unload branch of Stage returns before anything reads
    // it.
    p->unload = true;
    AsyncOperationPtr op = p->op;
    _ops.push_back(std::move(p));
    return op;
}

// A successful load takes three Stage calls: false, false, then true. It does not wait for
// operations already in the queue.
Result<void> SceneManager::LoadSceneNow(const std::string& name, LoadSceneMode mode) {
    Pending p;
    p.op = std::make_shared<AsyncOperation>();
    p.op->sceneName = name;
    p.mode = mode;
    while (!Stage(p)) {
    }
    if (p.op->failed) return Error{"", p.op->error};
    return {};
}

void SceneManager::Tick() {
    // Operations run one after another, one stage per frame, in request order.
    if (_ops.empty()) return;
    // Each Pending is held by pointer, so this reference stays valid when a callback inside Stage
    // queues another operation and the list grows. The entry is erased only after Stage returns,
    // so IsLoading() is still true during the completed callbacks.
    Pending& p = *_ops.front();
    if (Stage(p)) _ops.erase(_ops.begin());
}

Result<void> SceneManager::BuildScene(Pending& p) {
    const std::string& name = p.op->sceneName;
    // Builders are tried before the loader and the parsed JSON, matching the precedence of stage
    // 0.
    for (auto& [n, b] : _builders)
        if (n == name) return b(*p.scene, p.built);
    if (p.loader) return (*p.loader)(p.resource, *p.scene, p.built);
    const Value* objs = p.parsed.IsObject() ? p.parsed.Find("objects") : nullptr;
    if (!objs) return Error{p.resource, "a scene file holds { \"objects\": [ ... ] }"};
    Result<BuildResult> built = BuildObjects(*objs, p.scene, nullptr, p.resource);
    if (!built) return std::move(built).error();
    p.built.objects.insert(p.built.objects.end(), built->objects.begin(), built->objects.end());
    p.built.roots.insert(p.built.roots.end(), built->roots.begin(), built->roots.end());
    return {};
}

bool SceneManager::Stage(Pending& p) {
    World& w = _rt.world();
    AsyncOperation& op = *p.op;
    const std::string& name = op.sceneName;
    if (p.unload) {
        Scene* s = w.FindScene(name);
        // The persistent scene cannot be unloaded by name; it gets the same error as a scene that
        // does not exist.
        if (!s || s->isPersistent()) {
            Finish(p, Error{"cannot unload scene \"" + name + "\"", "it is not loaded"});
            return true;
        }
        w.UnloadScene(s);
        for (auto& f : sceneUnloaded) f(name);
        Finish(p, {});
        return true;
    }
    switch (p.stage) {
        case 0: {  // find and read the content
            bool found = false;
            if (!Resources::IsSafeName(name)) {
                Finish(p, Error{"", "scene name \"" + name + "\" is refused"});
                return true;
            }
            for (auto& [n, b] : _builders) found = found || n == name;
            if (!found && Resources::Exists("scenes/" + name + ".json")) {
                p.resource = "scenes/" + name + ".json";
                // Reading and parsing share one result, so either error is given the resource name
                // in a single place below.
                Result<Value> parsed = [&]() -> Result<Value> {
                    Result<std::string> text = Resources::ReadText(p.resource);
                    if (!text) return std::move(text).error();
                    return Value::ParseJson(*text);
                }();
                if (!parsed) {
                    Finish(p, std::move(parsed).error().Within(p.resource));
                    return true;
                }
                p.parsed = std::move(*parsed);
                found = true;
            }
            // The `!found` condition skips the loaders when a builder or JSON file already
            // matched, and otherwise stops at the first registered loader whose file exists.
            for (size_t i = 0; !found && i < _loaders.size(); ++i) {
                std::string res = _loaders[i].folder + "/" + name + "." + _loaders[i].extension;
                if (Resources::Exists(res)) {
                    p.resource = res;
                    p.loader = &_loaders[i].loader;
                    found = true;
                }
            }
            if (!found) {
                // Say where it was looked for: a designer's --level of a map
                // in another folder is the usual cause.
                std::string looked = "scenes/" + name + ".json";
                for (const auto& l : _loaders) looked += ", " + l.folder + "/" + name + "." + l.extension;
                Finish(p, Error{"", "no scene named \"" + name + "\" (looked for " + looked + " under the content folder " +
                                        Resources::Root() + ")"});
                return true;
            }
            op.progress = 0.3f;
            p.stage = 1;
            return false;
        }
        case 1: {  // build the objects, inactive
            p.scene = w.CreateScene(name);
            if (Result<void> built = BuildScene(p); !built) {
                // A failed build is taken back here: first the objects whose roots were noted in
                // p.built, then the scene itself.
                w.DiscardBuilt(p.built.roots);
                w.UnloadScene(p.scene);
                p.scene = nullptr;
                // A builder may answer an error without text; this gives the operation a message
                // to report.
                if (built.error().ToString().empty()) built = Error{"", "scene \"" + name + "\" failed to build"};
                Finish(p, built);
                return true;
            }
            op.progress = 0.9f;
            p.stage = 2;
            return false;
        }
        default: {  // activate
            // Old scenes go only now, once the new one is built, so a load that fails in an
            // earlier stage leaves them in place. An additive load skips this block and keeps the
            // active scene as it was.
            if (p.mode == LoadSceneMode::Single) {
                std::vector<Scene*> old;
                for (const auto& s : w.scenes())
                    if (s.get() != p.scene && !s->isPersistent()) old.push_back(s.get());
                // The scenes were gathered beforehand so that unloading does not happen while
                // walking w.scenes(). The name is copied because listeners receive it after the
                // scene is gone.
                for (Scene* s : old) {
                    std::string n = s->name();
                    w.UnloadScene(s);
                    for (auto& f : sceneUnloaded) f(n);
                }
                w.SetActiveScene(p.scene);
            }
            // The order matters to callers: the scene is marked loaded before its objects are
            // activated, and sceneLoaded listeners run while isDone is still false. The completed
            // callbacks in Finish come last.
            w.MarkLoaded(p.scene);
            _rt.clock().MarkLevelLoaded();
            w.ActivateBuilt(p.built.objects);
            Raise(sceneLoaded, *p.scene, p.mode);
            Finish(p, {});
            return true;
        }
    }
}

void SceneManager::Raise(std::vector<std::function<void(Scene&, LoadSceneMode)>>& ev, Scene& s, LoadSceneMode m) {
    auto copy = ev;  // a listener may add or remove listeners
    for (auto& f : copy) f(s, m);
}

// Sets the final state before running callbacks, so they see isDone and any error. Progress over a
// successful load goes 0, 0.3, 0.9, 1; a failed one jumps straight to 1.
void SceneManager::Finish(Pending& p, const Result<void>& outcome) {
    AsyncOperation& op = *p.op;
    op.failed = !outcome;
    op.error = outcome ? std::string() : outcome.error().ToString();
    op.progress = 1.f;
    op.isDone = true;
    if (op.failed) std::fprintf(stderr, "SceneManager - [ERROR] - %s\n", op.error.c_str());
    // Moving the list out lets a callback touch op.completed without disturbing this loop;
    // anything added there now is not called.
    auto cbs = std::move(op.completed);
    for (auto& f : cbs) f(op);
}

Scene* SceneManager::GetActiveScene() const { return _rt.world().activeScene(); }
// Refuses null and scenes not yet loaded, so one still being built cannot be made active through
// this call.
bool SceneManager::SetActiveScene(Scene* s) {
    if (!s || !s->isLoaded()) return false;
    _rt.world().SetActiveScene(s);
    return true;
}
Scene* SceneManager::GetSceneByName(const std::string& name) const {
    Scene* s = _rt.world().FindScene(name);
    return s && s->isLoaded() ? s : nullptr;
}
int SceneManager::sceneCount() const {
    int n = 0;
    for (const auto& s : _rt.world().scenes())
        if (s->isLoaded() && !s->isPersistent()) ++n;
    return n;
}

}  // namespace engine
