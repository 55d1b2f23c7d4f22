/*
 * Maps points between a transform's own space and the world by walking the parent chain, and keeps
 * the parent and child links. The local values are what is stored, so a world-space setter first
 * converts through the parent and then calls the local setter. A real change ends in MarkMoved,
 * which passes the news down the subtree; SetParent also tells the World, which looks after root
 * lists, scenes and activity.
 */
#include "engine/object/Transform.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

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
    ++_changeStamp;
    if (World* w = World::Current(); w && w->movedLogEnabled()) w->LogMoved(*this);
    if (_moveWatchers > 0 && s_moveHook) s_moveHook(*this);
    for (Transform* c : _children) c->MarkMoved();
}

void Transform::SetLocalPosition(Vec3 p) {
    if (p == _localPosition) return;
    _localPosition = p;
    MarkMoved();
}
void Transform::SetLocalScale(Vec3 s) {
    if (s == _localScale) return;
    _localScale = s;
    MarkMoved();
}
void Transform::SetLocalRotation(float d) {
    if (d == _localRotation) return;
    _localRotation = d;
    MarkMoved();
}

// Order matters: scale, rotate, offset, then the parent's mapping. With scale 2, rotation 90 and
// position (5,0,0), local (1,0,0) becomes (2,0,0), about (0,2,0), then about (5,2,0).
Vec3 Transform::TransformPoint(Vec3 local) const {
    Vec3 p = Rotate(Vec3::Scale(local, _localScale), _localRotation) + _localPosition;
    return _parent ? _parent->TransformPoint(p) : p;
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    // Undoes TransformPoint in reverse, so the outermost ancestor is taken off first. An axis with
    // scale 0 cannot be inverted and yields 0.
    Vec3 p = _parent ? _parent->InverseTransformPoint(world) : world;
    p = Rotate(p - _localPosition, -_localRotation);
    auto div = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
    return {div(p.x, _localScale.x), div(p.y, _localScale.y), div(p.z, _localScale.z)};
}

// A body's usual parent (the game manager's object, a moving block) is a
// root that is neither scaled nor rotated. Its mappings are then its offset
// alone: scaling or dividing by 1 gives every float back and a zero rotation
// is skipped, so adding or taking off the offset is the general path's exact
// result (without, one way, its three divisions). The test reads the bits:
// only 0x3f800000 equals 1, and only +0 and -0 equal 0.
bool Transform::IsPlainOffsetRoot() const {
    uint32_t rot, scale[3];
    std::memcpy(&rot, &_localRotation, sizeof rot);
    std::memcpy(scale, &_localScale, sizeof scale);
    constexpr uint32_t kOne = 0x3f800000u;
    // The shift drops the sign bit, so +0 and -0 both pass; each XOR is zero only when the scale's
    // bits equal those of 1.
    return !_parent && (rot << 1) == 0 && ((scale[0] ^ kOne) | (scale[1] ^ kOne) | (scale[2] ^ kOne)) == 0;
}

// Needs a parent; position() tests for one before calling.
Vec3 Transform::ParentedPosition() const {
    if (_parent->IsPlainOffsetRoot()) return _localPosition + _parent->_localPosition;
    return _parent->TransformPoint(_localPosition);
}

void Transform::SetPosition(Vec3 p) {
    if (!_parent) SetLocalPosition(p);
    else if (_parent->IsPlainOffsetRoot()) SetLocalPosition(p - _parent->_localPosition);
    else SetLocalPosition(_parent->InverseTransformPoint(p));
}

void Transform::SetRotation(float d) { SetLocalRotation(_parent ? d - _parent->rotation() : d); }

// A transform counts as its own child here, which is how SetParent also refuses to parent a
// transform under itself.
bool Transform::IsChildOf(const Transform* other) const {
    for (const Transform* t = this; t; t = t->_parent)
        if (t == other) return true;
    return false;
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->_parent) t = t->_parent;
    return t;
}

int Transform::GetSiblingIndex() const {
    if (!_parent) {
        Scene* s = _gameObject->scene();
        if (!s) return 0;
        const auto& r = s->rootObjects();
        for (size_t i = 0; i < r.size(); ++i)
            if (r[i] == _gameObject) return static_cast<int>(i);
        return 0;
    }
    for (size_t i = 0; i < _parent->_children.size(); ++i)
        if (_parent->_children[i] == this) return static_cast<int>(i);
    return 0;
}

Transform* Transform::Find(const std::string& path) const {
    size_t slash = path.find('/');
    std::string head = path.substr(0, slash);
    for (Transform* c : _children) {
        if (c->_gameObject->name() != head) continue;
        if (slash == std::string::npos) return c;
        // Several children may share the name of the first path part, so a failed search below one
        // goes on to the next.
        if (Transform* t = c->Find(path.substr(slash + 1))) return t;
    }
    return nullptr;
}

bool Transform::SetParent(Transform* newParent, bool worldPositionStays) {
    if (newParent == _parent) return true;
    if (newParent && newParent->IsChildOf(this)) return false;
    // World values are derived through _parent, so they must be read before the link changes.
    Vec3 worldPos = position();
    float worldRot = rotation();
    Vec3 worldScale = lossyScale();
    Transform* old = _parent;
    if (_parent) {
        auto& v = _parent->_children;
        for (size_t i = 0; i < v.size(); ++i)
            if (v[i] == this) {
                v.erase(v.begin() + static_cast<long>(i));
                break;
            }
    }
    _parent = newParent;
    if (_parent) _parent->_children.push_back(this);
    if (worldPositionStays) {
        Vec3 ps = _parent ? _parent->lossyScale() : Vec3::One();
        auto div = [](float a, float b) { return b != 0.f ? a / b : 0.f; };
        // World scale 6 under a parent of world scale 3 gives a local scale of 2. The fields are
        // written directly so that MarkMoved runs once for the whole change.
        _localScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        _localRotation = _parent ? worldRot - _parent->rotation() : worldRot;
        _localPosition = _parent ? _parent->InverseTransformPoint(worldPos) : worldPos;
    }
    MarkMoved();
    // Comes last because the World reads the new parent and may run component handlers, which
    // should find the links and values complete.
    if (World* w = World::Current()) w->OnParentChanged(_gameObject, old);
    return true;
}

}  // namespace engine
