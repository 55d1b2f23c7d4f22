#pragma once
// Position, rotation (about z, degrees) and scale of a scene object, relative
// to its parent. World values are derived on demand from the parent chain.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/log/Assert.hpp"
#include "engine/math/Vector.hpp"

namespace engine {

class GameObject;

class Transform {
public:
    explicit Transform(GameObject* owner) : _gameObject(owner) {}

    GameObject* gameObject() const { return _gameObject; }

    // Local values.
    Vec3 localPosition() const { return _localPosition; }
    void SetLocalPosition(Vec3 p);
    Vec3 localScale() const { return _localScale; }
    void SetLocalScale(Vec3 s);
    float localRotation() const { return _localRotation; }  ///< degrees about z
    void SetLocalRotation(float degrees);

    // World values (a root's are its local ones, read inline).
    Vec3 position() const { return _parent ? ParentedPosition() : _localPosition; }
    void SetPosition(Vec3 p);
    void Translate(Vec3 delta) { SetPosition(position() + delta); }
    Vec3 lossyScale() const { return _parent ? Vec3::Scale(_parent->lossyScale(), _localScale) : _localScale; }
    float rotation() const { return _parent ? _parent->rotation() + _localRotation : _localRotation; }
    void SetRotation(float degrees);

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    // Hierarchy.
    Transform* parent() const { return _parent; }
    /// Re-parents. With `worldPositionStays` the world position is kept,
    /// otherwise the local values are kept. A null parent makes a root of the
    /// object's scene. Parenting under an own descendant is refused.
    bool SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(_children.size()); }
    /// Child `i` of childCount(); another index is asserted, and a release
    /// build answers nullptr.
    Transform* GetChild(int i) const {
        if (!GV_ASSERT(i >= 0 && static_cast<size_t>(i) < _children.size(), "Transform::GetChild: index out of range"))
            return nullptr;
        return _children[static_cast<size_t>(i)];
    }
    const std::vector<Transform*>& children() const { return _children; }
    /// Room for `n` children: objects parented here later add no room.
    void ReserveChildren(size_t n) { _children.reserve(n); }
    /// Direct child by name, or a path "A/B" of names.
    Transform* Find(const std::string& path) const;
    Transform* root();
    bool IsChildOf(const Transform* other) const;
    int GetSiblingIndex() const;

    /// Bumped on every change of this transform or an ancestor's; physics
    /// compares it to sync only moved colliders.
    uint32_t changeStamp() const { return _changeStamp; }

    /// A transform with watchers calls the move hook whenever it changes (it
    /// or an ancestor): how the physics world hears of its colliders' moves
    /// without looking at every collider each step. One hook per process.
    using MoveHook = void (*)(Transform&);
    static void SetMoveHook(MoveHook hook) { s_moveHook = hook; }
    void AddMoveWatcher() { ++_moveWatchers; }
    void RemoveMoveWatcher() {
        if (_moveWatchers > 0) --_moveWatchers;
    }

private:
    friend class GameObject;
    friend class World;
    void MarkMoved();
    Vec3 ParentedPosition() const;
    /// A root without scale or rotation: its mappings only add or take off its position.
    bool IsPlainOffsetRoot() const;

    GameObject* _gameObject;
    Transform* _parent = nullptr;
    std::vector<Transform*> _children;
    Vec3 _localPosition{};
    Vec3 _localScale{1.f, 1.f, 1.f};
    float _localRotation = 0.f;
    uint32_t _changeStamp = 0;
    uint32_t _loggedSerial = 0;  ///< the World's moved-log serial this was last logged in
    uint32_t _moveWatchers = 0;
    static inline MoveHook s_moveHook = nullptr;
};

}  // namespace engine
