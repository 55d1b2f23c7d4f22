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
    explicit Transform(GameObject* owner) : gameObject_(owner) {}

    GameObject* gameObject() const { return gameObject_; }

    // Local values.
    Vec3 localPosition() const { return localPosition_; }
    void SetLocalPosition(Vec3 p);
    Vec3 localScale() const { return localScale_; }
    void SetLocalScale(Vec3 s);
    float localRotation() const { return localRotation_; }  ///< degrees about z
    void SetLocalRotation(float degrees);

    // World values.
    Vec3 position() const;
    void SetPosition(Vec3 p);
    void Translate(Vec3 delta) { SetPosition(position() + delta); }
    Vec3 lossyScale() const;
    float rotation() const;
    void SetRotation(float degrees);

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;

    // Hierarchy.
    Transform* parent() const { return parent_; }
    /// Re-parents. With `worldPositionStays` the world position is kept,
    /// otherwise the local values are kept. A null parent makes a root of the
    /// object's scene. Parenting under an own descendant is refused.
    bool SetParent(Transform* newParent, bool worldPositionStays = true);
    int childCount() const { return static_cast<int>(children_.size()); }
    /// Child `i` of childCount(); another index is asserted, and a release
    /// build answers nullptr.
    Transform* GetChild(int i) const {
        if (!GV_ASSERT(i >= 0 && static_cast<size_t>(i) < children_.size(), "Transform::GetChild: index out of range"))
            return nullptr;
        return children_[static_cast<size_t>(i)];
    }
    const std::vector<Transform*>& children() const { return children_; }
    /// Direct child by name, or a path "A/B" of names.
    Transform* Find(const std::string& path) const;
    Transform* root();
    bool IsChildOf(const Transform* other) const;
    int GetSiblingIndex() const;

    /// Bumped on every change of this transform or an ancestor's; physics
    /// compares it to sync only moved colliders.
    uint32_t changeStamp() const { return changeStamp_; }

private:
    friend class GameObject;
    friend class World;
    void MarkMoved();

    GameObject* gameObject_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    Vec3 localPosition_{};
    Vec3 localScale_{1.f, 1.f, 1.f};
    float localRotation_ = 0.f;
    uint32_t changeStamp_ = 0;
    uint32_t loggedSerial_ = 0;  ///< the World's moved-log serial this was last logged in
};

}  // namespace engine
