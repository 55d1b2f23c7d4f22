#pragma once
// A loaded scene: a named set of root objects. Scenes are owned by the World.

#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name) : _name(std::move(name)) {}

    const std::string& name() const { return _name; }
    bool isLoaded() const { return _loaded; }
    bool isPersistent() const { return _persistent; }
    const std::vector<GameObject*>& rootObjects() const { return _roots; }
    /// Root object by name, or nullptr.
    GameObject* FindRoot(const std::string& name) const;

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    std::string _name;
    std::vector<GameObject*> _roots;
    bool _loaded = false;
    bool _persistent = false;
    bool _unloading = false;
};

}  // namespace engine
