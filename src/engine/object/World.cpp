/*
 * Runs the life of scenes, objects and components, from creation through activation and frame
 * passes to teardown. Activation wakes a component, adds it to the update lists its kinds ask for
 * and queues its Start; the update passes skip it until RunStarts has made that call. Destroy just
 * marks and queues, and FlushDestroyed later does the freeing, while unloading a scene or clearing
 * the world tears down at once. Handlers may call back into the world at many points, so flags are
 * set before handlers run and tested again afterwards, and lists are walked by index, from copies
 * or through weak handles.
 */
#include "engine/object/World.hpp"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {
World* gCurrent = nullptr;
}

World::World() {
    // The first World built becomes current by itself; a later one needs MakeCurrent while another
    // is current.
    if (!gCurrent) gCurrent = this;
    _destroyQueue.reserve(64);
    _flushIds.reserve(64);
    _tearDownOrder.reserve(64);
    _descendants.reserve(64);
}

World::~World() {
    // Runs before gCurrent is reset, so teardown handlers of the current world can still reach it
    // through Current().
    Clear();
    if (gCurrent == this) gCurrent = nullptr;
}

World* World::Current() { return gCurrent; }
World& World::Get() {
    assert(gCurrent && "no World is running");
    return *gCurrent;
}
void World::MakeCurrent() { gCurrent = this; }

// ---- Scenes ------------------------------------------------------------------

Scene* World::CreateScene(const std::string& name) {
    _scenes.push_back(std::make_unique<Scene>(name));
    Scene* s = _scenes.back().get();
    if (!_activeScene) _activeScene = s;
    return s;
}

Scene* World::FindScene(const std::string& name) const {
    // A scene being unloaded is passed over, so handlers run by its teardown cannot find it by
    // name. With duplicate names the earliest in the list wins.
    for (const auto& s : _scenes)
        if (s->name() == name && !s->_unloading) return s.get();
    return nullptr;
}

void World::SetActiveScene(Scene* s) {
    if (s) _activeScene = s;
}

Scene* World::persistentScene() {
    if (!_persistent) {
        // Made on first use and not through CreateScene, which could have made it the active
        // scene.
        _scenes.push_back(std::make_unique<Scene>("DontDestroyOnLoad"));
        _persistent = _scenes.back().get();
        _persistent->_persistent = true;
        _persistent->_loaded = true;
    }
    return _persistent;
}

void World::UnloadScene(Scene* s) {
    if (!s || s == _persistent) return;
    s->_unloading = true;
    // Disable everything first, then destroy, like an end-of-frame teardown.
    std::vector<GameObject*> roots = s->_roots;
    // Works on a copy because TearDown takes each root out of s->_roots. Marking all roots before
    // the first teardown makes a handler's Destroy on one of them do nothing.
    for (GameObject* go : roots) MarkDestroy(go);
    for (GameObject* go : roots) TearDown(go);
    auto it = std::find_if(_scenes.begin(), _scenes.end(), [s](const auto& p) { return p.get() == s; });
    if (_activeScene == s) _activeScene = nullptr;
    if (it != _scenes.end()) _scenes.erase(it);
    // The scan follows the erase, so s cannot be picked again. If no ordinary scene is left the
    // active scene stays null, and CreateObject makes an "Untitled" one when next called without a
    // scene.
    if (!_activeScene)
        for (const auto& sc : _scenes)
            if (!sc->_persistent) {
                _activeScene = sc.get();
                break;
            }
}

// ---- Objects -------------------------------------------------------------------

void World::AddRoot(GameObject* go, Scene* s) {
    go->_scene = s;
    s->_roots.push_back(go);
}

void World::RemoveRoot(GameObject* go) {
    if (!go->_scene) return;
    auto& r = go->_scene->_roots;
    auto it = std::find(r.begin(), r.end(), go);
    if (it != r.end()) r.erase(it);
}

