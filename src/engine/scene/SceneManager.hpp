#pragma once
// Scene loading. A load completes over frames: requested during a frame, it
// reads and parses its content in the scene-load phase of the next frame,
// builds the objects (inactive) in the following one, and activates them in
// the one after: a single load first unloads every other loaded scene except
// the persistent one; the new scene's objects then get their Awake, then
// their OnEnable. `progress` rises to exactly 1 when `isDone` turns true.
//
// Scene sources, looked up by name in this order:
//   1. a builder registered from code (tests, generated scenes);
//   2. "scenes/<name>.json" under the content root (see Prefab.hpp);
//   3. a file loader registered for an extension, e.g. Tiled levels
//      "levels/<name>.tmj".
// A scene that cannot be found or built fails its operation: `isDone` is
// true, `failed` is true with `error` set, and nothing of it stays loaded.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/Connection.hpp"
#include "engine/object/World.hpp"
#include "engine/scene/Prefab.hpp"

namespace engine {

class Runtime;

enum class LoadSceneMode { Single, Additive };

struct AsyncOperation {
    float progress = 0.f;
    bool isDone = false;
    bool failed = false;
    std::string error;
    std::string sceneName;
    /// Called once when the operation completes (also on failure).
    std::vector<std::function<void(AsyncOperation&)>> completed;
};
using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

class SceneManager {
public:
    /// Builds a scene's objects into `scene` in building state, noting each
    /// in `out`. On failure the objects already in `out` are discarded by
    /// the caller.
    using Builder = std::function<Result<void>(Scene& scene, BuildResult& out)>;
    /// Loads a scene file of a registered extension (same contract).
    using FileLoader = std::function<Result<void>(const std::string& resource, Scene& scene, BuildResult& out)>;

    explicit SceneManager(Runtime& rt);
    ~SceneManager();
    static SceneManager* Current();
    static SceneManager& Get();

    void RegisterBuilder(const std::string& sceneName, Builder b);
    /// `folder` and `extension` map a scene name to "folder/<name>.extension".
    void RegisterFileLoader(const std::string& folder, const std::string& extension, FileLoader l);
    /// True when a scene of that name can be loaded.
    bool SceneExists(const std::string& name) const;

    AsyncOperationPtr LoadSceneAsync(const std::string& name, LoadSceneMode mode = LoadSceneMode::Single);
    AsyncOperationPtr UnloadSceneAsync(const std::string& name);
    /// Loads at once, inside this call (tools and tests).
    Result<void> LoadSceneNow(const std::string& name, LoadSceneMode mode);

    Scene* GetActiveScene() const;
    bool SetActiveScene(Scene* s);
    Scene* GetSceneByName(const std::string& name) const;
    int sceneCount() const;  ///< loaded scenes, the persistent one excluded
    bool IsLoading() const { return !_ops.empty(); }

    /// Raised after a scene has loaded (objects awake and enabled).
    std::vector<std::function<void(Scene&, LoadSceneMode)>> sceneLoaded;
    /// Raised after a scene has been unloaded (its name is passed).
    std::vector<std::function<void(const std::string&)>> sceneUnloaded;

private:
    struct Pending {
        AsyncOperationPtr op;
        LoadSceneMode mode;
        bool unload = false;
        int stage = 0;
        Scene* scene = nullptr;
        BuildResult built;
        std::string resource;
        Value parsed;
        const FileLoader* loader = nullptr;
    };
    void Tick();
    bool Stage(Pending& p);
    void Finish(Pending& p, const Result<void>& outcome);
    Result<void> BuildScene(Pending& p);
    void Raise(std::vector<std::function<void(Scene&, LoadSceneMode)>>& ev, Scene& s, LoadSceneMode m);

    Runtime& _rt;
    Connection _hook;
    std::vector<std::pair<std::string, Builder>> _builders;
    struct LoaderEntry {
        std::string folder, extension;
        FileLoader loader;
    };
    std::vector<LoaderEntry> _loaders;
    std::vector<std::unique_ptr<Pending>> _ops;
    SceneManager* _previous = nullptr;
};

}  // namespace engine
