#include "engine/object/World.hpp"

#include <algorithm>
#include <cassert>

namespace engine {

namespace {
World* gCurrent = nullptr;
}

World::World() {
    if (!gCurrent) gCurrent = this;
}

World::~World() {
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
    scenes_.push_back(std::make_unique<Scene>(name));
    Scene* s = scenes_.back().get();
    if (!activeScene_) activeScene_ = s;
    return s;
}

Scene* World::FindScene(const std::string& name) const {
    for (const auto& s : scenes_)
        if (s->name() == name && !s->unloading_) return s.get();
    return nullptr;
}

void World::SetActiveScene(Scene* s) {
    if (s) activeScene_ = s;
}

Scene* World::persistentScene() {
    if (!persistent_) {
        scenes_.push_back(std::make_unique<Scene>("DontDestroyOnLoad"));
        persistent_ = scenes_.back().get();
        persistent_->persistent_ = true;
        persistent_->loaded_ = true;
    }
    return persistent_;
}

void World::UnloadScene(Scene* s) {
    if (!s || s == persistent_) return;
    s->unloading_ = true;
    // Disable everything first, then destroy, like an end-of-frame teardown.
    std::vector<GameObject*> roots = s->roots_;
    for (GameObject* go : roots) MarkDestroy(go);
    for (GameObject* go : roots) TearDown(go);
    auto it = std::find_if(scenes_.begin(), scenes_.end(), [s](const auto& p) { return p.get() == s; });
    if (activeScene_ == s) activeScene_ = nullptr;
    if (it != scenes_.end()) scenes_.erase(it);
    if (!activeScene_)
        for (const auto& sc : scenes_)
            if (!sc->persistent_) {
                activeScene_ = sc.get();
                break;
            }
}

// ---- Objects -------------------------------------------------------------------

void World::AddRoot(GameObject* go, Scene* s) {
    go->scene_ = s;
    s->roots_.push_back(go);
}

void World::RemoveRoot(GameObject* go) {
    if (!go->scene_) return;
    auto& r = go->scene_->roots_;
    auto it = std::find(r.begin(), r.end(), go);
    if (it != r.end()) r.erase(it);
}

GameObject* World::CreateObject(const std::string& name, Scene* scene, bool building) {
    if (!scene) scene = activeScene_ ? activeScene_ : CreateScene("Untitled");
    auto* go = new GameObject(name);
    go->worldIndex_ = objects_.size();
    objects_.push_back(go);
    AddRoot(go, scene);
    go->building_ = building;
    go->activeInHierarchy_ = !building;
    return go;
}

void World::MoveToScene(GameObject* root, Scene* scene) {
    if (!root || !scene || root->transform().parent() || root->scene_ == scene) return;
    RemoveRoot(root);
    AddRoot(root, scene);
    SetSceneOfDescendants(root, scene);
}

void World::SetSceneOfDescendants(GameObject* go, Scene* scene) {
    std::vector<Transform*> stack(go->transform().children().begin(), go->transform().children().end());
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        t->gameObject()->scene_ = scene;
        for (Transform* c : t->children()) stack.push_back(c);
    }
}

void World::OnParentChanged(GameObject* go, Transform* oldParent) {
    Transform* np = go->transform().parent();
    if (!oldParent && np) RemoveRoot(go);
    Scene* target = np ? np->gameObject()->scene_ : go->scene_;
    if (!np && oldParent) AddRoot(go, go->scene_);
    if (target != go->scene_) {
        go->scene_ = target;
        SetSceneOfDescendants(go, target);
    }
    if (go->building_) return;
    bool parentActive = np ? np->gameObject()->activeInHierarchy_ : true;
    PropagateActive(go, parentActive, nullptr);
}

void World::OnComponentAdded(Component* c) {
    GameObject* go = c->gameObject_;
    if (go->building_ || !go->activeInHierarchy_) return;
    AwakeComponent(c);
    if (c->enabled_ && go->activeInHierarchy_ && !c->destroyQueued_) EnableComponent(c);
}

void World::AwakeComponent(Component* c) {
    if (c->awoken_) return;
    c->awoken_ = true;
    c->Awake();
}

