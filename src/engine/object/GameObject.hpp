#pragma once
// Scene objects: a name, a tag, a layer, an own active flag, a transform and
// components. An object is active when it and every parent are active.
//
// Objects are owned by the World (see World.hpp); user code creates them
// with GameObject::Create or by instantiating a prefab, and removes them with
// engine::Destroy, which takes effect at the end of the frame.

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/object/Component.hpp"
#include "engine/object/Transform.hpp"

namespace engine {

class Scene;

class GameObject : public Object {
public:
    /// Creates an active object in the active scene (or in `scene`).
    static GameObject* Create(const std::string& name = "GameObject", Scene* scene = nullptr);

    ~GameObject() override;

    const std::string& name() const { return _name; }
    void SetName(std::string n) { _name = std::move(n); }
    const std::string& tag() const { return _tag; }
    void SetTag(std::string t) { _tag = std::move(t); }
    bool CompareTag(std::string_view t) const { return _tag == t; }  // no temporary string for a literal
    int layer() const { return _layer; }
    /// A new layer counts as a move for the physics, which re-files the
    /// object's colliders under it at its next step.
    void SetLayer(int l) {
        if (l == _layer) return;
        _layer = l;
        _transform.MarkMoved();
    }

    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);

    Transform& transform() { return _transform; }
    const Transform& transform() const { return _transform; }
    Scene* scene() const { return _scene; }
    bool IsBeingDestroyed() const { return _destroyQueued; }

    /// Adds a component; Awake (and OnEnable) run inside this call when the
    /// object is active.
    template <class T, class... Args>
    T* AddComponent(Args&&... args);
    /// Adds an already constructed component (the content loader's path).
    Component* AddComponentRaw(std::unique_ptr<Component> c, unsigned updateKinds);

    template <class T> T* GetComponent() const;
    template <class T> void GetComponents(std::vector<T*>& out) const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    /// `f(T&)` for each component GetComponentsInChildren would list, in
    /// the same order, without a list (f must not change the hierarchy).
    template <class T, class F> void ForEachComponentInChildren(F&& f, bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    /// Path of names from the root, "Root/Child/Leaf".
    std::string Path() const;

    // Lookups over the loaded scenes (active objects only).
    static GameObject* Find(const std::string& nameOrPath);
    static GameObject* FindWithTag(const std::string& tag);
    static void FindGameObjectsWithTag(const std::string& tag, std::vector<GameObject*>& out);

private:
    friend class World;
    friend class Transform;
    explicit GameObject(std::string name);

    std::string _name;
    std::string _tag = "Untagged";
    int _layer = 0;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyQueued = false;
    bool _building = false;  ///< created by a scene build that has not activated yet
    size_t _worldIndex = 0;
    Scene* _scene = nullptr;
    Transform _transform;
    std::vector<std::unique_ptr<Component>> _components;
};

namespace detail {
/// A handler overrides the base's when its name names a `void()` member of
/// a class other than Component (an `Update(float)` that hides the base's
/// is no per-frame handler).
template <class M>
struct IsHandler : std::false_type {};
template <class C>
struct IsHandler<void (C::*)()> : std::bool_constant<!std::is_same_v<C, Component>> {};
}  // namespace detail

/// Which per-step handlers T overrides, seen at compile time.
template <class T>
constexpr unsigned UpdateKindsOf() {
    unsigned k = kUpdateNone;
    if constexpr (detail::IsHandler<decltype(&T::FixedUpdate)>::value) k |= kUpdateFixed;
    if constexpr (detail::IsHandler<decltype(&T::Update)>::value) k |= kUpdateFrame;
    if constexpr (detail::IsHandler<decltype(&T::LateUpdate)>::value) k |= kUpdateLate;
    return k;
}

template <class T, class... Args>
T* GameObject::AddComponent(Args&&... args) {
    static_assert(std::is_base_of_v<Component, T>);
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = c.get();
    AddComponentRaw(std::move(c), UpdateKindsOf<T>());
    return raw;
}

namespace detail {
/// The lookups' type test without dynamic_cast on the hot path: the
/// component's exact type (its type_info, one load from its vtable) either is
/// T, or was already asked about, per thread, with the answer remembered; only
/// the first test of each pair of types casts. (A type seen as two type_info
/// objects, across shared libraries, just misses the table and casts.)
template <class T>
T* ComponentAs(Component* c) {
    if constexpr (!std::is_base_of_v<Component, T> || std::is_same_v<Component, T>) {
        return dynamic_cast<T*>(c);
    } else {
        const std::type_info* type = &typeid(*c);
        if (type == &typeid(T)) return static_cast<T*>(c);
        constexpr int kTypes = 32;
        thread_local struct {
            const std::type_info* type[kTypes];
            bool is[kTypes];
            int count = 0;
        } seen;
        for (int i = 0; i < seen.count; ++i)
            if (seen.type[i] == type) return seen.is[i] ? static_cast<T*>(c) : nullptr;
        T* t = dynamic_cast<T*>(c);
        if (seen.count < kTypes) {
            seen.type[seen.count] = type;
            seen.is[seen.count] = t != nullptr;
            ++seen.count;
        }
        return t;
    }
}
}  // namespace detail

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : _components)
        if (!c->_destroyed)
            if (auto* t = detail::ComponentAs<T>(c.get())) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : _components)
        if (!c->_destroyed)
            if (auto* t = detail::ComponentAs<T>(c.get())) out.push_back(t);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* ch : _transform.children())
        if (T* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    ForEachComponentInChildren<T>([&out](T& t) { out.push_back(&t); }, includeInactive);
}

template <class T, class F>
void GameObject::ForEachComponentInChildren(F&& f, bool includeInactive) const {
    if (!includeInactive && !_activeInHierarchy) return;
    for (const auto& c : _components)
        if (!c->_destroyed)
            if (auto* t = detail::ComponentAs<T>(c.get())) f(*t);
    for (Transform* ch : _transform.children()) ch->gameObject()->ForEachComponentInChildren<T>(f, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &_transform; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return _gameObject->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const {
    return _gameObject->GetComponentInChildren<T>(inc);
}
template <class T> T* Component::GetComponentInParent() const { return _gameObject->GetComponentInParent<T>(); }

/// Destroys an object (with its children) or a component at the end of the
/// frame. Safe to call twice and on nullptr.
void Destroy(Object* o);
/// Keeps a root object (and its children) alive across single scene loads.
void DontDestroyOnLoad(GameObject* go);

}  // namespace engine