GameObject* World::CreateObject(const std::string& name, Scene* scene, bool building) {
    if (!scene) scene = _activeScene ? _activeScene : CreateScene("Untitled");
    auto* go = new GameObject(name);
    // _worldIndex must match the object's place in _objects: TearDown uses it to clear the slot
    // without a search.
    go->_worldIndex = _objects.size();
    _objects.push_back(go);
    AddRoot(go, scene);
    // A building object stays inactive and its component and activity hooks return early, until
    // ActivateBuilt clears the flag.
    go->_building = building;
    go->_activeInHierarchy = !building;
    return go;
}

void World::MoveToScene(GameObject* root, Scene* scene) {
    if (!root || !scene || root->transform().parent() || root->_scene == scene) return;
    RemoveRoot(root);
    AddRoot(root, scene);
    SetSceneOfDescendants(root, scene);
}

void World::SetSceneOfDescendants(GameObject* go, Scene* scene) {
    // The player steps on and off moving blocks of another scene every few
    // frames: the stack is the world's own, not made per call.
    std::vector<Transform*>& stack = _descendants;
    // Starts from the children, since both callers have already set the scene of go itself. No
    // handler runs in this loop, so the shared stack cannot be entered twice.
    stack.assign(go->transform().children().begin(), go->transform().children().end());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()->_scene = scene;
        for (Transform* c : t->children()) stack.push_back(c);
    }
}

void World::OnParentChanged(GameObject* go, Transform* oldParent) {
    Transform* np = go->transform().parent();
    // Must come before _scene changes, because RemoveRoot looks in the list of the scene the
    // object still names.
    if (!oldParent && np) RemoveRoot(go);
    // An object that becomes a root keeps the scene it had; one that gains a parent takes the
    // parent's scene.
    Scene* target = np ? np->gameObject()->_scene : go->_scene;
    if (!np && oldParent) AddRoot(go, go->_scene);
    if (target != go->_scene) {
        go->_scene = target;
        SetSceneOfDescendants(go, target);
    }
    if (go->_building) return;
    bool parentActive = np ? np->gameObject()->_activeInHierarchy : true;
    PropagateActive(go, parentActive, nullptr);
}

void World::OnComponentAdded(Component* c) {
    GameObject* go = c->_gameObject;
    if (go->_building || !go->_activeInHierarchy) return;
    AwakeComponent(c);
    // Awake may have disabled the component, deactivated its object or queued its destruction, so
    // the state is read again.
    if (c->_enabled && go->_activeInHierarchy && !c->_destroyQueued) EnableComponent(c);
}

void World::AwakeComponent(Component* c) {
    if (c->_awoken) return;
    // Set before the call, so a handler that leads back here does not run Awake a second time.
    c->_awoken = true;
    c->Awake();
}

void World::EnableComponent(Component* c) {
    if (c->_activeAndEnabled) return;
    c->_activeAndEnabled = true;
    if (c->_updateKinds & kUpdateFixed) _fixedList.Add(c);
    if (c->_updateKinds & kUpdateFrame) _frameList.Add(c);
    if (c->_updateKinds & kUpdateLate) _lateList.Add(c);
    // Disabling and enabling again before the first RunStarts adds no second entry, and a started
    // component is not queued again.
    if (!c->_started && !c->_startQueued) {
        c->_startQueued = true;
        _startQueue.push_back(c);
    }
    // Last, so that a handler disabling its own component finds it already in the lists and can
    // take it out.
    c->OnEnable();
}

void World::DisableComponent(Component* c, bool stopping) {
    if (c->_activeAndEnabled) {
        c->_activeAndEnabled = false;
        // Only the lists EnableComponent put it in: a component without
        // update handlers (most of a level) costs no search.
        if (c->_updateKinds & kUpdateFixed) _fixedList.Remove(c);
        if (c->_updateKinds & kUpdateFrame) _frameList.Remove(c);
        if (c->_updateKinds & kUpdateLate) _lateList.Remove(c);
        c->OnDisable();
    }
    // Told even when the component was already disabled, so one teardown can report a component
    // more than once: TearDown disables it, then TearDownComponent calls here again. Switching off
    // the component alone passes false and tells no listener.
    if (stopping)
        for (size_t i = 0; i < _stoppedListeners.size(); ++i) _stoppedListeners[i].first(*c, _stoppedListeners[i].second);
}