void World::EnableComponent(Component* c) {
    if (c->activeAndEnabled_) return;
    c->activeAndEnabled_ = true;
    if (c->updateKinds_ & kUpdateFixed) fixedList_.Add(c);
    if (c->updateKinds_ & kUpdateFrame) frameList_.Add(c);
    if (c->updateKinds_ & kUpdateLate) lateList_.Add(c);
    if (!c->started_ && !c->startQueued_) {
        c->startQueued_ = true;
        startQueue_.push_back(c);
    }
    c->OnEnable();
}

void World::DisableComponent(Component* c, bool stopping) {
    if (c->activeAndEnabled_) {
        c->activeAndEnabled_ = false;
        fixedList_.Remove(c);
        frameList_.Remove(c);
        lateList_.Remove(c);
        c->OnDisable();
    }
    if (stopping)
        for (size_t i = 0; i < stoppedListeners_.size(); ++i) stoppedListeners_[i].first(*c, stoppedListeners_[i].second);
}

void World::SetComponentEnabled(Component* c, bool enabled) {
    GameObject* go = c->gameObject_;
    if (go->building_ || !go->activeInHierarchy_ || c->destroyed_) return;
    if (enabled) {
        AwakeComponent(c);
        if (c->enabled_ && go->activeInHierarchy_) EnableComponent(c);
    } else {
        DisableComponent(c, false);
    }
}

void World::SetObjectActive(GameObject* go, bool) {
    if (go->building_) return;
    Transform* p = go->transform().parent();
    PropagateActive(go, p ? p->gameObject()->activeInHierarchy_ : true, nullptr);
}

void World::PropagateActive(GameObject* go, bool parentActive, std::vector<Component*>*) {
    bool now = parentActive && go->activeSelf_;
    if (now == go->activeInHierarchy_) return;
    go->activeInHierarchy_ = now;
    auto& comps = go->components_;
    for (size_t i = 0; i < comps.size(); ++i) {
        Component* c = comps[i].get();
        if (c->destroyed_) continue;
        if (now) {
            if (!go->activeInHierarchy_) break;  // a handler deactivated it again
            AwakeComponent(c);
            if (c->enabled_ && go->activeInHierarchy_ && !c->destroyQueued_) EnableComponent(c);
        } else {
            if (go->activeInHierarchy_) break;
            DisableComponent(c, c->awoken_);
        }
    }
    if (go->activeInHierarchy_ != now) return;
    auto& kids = go->transform_.children_;
    for (size_t i = 0; i < kids.size(); ++i) PropagateActive(kids[i]->gameObject_, now, nullptr);
}

void World::ActivateBuilt(const std::vector<GameObject*>& objs) {
    for (GameObject* go : objs) go->building_ = false;
    for (GameObject* go : objs) {
        Transform* p = go->transform().parent();
        // Parents come before children in a build, so their state is final.
        go->activeInHierarchy_ = go->activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
    }
    std::vector<Handle<Component>> batch;
    for (GameObject* go : objs)
        if (go->activeInHierarchy_)
            for (auto& c : go->components_) batch.emplace_back(c.get());
    for (auto& h : batch)
        if (Component* c = h.Get())
            if (c->gameObject_->activeInHierarchy_ && !c->destroyQueued_) AwakeComponent(c);
    for (auto& h : batch)
        if (Component* c = h.Get())
            if (c->enabled_ && c->gameObject_->activeInHierarchy_ && !c->destroyQueued_) EnableComponent(c);
}

void World::MarkDestroy(GameObject* go) {
    go->destroyQueued_ = true;
    for (auto& c : go->components_) c->destroyQueued_ = true;
    for (Transform* t : go->transform_.children_) MarkDestroy(t->gameObject_);
}

void World::Destroy(Object* o) {
    if (auto* go = dynamic_cast<GameObject*>(o)) {
        if (go->destroyQueued_) return;
        MarkDestroy(go);
        destroyQueue_.push_back(go);
    } else if (auto* c = dynamic_cast<Component*>(o)) {
        if (c->destroyQueued_) return;
        c->destroyQueued_ = true;
        destroyQueue_.push_back(c);
    }
}

