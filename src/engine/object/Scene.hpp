#pragma once
// A loaded scene: a named set of root objects. Scenes are owned by the World.

#include <string>
#include <vector>

namespace engine {

class GameObject;

class Scene {
public:
    explicit Scene(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    bool isLoaded() const { return loaded_; }
    bool isPersistent() const { return persistent_; }
    const std::vector<GameObject*>& rootObjects() const { return roots_; }
    /// Root object by name, or nullptr.
    GameObject* FindRoot(const std::string& name) const;

private:
    friend class World;
    friend class GameObject;
    friend class Transform;
    std::string name_;
    std::vector<GameObject*> roots_;
    bool loaded_ = false;
    bool persistent_ = false;
    bool unloading_ = false;
};

}  // namespace engine