void World::SetComponentEnabled(Component* c, bool enabled) {
    GameObject* go = c->_gameObject;
    if (go->_building || !go->_activeInHierarchy || c->_destroyed) return;
    if (enabled) {
        AwakeComponent(c);
        if (c->_enabled && go->_activeInHierarchy) EnableComponent(c);
    } else {
        DisableComponent(c, false);
    }
}

// The new state is read from _activeSelf, which must be set before this call.
void World::SetObjectActive(GameObject* go, bool) {
    if (go->_building) return;
    Transform* p = go->transform().parent();
    PropagateActive(go, p ? p->gameObject()->_activeInHierarchy : true, nullptr);
}

void World::PropagateActive(GameObject* go, bool parentActive, std::vector<Component*>*) {
    bool now = parentActive && go->_activeSelf;
    // An unchanged state ends the walk, as the children's state depends on this one. An object
    // with its own switch off thus shields its subtree from changes further up.
    if (now == go->_activeInHierarchy) return;
    go->_activeInHierarchy = now;
    auto& comps = go->_components;
    // Walked by index with the size read each time, because a handler may add components to this
    // object.
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->_destroyed) continue;
        if (now) {
            if (!go->_activeInHierarchy) break;  // a handler deactivated it again
            AwakeComponent(c);
            if (c->_enabled && go->_activeInHierarchy && !c->_destroyQueued) EnableComponent(c);
        } else {
            if (go->_activeInHierarchy) break;
            DisableComponent(c, c->_awoken);
        }
    }
    // A handler flipped the state meanwhile, and the nested call has already dealt with the
    // children; going on would push the outdated state down.
    if (go->_activeInHierarchy != now) return;
    auto& kids = go->_transform._children;
    for (size_t i = 0; i < kids.size(); ++i) PropagateActive(kids[i]->_gameObject, now, nullptr);
}

void World::ActivateBuilt(const std::vector<GameObject*>& objs) {
    // Cleared for the whole batch before any handler runs, so an Awake may change another object
    // of the build and have the change take effect.
    for (GameObject* go : objs) go->_building = false;
    for (GameObject* go : objs) {
        Transform* p = go->transform().parent();
        // Parents come before children in a build, so their state is final.
        go->_activeInHierarchy = go->_activeSelf && (!p || p->gameObject()->_activeInHierarchy);
    }
    // Weak handles, because a handler may free components further on in the batch. Waking and
    // enabling are separate passes, so an OnEnable run by the second pass finds the batch's other
    // active components already woken.
    std::vector<Handle<Component>> batch;
    for (GameObject* go : objs)
        if (go->_activeInHierarchy)
            for (auto& c : go->_components) batch.emplace_back(c.get());
    for (auto& h : batch)
        if (Component* c = h.Get())
            if (c->_gameObject->_activeInHierarchy && !c->_destroyQueued) AwakeComponent(c);
    for (auto& h : batch)
        if (Component* c = h.Get())
            if (c->_enabled && c->_gameObject->_activeInHierarchy && !c->_destroyQueued) EnableComponent(c);
}

// Frees nothing. The mark makes later Destroy calls on the subtree return early, hides its objects
// from the lookups and keeps its components from being enabled by activation.
void World::MarkDestroy(GameObject* go) {
    go->_destroyQueued = true;
    for (auto& c : go->_components) c->_destroyQueued = true;
    for (Transform* t : go->_transform._children) MarkDestroy(t->_gameObject);
}

// Null is ignored, since both casts then give null. A queued component stays enabled and goes on
// getting its updates until FlushDestroyed.
void World::Destroy(Object* o) {
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (go->_destroyQueued) return;
        MarkDestroy(go);
        _destroyQueue.push_back(go);
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        if (c->_destroyQueued) return;
        c->_destroyQueued = true;
        _destroyQueue.push_back(c);
    }
}

