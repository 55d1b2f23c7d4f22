#pragma once
// The persistent id of a level object (DVDs, torches, autosave points,
// breakable blocks, chasing fireballs): authored, unique within its level and
// kind. The world-state registry records the object under this id.

#include <cstdint>

#include "engine/object/Component.hpp"
#include "engine/object/GameObject.hpp"

class C2Object : public engine::Component {
public:
    /// The id ("Uid" in content).
    int32_t Uid() const { return uid; }
    /// Keeps the first value it is given and ignores later ones.
    void SetUid(int32_t value) {
        if (isUidSet) return;
        uid = value;
        isUidSet = true;
    }
    static void Register();

private:
    int32_t uid = 0;
    bool isUidSet = false;
};

/// The persistent id of a level object: its C2Object's uid, else (a breakable
/// tile cut out of a Tiled tile layer) the tile's own uid; 0 when it has
/// neither. The player's break and the registry's restore both read this, so
/// a tile saved broken is found again; 0 is no id and is never saved.
int32_t UidOf(const engine::Component& c);
int32_t UidOf(const engine::GameObject& go);