void World::TearDownComponent(Component* c, bool objectGoing) {
    if (c->destroyed_) return;
    DisableComponent(c, c->awoken_);
    c->destroyed_ = true;
    if (c->awoken_) c->OnDestroy();
    if (!objectGoing) {
        for (size_t i = 0; i < tornDownListeners_.size(); ++i) tornDownListeners_[i].first(*c, tornDownListeners_[i].second);
        auto& v = c->gameObject_->components_;
        auto it = std::find_if(v.begin(), v.end(), [c](const auto& p) { return p.get() == c; });
        if (it != v.end()) v.erase(it);  // deletes c
    }
}

void World::TearDown(GameObject* go) {
    // Disable the whole subtree first (parents first), then destroy handlers,
    // then free children before parents.
    std::vector<GameObject*> order;
    order.push_back(go);
    for (size_t i = 0; i < order.size(); ++i)
        for (Transform* t : order[i]->transform_.children_) order.push_back(t->gameObject_);
    for (GameObject* g : order) {
        g->activeInHierarchy_ = false;
        for (size_t i = 0; i < g->components_.size(); ++i) DisableComponent(g->components_[i].get(), g->components_[i]->awoken_);
    }
    for (GameObject* g : order)
        for (size_t i = 0; i < g->components_.size(); ++i) TearDownComponent(g->components_[i].get(), true);
    if (Transform* p = go->transform_.parent_) {
        auto& v = p->children_;
        v.erase(std::remove(v.begin(), v.end(), &go->transform_), v.end());
        go->transform_.parent_ = nullptr;
    } else {
        RemoveRoot(go);
    }
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        GameObject* g = *it;
        for (auto& c : g->components_)
            for (size_t i = 0; i < tornDownListeners_.size(); ++i) tornDownListeners_[i].first(*c, tornDownListeners_[i].second);
        for (size_t i = 0; i < tornDownListeners_.size(); ++i) tornDownListeners_[i].first(*g, tornDownListeners_[i].second);
        objects_[g->worldIndex_] = nullptr;
        delete g;
    }
    // Compact the object list, keeping creation order.
    size_t w = 0;
    for (size_t r = 0; r < objects_.size(); ++r)
        if (objects_[r]) {
            objects_[r]->worldIndex_ = w;
            objects_[w++] = objects_[r];
        }
    objects_.resize(w);
}

void World::FlushDestroyed() {
    if (flushing_) return;
    flushing_ = true;
    std::vector<Object*> batch;
    while (!destroyQueue_.empty()) {
        // Keep only ids: an entry may be freed by its parent's teardown first.
        std::vector<ObjectId> ids;
        ids.reserve(destroyQueue_.size());
        for (Object* o : destroyQueue_) ids.push_back(o->GetInstanceID());
        destroyQueue_.clear();
        for (ObjectId id : ids) {
            Object* o = Object::Resolve(id);
            if (!o) continue;
            if (auto* go = dynamic_cast<GameObject*>(o)) {
                TearDown(go);
            } else if (auto* c = static_cast<Component*>(o); !c->destroyed_) {
                TearDownComponent(c, false);
            }
        }
    }
    flushing_ = false;
}

void World::DiscardBuilt(const std::vector<GameObject*>& roots) {
    for (GameObject* go : roots) {
        if (!Object::Resolve(go->GetInstanceID())) continue;
        MarkDestroy(go);
        TearDown(go);
    }
}

void World::Clear() {
    destroyQueue_.clear();
    while (!scenes_.empty()) {
        Scene* s = scenes_.back().get();
        s->unloading_ = true;
        std::vector<GameObject*> roots = s->roots_;
        for (GameObject* go : roots) MarkDestroy(go);
        for (GameObject* go : roots) TearDown(go);
        scenes_.pop_back();
    }
    activeScene_ = nullptr;
    persistent_ = nullptr;
    startQueue_.clear();
    fixedList_ = {};
    frameList_ = {};
    lateList_ = {};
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
    size_t n = l.items.size();
    for (size_t i = 0; i < n; ++i) {
        Component* c = l.items[i];
        if (c && c->started_) f(c);
    }
    l.iterating = false;
    l.Compact();
}