void World::TearDownComponent(Component* c, bool objectGoing) {
    if (c->_destroyed) return;
    DisableComponent(c, c->_awoken);
    // Set before OnDestroy, so a handler that leads back here returns at the top.
    c->_destroyed = true;
    // A component waiting for its first-frame handler leaves the queue before
    // it is freed (a scene unloaded in the frame it was built).
    if (c->_startQueued) {
        // Blanked, not erased; RunStarts skips the null. If RunStarts has already moved the
        // component to its pending list, nothing matches here and the handle there reads as none
        // once the component is freed.
        std::replace(_startQueue.begin(), _startQueue.end(), c, static_cast<Component*>(nullptr));
        c->_startQueued = false;
    }
    if (c->_awoken) c->OnDestroy();
    // When the whole object is going, TearDown itself tells the listeners and frees the components
    // with the object.
    if (!objectGoing) {
        for (size_t i = 0; i < _tornDownListeners.size(); ++i) _tornDownListeners[i].first(*c, _tornDownListeners[i].second);
        auto& v = c->_gameObject->_components;
        auto it = std::find_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; });
        if (it != v.end()) v.erase(it);  // deletes c
    }
}

void World::TearDown(GameObject* go) {
    // Disable the whole subtree first (parents first), then destroy handlers,
    // then free children before parents.
    // The member list, unless a teardown inside this one holds it.
    std::vector<GameObject*> order;
    // Takes the member's buffer and leaves it empty, so a nested teardown works on a list of its
    // own.
    order.swap(_tearDownOrder);
    order.clear();
    order.push_back(go);
    // The list grows while it is walked, which gives level order: R with children A and B, and C
    // under A, becomes R, A, B, C. The freeing loop reads it backwards as C, B, A, R.
    for (size_t i = 0; i < order.size(); ++i)
        for (Transform* t : order[i]->_transform._children) order.push_back(t->_gameObject);
    for (GameObject* g : order) {
        // Set directly, without PropagateActive. From here on, attempts by handlers to enable
        // components of this object return early.
        g->_activeInHierarchy = false;
        for (size_t i = 0; i < g->_components.size(); ++i) DisableComponent(g->_components[i].get(), g->_components[i]->_awoken);
    }
    // A separate pass, so OnDestroy handlers run while the objects of the subtree still exist,
    // though already disabled.
    for (GameObject* g : order)
        for (size_t i = 0; i < g->_components.size(); ++i) TearDownComponent(g->_components[i].get(), true);
    // Unlinked by hand, as SetParent would go through OnParentChanged and could activate objects
    // again.
    if (Transform* p = go->_transform._parent) {
        auto& v = p->_children;
        v.erase(std::remove(v.begin(), v.end(), &go->_transform), v.end());
        go->_transform._parent = nullptr;
    } else {
        RemoveRoot(go);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->_components)
            for (size_t i = 0; i < _tornDownListeners.size(); ++i) _tornDownListeners[i].first(*c, _tornDownListeners[i].second);
        for (size_t i = 0; i < _tornDownListeners.size(); ++i) _tornDownListeners[i].first(*g, _tornDownListeners[i].second);
        // Leaves a hole instead of erasing, so one compaction below serves the whole subtree.
        _objects[g->_worldIndex] = nullptr;
        delete g;
    }
    // Compact the object list, keeping creation order.
    size_t w = 0;
    for (size_t r = 0; r < _objects.size(); ++r)
        if (_objects[r]) {
            // Indices are rewritten along with the move: A, null, B becomes A at 0 and B at 1.
            // Keeping the order matters to FindObject and FindWithTag, which return the first
            // match.
            _objects[r]->_worldIndex = w;
            _objects[w++] = _objects[r];
        }
    _objects.resize(w);
    // Hands the larger buffer back for reuse. Its entries point to freed objects and are dropped
    // unread by the clear at the top of the next call.
    if (order.capacity() > _tearDownOrder.capacity()) order.swap(_tearDownOrder);
}

