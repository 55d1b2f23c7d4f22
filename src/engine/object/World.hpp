#pragma once
// The object graph of a running game: every loaded scene, every object and
// component, their lifecycle, the per-step handler lists and the deferred
// destroy queue.
//
// Contracts:
// - Objects created or destroyed during a frame join or leave the per-step
//   lists at defined points: a component enabled during an update pass is
//   first updated in the next pass; Destroy marks an object and tears it down
//   at the end of the frame (FlushDestroyed), when handles to it turn none.
// - Scene builds (content loading, prefab instantiation) create objects in
//   "building" state: no lifecycle handler runs until ActivateBuilt, which runs
//   every Awake of the batch, then every OnEnable.
// - All of this is main-thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/object/GameObject.hpp"
#include "engine/object/Scene.hpp"

namespace engine {

class World {
public:
    World();
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* Current();
    static World& Get();  ///< asserts there is one
    void MakeCurrent();

    // ---- Scenes ---------------------------------------------------------
    Scene* CreateScene(const std::string& name);
    Scene* FindScene(const std::string& name) const;
    Scene* activeScene() const { return _activeScene; }
    void SetActiveScene(Scene* s);
    Scene* persistentScene();  ///< "DontDestroyOnLoad"
    const std::vector<std::unique_ptr<Scene>>& scenes() const { return _scenes; }
    /// Tears down every object of the scene now (OnDisable, OnDestroy) and
    /// removes it. The persistent scene cannot be unloaded.
    void UnloadScene(Scene* s);
    void MarkLoaded(Scene* s) { s->_loaded = true; }

    // ---- Objects ---------------------------------------------------------
    GameObject* CreateObject(const std::string& name, Scene* scene, bool building = false);
    void MoveToScene(GameObject* root, Scene* scene);
    /// Runs the lifecycle of objects created in building state: Awake of every
    /// active one, then OnEnable; queues Start.
    void ActivateBuilt(const std::vector<GameObject*>& objects);
    void Destroy(Object* o);
    /// End-of-frame teardown of everything Destroy marked.
    void FlushDestroyed();
    /// Frees the objects of a failed build (they never ran a handler).
    void DiscardBuilt(const std::vector<GameObject*>& roots);
    /// Tears down everything (used when the World goes away).
    void Clear();

    // ---- Frame passes (called by the frame loop) ---------------------------
    void RunStarts();
    void RunFixedUpdates();
    void RunUpdates();
    void RunLateUpdates();
    /// Calls `fn` on every active-and-enabled component (application events).
    void ForEachActiveComponent(const std::function<void(Component&)>& fn);

    // ---- Lookups -----------------------------------------------------------
    template <class T> T* FindObjectOfType(bool includeInactive = false) const;
    template <class T> void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;
    GameObject* FindObject(const std::string& nameOrPath) const;
    GameObject* FindWithTag(const std::string& tag) const;
    void FindObjectsWithTag(const std::string& tag, std::vector<GameObject*>& out) const;
    const std::vector<GameObject*>& objects() const { return _objects; }
    size_t objectCount() const { return _objects.size(); }

    // ---- Notifications for engine services ---------------------------------
    /// Called when a component stops being active because its object was
    /// deactivated or it is torn down (not when it is merely disabled).
    /// The routine scheduler and the tween manager listen.
    using ComponentStoppedFn = void (*)(Component&, void* ctx);
    void AddComponentStoppedListener(ComponentStoppedFn fn, void* ctx);
    void RemoveComponentStoppedListener(ComponentStoppedFn fn, void* ctx);
    /// Called for every object just before it is torn down (after its
    /// components' OnDestroy), and for every component torn down on its own.
    using ObjectTornDownFn = void (*)(Object&, void* ctx);
    void AddTornDownListener(ObjectTornDownFn fn, void* ctx);
    void RemoveTornDownListener(ObjectTornDownFn fn, void* ctx);

    // ---- Moved objects ---------------------------------------------------------
    /// While enabled, every object whose transform (or a parent's) changes is
    /// logged once until the next TakeMovedLog, so a consumer (the visibility
    /// pass) visits what moved instead of every object it knows.
    void SetMovedLogEnabled(bool on);
    bool movedLogEnabled() const { return _movedLogOn; }
    /// Hands over the objects moved since the last call (ids: an object
    /// destroyed since then resolves to none) and starts a new log.
    void TakeMovedLog(std::vector<ObjectId>& out);

    // Internal, used by GameObject/Component/Transform.
    void LogMoved(Transform& t);
    void OnComponentAdded(Component* c);
    void SetObjectActive(GameObject* go, bool active);
    void SetComponentEnabled(Component* c, bool enabled);
    void OnParentChanged(GameObject* go, Transform* oldParent);

private:
    struct UpdateList {
        std::vector<Component*> items;
        size_t holes = 0;
        bool iterating = false;
        void Add(Component* c);
        void Remove(Component* c);
        void Compact();
    };

    void PropagateActive(GameObject* go, bool parentActive, std::vector<Component*>* enabledOut);
    void EnableComponent(Component* c);
    void DisableComponent(Component* c, bool stopping);
    void AwakeComponent(Component* c);
    void MarkDestroy(GameObject* go);
    /// Puts every object below `go` (not `go` itself) into `scene`.
    void SetSceneOfDescendants(GameObject* go, Scene* scene);
    void TearDown(GameObject* go);
    void TearDownComponent(Component* c, bool objectGoing);
    void RemoveRoot(GameObject* go);
    void AddRoot(GameObject* go, Scene* s);
    template <class F> void RunList(UpdateList& l, F&& f);

    std::vector<std::unique_ptr<Scene>> _scenes;
    Scene* _activeScene = nullptr;
    Scene* _persistent = nullptr;
    std::vector<GameObject*> _objects;  // owned; creation order
    std::vector<Component*> _startQueue;
    std::vector<Handle<Component>> _startPending;  ///< RunStarts' list, kept for its capacity
    std::vector<Object*> _destroyQueue;
    // Kept for their capacity: a teardown during play allocates nothing.
    std::vector<ObjectId> _flushIds;
    std::vector<GameObject*> _tearDownOrder;
    std::vector<Transform*> _descendants;  ///< SetSceneOfDescendants' stack, kept for its capacity
    UpdateList _fixedList, _frameList, _lateList;
    std::vector<std::pair<ComponentStoppedFn, void*>> _stoppedListeners;
    std::vector<std::pair<ObjectTornDownFn, void*>> _tornDownListeners;
    bool _flushing = false;
    bool _movedLogOn = false;
    uint32_t _movedSerial = 1;
    std::vector<ObjectId> _movedLog;
};

template <class T>
T* World::FindObjectOfType(bool includeInactive) const {
    for (GameObject* go : _objects) {
        if (go->IsBeingDestroyed() || go->_building) continue;
        if (!includeInactive && !go->activeInHierarchy()) continue;
        for (const auto& c : go->components())
            if (!c->IsBeingDestroyed())
                if (auto* t = detail::ComponentAs<T>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
void World::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
    for (GameObject* go : _objects) {
        if (go->IsBeingDestroyed() || go->_building) continue;
        if (!includeInactive && !go->activeInHierarchy()) continue;
        for (const auto& c : go->components())
            if (!c->IsBeingDestroyed())
                if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
    }
}

/// Lookups on the current world, as game code writes them.
template <class T> T* FindObjectOfType(bool includeInactive = false) {
    return World::Get().FindObjectOfType<T>(includeInactive);
}
template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
    std::vector<T*> out;
    World::Get().FindObjectsOfType<T>(out, includeInactive);
    return out;
}

}  // namespace engine
