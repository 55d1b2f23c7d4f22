#include "engine/object/Transform.hpp"

#include <cmath>

#include "engine/object/GameObject.hpp"
#include "engine/object/World.hpp"

namespace engine {

namespace {
Vec3 Rotate(Vec3 v, float degrees) {
    if (degrees == 0.f) return v;
    float r = degrees * math::kDeg2Rad;
    float c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c, v.z};
}
}  // namespace

void Transform::MarkMoved() {
    ++changeStamp_;
    if (World* w = World::Current(); w && w->movedLogEnabled()) w->LogMoved(*this);
    for (Transform* c : children_) c->MarkMoved();
}

void Transform::SetLocalPosition(Vec3 p) {
    if (p == localPosition_) return;
    localPosition_ = p;
    MarkMoved();
}
void Transform::SetLocalScale(Vec3 s) {
    if (s == localScale_) return;
    localScale_ = s;
    MarkMoved();
}
void Transform::SetLocalRotation(float d) {
    if (d == localRotation_) return;
    localRotation_ = d;
    MarkMoved();
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 p = Rotate(Vec3::Scale(local, localScale_), localRotation_) + localPosition_;
    return parent_ ? parent_->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    Vec3 p = parent_ ? parent_->InverseTransformPoint(world) : world;
    p = Rotate(p - localPosition_, -localRotation_);
    auto div = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
    return {div(p.x, localScale_.x), div(p.y, localScale_.y), div(p.z, localScale_.z)};
}

Vec3 Transform::position() const { return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_; }

void Transform::SetPosition(Vec3 p) {
    SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p);
}

Vec3 Transform::lossyScale() const {
    return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

float Transform::rotation() const { return parent_ ? parent_->rotation() + localRotation_ : localRotation_; }
void Transform::SetRotation(float d) { SetLocalRotation(parent_ ? d - parent_->rotation() : d); }

bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->parent_)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (!parent_) {
        Scene* s = gameObject_->scene();
        if (!s) return 0;
        const auto& r = s->rootObjects();
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i] == gameObject_) return static_cast<int>(i);
        return 0;
    }
    for (size_t i = 0; i < parent_->children_.size(); ++i)
        if (parent_->children_[i] == this) return static_cast<int>(i);
    return 0;
}

Transform* Transform::Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (Transform* c : children_) {
        if (c->gameObject_->name() != head) continue;
        if (slash == std::string::npos) return c;
        if (Transform* t = c->Find(path.substr(slash + 1))) return t;
    }
    return nullptr;
}

bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == parent_) return true;
    if (newParent && newParent->IsChildOf(this)) return false;
    Vec3 worldPos = position();
    float worldRot = rotation();
    Vec3 worldScale = lossyScale();
    Transform* old = parent_;
    if (parent_) {
        auto& v = parent_->children_;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == this) {
                v.erase(v.begin() + static_cast<long>(i));
                break;
            }
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
        auto div = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
        localScale_ = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        localRotation_ = parent_ ? worldRot - parent_->rotation() : worldRot;
        localPosition_ = parent_ ? parent_->InverseTransformPoint(worldPos) : worldPos;
    }
    MarkMoved();
    if (World* w = World::Current()) w->OnParentChanged(gameObject_, old);
    return true;
}

}  // namespace engine