void World::FlushDestroyed() {
    // A nested call returns at once, which also protects the shared id list; the outer loop picks
    // up what was queued meanwhile.
    if (_flushing) return;
    _flushing = true;
    while (!_destroyQueue.empty()) {
        // Keep only ids: an entry may be freed by its parent's teardown first.
        std::vector<ObjectId>& ids = _flushIds;
        ids.clear();
        for (Object* o : _destroyQueue) ids.push_back(o->GetInstanceID());
        // Emptied before the teardowns, so objects destroyed by their handlers form the next round
        // of the outer loop.
        _destroyQueue.clear();
        for (ObjectId id : ids) {
            Object* o = Object::Resolve(id);
            if (!o) continue;
            // Destroy queues just objects and components, so whatever is not a GameObject can be
            // cast statically.
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                TearDown(go);
            } else if (auto* c = static_cast<Component*>(o); !c->_destroyed) {
                TearDownComponent(c, false);
            }
        }
    }
    _flushing = false;
}

void World::DiscardBuilt(const std::vector<GameObject*>& roots) {
    for (GameObject* go : roots) {
        if (!Object::Resolve(go->GetInstanceID())) continue;
        // Torn down at once, without the queue. Components that were not woken get no OnDestroy.
        MarkDestroy(go);
        TearDown(go);
    }
}

void World::Clear() {
    // The entries belong to objects freed below, so they must not be left for a later flush.
    _destroyQueue.clear();
    while (!_scenes.empty()) {
        Scene* s = _scenes.back().get();
        s->_unloading = true;
        std::vector<GameObject*> roots = s->_roots;
        for (GameObject* go : roots) MarkDestroy(go);
        for (GameObject* go : roots) TearDown(go);
        _scenes.pop_back();
    }
    _activeScene = nullptr;
    _persistent = nullptr;
    _startQueue.clear();
    _fixedList = {};
    _frameList = {};
    _lateList = {};
}

// ---- Frame passes ----------------------------------------------------------------

void World::UpdateList::Add(Component* c) {
    items.push_back(c);
}

void World::UpdateList::Remove(Component* c) {
    // Lists are short-circuited by pointer search from the back: components
    // disabled in a frame are usually recent ones. Holes are compacted after
    // the pass so the order of the others never changes.
    for (size_t i = items.size(); i-- > 0;)
        if (items[i] == c) {
            // During a pass the slot is just blanked, so the indices RunList is walking stay
            // valid.
            items[i] = nullptr;
            ++holes;
            if (!iterating) Compact();
            return;
        }
}

void World::UpdateList::Compact() {
    if (!holes) return;
    items.erase(std::remove(items.begin(), items.end(), nullptr), items.end());
    holes = 0;
}

template <class F>
void World::RunList(UpdateList& l, F&& f) {
    l.iterating = true;
    // The count is fixed up front, so components enabled by a handler wait for the next pass. The
    // entry is read afresh at each step, since a handler may blank it or make the vector grow.
    size_t n = l.items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = l.items[i];
        if (c && c->_started) f(c);
    }
    l.iterating = false;
    l.Compact();
}

void World::RunStarts() {
    size_t n = _startQueue.size();
    // The list is kept between frames (a frame allocates nothing); a start
    // handler that somehow runs this again gets a list of its own.
    std::vector<Handle<Component>> pending;
    pending.swap(_startPending);
    pending.clear();
    pending.reserve(n);
    for (size_t i = 0; i < n; ++i)
        if (_startQueue[i]) pending.emplace_back(_startQueue[i]);
    // Taken out before any handler runs; a Start that enables further components queues them for
    // the next call.
    _startQueue.erase(_startQueue.begin(), _startQueue.begin() + static_cast<long>(n));
    for (auto& h : pending) {
        Component* c = h.Get();
        if (!c) continue;
        // Cleared even if the component is now disabled, so enabling it later queues its Start
        // again.
        c->_startQueued = false;
        if (c->_activeAndEnabled && !c->_started) {
            c->_started = true;
            c->Start();
        }
    }
    pending.clear();
    // Gives the buffer back unless a nested call has already left one at least as large.
    if (_startPending.capacity() < pending.capacity()) _startPending.swap(pending);
}