void World::RunStarts() {
    size_t n = startQueue_.size();
    std::vector<Handle<Component>> pending;
    pending.reserve(n);
    for (size_t i = 0; i < n; ++i) pending.emplace_back(startQueue_[i]);
    startQueue_.erase(startQueue_.begin(), startQueue_.begin() + static_cast<long>(n));
    for (auto& h : pending) {
        Component* c = h.Get();
        if (!c) continue;
        c->startQueued_ = false;
        if (c->activeAndEnabled_ && !c->started_) {
            c->started_ = true;
            c->Start();
        }
    }
}

void World::RunFixedUpdates() { RunList(fixedList_, [](Component* c) { c->FixedUpdate(); }); }
void World::RunUpdates() { RunList(frameList_, [](Component* c) { c->Update(); }); }
void World::RunLateUpdates() { RunList(lateList_, [](Component* c) { c->LateUpdate(); }); }

void World::ForEachActiveComponent(const std::function<void(Component&)>& fn) {
    std::vector<Handle<Component>> all;
    for (GameObject* go : objects_)
        if (go->activeInHierarchy_)
            for (auto& c : go->components_)
                if (c->activeAndEnabled_) all.emplace_back(c.get());
    for (auto& h : all)
        if (Component* c = h.Get()) fn(*c);
}

// ---- Lookups -------------------------------------------------------------------------

GameObject* World::FindObject(const std::string& nameOrPath) const {
    if (nameOrPath.empty()) return nullptr;
    std::string path = nameOrPath[0] == '/' ? nameOrPath.substr(1) : nameOrPath;
    size_t slash = path.find('/');
    if (slash == std::string::npos) {
        for (GameObject* go : objects_)
            if (go->activeInHierarchy_ && !go->destroyQueued_ && go->name_ == path) return go;
        return nullptr;
    }
    std::string head = path.substr(0, slash);
    for (const auto& s : scenes_)
        for (GameObject* r : s->roots_)
            if (r->name_ == head && !r->destroyQueued_)
                if (Transform* t = r->transform_.Find(path.substr(slash + 1)))
                    if (t->gameObject()->activeInHierarchy_) return t->gameObject();
    return nullptr;
}

GameObject* World::FindWithTag(const std::string& tag) const {
    for (GameObject* go : objects_)
        if (go->activeInHierarchy_ && !go->destroyQueued_ && go->tag_ == tag) return go;
    return nullptr;
}

void World::FindObjectsWithTag(const std::string& tag, std::vector<GameObject*>& out) const {
    for (GameObject* go : objects_)
        if (go->activeInHierarchy_ && !go->destroyQueued_ && go->tag_ == tag) out.push_back(go);
}

void World::AddComponentStoppedListener(ComponentStoppedFn fn, void* ctx) { stoppedListeners_.emplace_back(fn, ctx); }
void World::RemoveComponentStoppedListener(ComponentStoppedFn fn, void* ctx) {
    auto& v = stoppedListeners_;
    v.erase(std::remove(v.begin(), v.end(), std::make_pair(fn, ctx)), v.end());
}
void World::AddTornDownListener(ObjectTornDownFn fn, void* ctx) { tornDownListeners_.emplace_back(fn, ctx); }
void World::RemoveTornDownListener(ObjectTornDownFn fn, void* ctx) {
    auto& v = tornDownListeners_;
    v.erase(std::remove(v.begin(), v.end(), std::make_pair(fn, ctx)), v.end());
}

void World::SetMovedLogEnabled(bool on) {
    movedLogOn_ = on;
    if (!on) movedLog_.clear();
}

void World::LogMoved(Transform& t) {
    if (t.loggedSerial_ == movedSerial_) return;
    t.loggedSerial_ = movedSerial_;
    movedLog_.push_back(t.gameObject()->GetInstanceID());
}

void World::TakeMovedLog(std::vector<ObjectId>& out) {
    out.swap(movedLog_);
    movedLog_.clear();
    if (++movedSerial_ == 0) movedSerial_ = 1;
}

GameObject* Scene::FindRoot(const std::string& name) const {
    for (GameObject* g : roots_)
        if (g->name() == name) return g;
    return nullptr;
}

}  // namespace engine
