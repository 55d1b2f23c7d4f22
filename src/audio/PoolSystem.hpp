#pragma once
// A pool of copies of one template object, handed out and taken back by
// deactivation. Registers itself under its `poolType` at creation and leaves
// the registry when destroyed. The pooled sources are not built yet: until
// they are, the pool creates no objects.

#include "audio/PoolDictionary.hpp"
#include "engine/object/Component.hpp"

class PoolSystem : public engine::Component {
public:
    PoolMap poolType = PoolMap::SOUND_MANAGER;

    /// Stops and frees every object of the pool.
    virtual void ResetPool() {}

    void Awake() override;
    void OnDestroy() override;
    static void Register();
};