void World::RunFixedUpdates() { RunList(_fixedList, [](Component* c) { c->FixedUpdate(); }); }
void World::RunUpdates() { RunList(_frameList, [](Component* c) { c->Update(); }); }
void World::RunLateUpdates() { RunList(_lateList, [](Component* c) { c->LateUpdate(); }); }

void World::ForEachActiveComponent(const std::function<void(Component&)>& fn) {
    // Collected before the first call, so fn may create or destroy components. One that is merely
    // disabled by an earlier call is still visited.
    std::vector<Handle<Component>> all;
    for (GameObject* go : _objects)
        if (go->_activeInHierarchy)
            for (auto& c : go->_components)
                if (c->_activeAndEnabled) all.emplace_back(c.get());
    for (auto& h : all)
        if (Component* c = h.Get()) fn(*c);
}

// ---- Lookups -------------------------------------------------------------------------

GameObject* World::FindObject(const std::string& nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    std::string path = nameOrPath[0] == '/' ? nameOrPath.substr(1) : nameOrPath;
    size_t slash = path.find('/');
    // A bare name matches at any depth in creation order, and "/Player" is treated the same as
    // "Player". A longer path must start at a root.
    if (slash == std::string::npos) {
        for (GameObject* go : _objects)
            if (go->_activeInHierarchy && !go->_destroyQueued && go->_name == path) return go;
        return nullptr;
    }
    std::string head = path.substr(0, slash);
    for (const auto& s : _scenes)
        for (GameObject* r : s->_roots)
            if (r->_name == head && !r->_destroyQueued)
                if (Transform* t = r->_transform.Find(path.substr(slash + 1)))
                    if (t->gameObject()->_activeInHierarchy) return t->gameObject();
    return nullptr;
}

GameObject* World::FindWithTag(const std::string& tag) const {
    for (GameObject* go : _objects)
        if (go->_activeInHierarchy && !go->_destroyQueued && go->_tag == tag) return go;
    return nullptr;
}

// Appends to out and leaves its earlier contents in place.
void World::FindObjectsWithTag(const std::string& tag, std::vector<GameObject*>& out) const {
    for (GameObject* go : _objects)
        if (go->_activeInHierarchy && !go->_destroyQueued && go->_tag == tag) out.push_back(go);
}

void World::AddComponentStoppedListener(ComponentStoppedFn fn, void* ctx) { _stoppedListeners.emplace_back(fn, ctx); }
void World::RemoveComponentStoppedListener(ComponentStoppedFn fn, void* ctx) {
    auto& v = _stoppedListeners;
    // Both function and context must match those given when adding; duplicates of the pair go
    // together.
    v.erase(std::remove(v.begin(), v.end(), std::make_pair(fn, ctx)), v.end());
}
void World::AddTornDownListener(ObjectTornDownFn fn, void* ctx) { _tornDownListeners.emplace_back(fn, ctx); }
void World::RemoveTornDownListener(ObjectTornDownFn fn, void* ctx) {
    auto& v = _tornDownListeners;
    v.erase(std::remove(v.begin(), v.end(), std::make_pair(fn, ctx)), v.end());
}

void World::SetMovedLogEnabled(bool on) {
    _movedLogOn = on;
    if (!on) _movedLog.clear();
}

void World::LogMoved(Transform& t) {
    // One entry per transform between two TakeMovedLog calls, however often it moves.
    if (t._loggedSerial == _movedSerial) return;
    t._loggedSerial = _movedSerial;
    _movedLog.push_back(t.gameObject()->GetInstanceID());
}

void World::TakeMovedLog(std::vector<ObjectId>& out) {
    // The caller's old buffer becomes the next log, and the clear drops what it held.
    out.swap(_movedLog);
    _movedLog.clear();
    // The new serial lets transforms be logged again. Zero is skipped on wrap because a new
    // transform starts with serial 0 and would pass for already logged.
    if (++_movedSerial == 0) _movedSerial = 1;
}

// Inactive roots are found too; among equal names the first in root order wins.
GameObject* Scene::FindRoot(const std::string& name) const {
    for (GameObject* g : _roots)
        if (g->name() == name) return g;
    return nullptr;
}

}  // namespace engine
