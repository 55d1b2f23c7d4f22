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

    const std::string& name() const { return name_; }
    void SetName(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void SetTag(std::string t) { tag_ = std::move(t); }
    bool CompareTag(const std::string& t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void SetLayer(int l) { layer_ = l; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void SetActive(bool active);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }
    Scene* scene() const { return scene_; }
    bool IsBeingDestroyed() const { return destroyQueued_; }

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
    template <class T> T* GetComponentInParent() const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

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

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyQueued_ = false;
    bool building_ = false;  ///< created by a scene build that has not activated yet
    size_t worldIndex_ = 0;
    Scene* scene_ = nullptr;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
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

template <class T>
T* GameObject::GetComponent() const {
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponents(std::vector<T*>& out) const {
    for (const auto& c : components_)
        if (!c->destroyed_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
}

template <class T>
T* GameObject::GetComponentInChildren(bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (Transform* ch : transform_.children())
        if (T* t = ch->gameObject()->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

template <class T>
void GameObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (Transform* ch : transform_.children()) ch->gameObject()->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* GameObject::GetComponentInParent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (T* c = t->gameObject()->GetComponent<T>()) return c;
    return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const {
    return gameObject_->GetComponentInChildren<T>(inc);
}
template <class T> T* Component::GetComponentInParent() const { return gameObject_->GetComponentInParent<T>(); }

/// Destroys an object (with its children) or a component at the end of the
/// frame. Safe to call twice and on nullptr.
void Destroy(Object* o);
/// Keeps a root object (and its children) alive across single scene loads.
void DontDestroyOnLoad(GameObject* go);

}  // namespace engine
