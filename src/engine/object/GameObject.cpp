/*
 * Connects objects and components to the World. State changes are written to the object first and
 * then reported to the World, if there is one, so the World sees the new value. Creation and
 * lookups go straight to World::Get instead. Component's name, tag and transform accessors read
 * through its owning object, so they work only once the component has been attached.
 */
#include "engine/object/GameObject.hpp"

#include <cassert>
#include <typeinfo>

#include "engine/object/ComponentNames.hpp"
#include "engine/object/World.hpp"

namespace engine {

GameObject::GameObject(std::string name) : _name(std::move(name)), _transform(this) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(const std::string& name, Scene* scene) {
    return World::Get().CreateObject(name, scene, false);
}

void GameObject::SetActive(bool active) {
    // Repeating the current state stops here, so the World hears only of real changes.
    if (_activeSelf == active) return;
    _activeSelf = active;
    if (World* w = World::Current()) w->SetObjectActive(this, active);
}

Component* GameObject::AddComponentRaw(std::unique_ptr<Component> c, unsigned updateKinds) {
    Component* raw = c.get();
    // Owner, update kinds and list entry must be in place before OnComponentAdded: Awake can run
    // inside that call and may use gameObject() or look up its sibling components.
    raw->_gameObject = this;
    raw->_updateKinds = updateKinds;
    _components.push_back(std::move(c));
    if (World* w = World::Current()) w->OnComponentAdded(raw);
    return raw;
}

std::string GameObject::Path() const {
    // Recurses up to the root and builds the string anew each time, so renames show at once.
    if (const Transform* p = _transform.parent()) return p->gameObject()->Path() + "/" + _name;
    return _name;
}

GameObject* GameObject::Find(const std::string& nameOrPath) { return World::Get().FindObject(nameOrPath); }
GameObject* GameObject::FindWithTag(const std::string& tag) { return World::Get().FindWithTag(tag); }
void GameObject::FindGameObjectsWithTag(const std::string& tag, std::vector<GameObject*>& out) {
    World::Get().FindObjectsWithTag(tag, out);
}

void Destroy(Object* o) {
    // Does nothing for a null object or when no World exists.
    if (o)
        if (World* w = World::Current()) w->Destroy(o);
}

void DontDestroyOnLoad(GameObject* go) {
    if (!go) return;
    World& w = World::Get();
    // The whole tree moves, even when go is a child: passing Child of "Root/Child" moves Root and
    // everything under it.
    Transform* root = go->transform().root();
    w.MoveToScene(root->gameObject(), w.persistentScene());
}

// ---- Component -------------------------------------------------------------

Transform& Component::transform() const { return _gameObject->transform(); }
const std::string& Component::name() const { return _gameObject->name(); }
const std::string& Component::tag() const { return _gameObject->tag(); }
bool Component::CompareTag(std::string_view t) const { return _gameObject->CompareTag(t); }

void Component::SetEnabled(bool e) {
    // Must stay ahead of the early return, since calls that change nothing count too.
    ++_enabledSets;
    if (_enabled == e) return;
    _enabled = e;
    if (World* w = World::Current()) w->SetComponentEnabled(this, e);
}

// typeid on a polymorphic object gives its most derived type, so subclasses get their own name
// without overriding this. Inside a constructor or destructor it gives the class being built or
// torn down.
const char* Component::TypeName() const { return ComponentNames::Of(typeid(*this)); }

}  // namespace engine
