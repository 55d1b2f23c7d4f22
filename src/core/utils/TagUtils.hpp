#pragma once
// Tag tests on scene objects, and the object-path names the logs use.

#include <string>

namespace engine {
class Transform;
class GameObject;
class Component;
}  // namespace engine

struct TagUtils {
    /// The object's tag is "1wayTile" or "1wayTileMoving".
    static bool Is1wayTile(const engine::Transform& trans);
    /// The object's tag is "1wayTileMoving".
    static bool Is1wayTileMoving(const engine::Transform& trans);
};

struct BasicHobExtensions {
    /// The object's path, "/Root/Child": the parent's path, a slash and the
    /// own name (a root's parent path is empty, so a root reads "/Root").
    static std::string FullName(const engine::GameObject& go);
    static std::string FullName(const engine::Transform& t);
    /// A collider or any other component: its object's path.
    static std::string FullName(const engine::Component& c);
};
