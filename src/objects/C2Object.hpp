#pragma once
// The persistent id of a level object (DVDs, torches, autosave points,
// breakable blocks, chasing fireballs): authored, unique within its level.

#include <cstdint>

#include "engine/object/Component.hpp"
#include "engine/object/GameObject.hpp"

class C2Object : public engine::Component {
public:
    int32_t Uid() const { return _uid; }
    /// Keeps the first value it is given and ignores later ones.
    void SetUid(int32_t uid) {
        if (_uidSet) return;
        _uid = uid;
        _uidSet = true;
    }
    static void Register();

private:
    int32_t _uid = 0;
    bool _uidSet = false;
};

/// The uid of the C2Object on a component's object; 0 when it has none.
int32_t UidOf(const engine::Component& c);
int32_t UidOf(const engine::GameObject& go);
