#pragma once
// A pool of copies of one template object, made once and reused: a free
// object is an inactive one; GetObject activates one and hands it out,
// ReturnObjectToPool deactivates it again. The pool registers itself under
// its `poolType` at creation (PoolDictionary) and leaves the registry when
// destroyed. The game's one pool is the effect-sound pool (SOUND_MANAGER),
// whose objects carry an audio source and an EffectSoundSource.
//
// Used from the main thread only.

#include <vector>

#include "audio/PoolDictionary.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

class PoolSystem : public engine::Component {
public:
    /// Objects made at creation (authored).
    int size = 8;
    /// What the pool holds (authored); without one, the pool makes effect
    /// sources (an AudioSource and an EffectSoundSource).
    engine::PrefabAsset objType;
    PoolMap poolType = PoolMap::SOUND_MANAGER;

    static constexpr const char* kLimitWarning =
        "Pool limit reached! Find how it happened and fix it please. (just instantiated a new one to keep "
        "things running)";

    PoolMap PoolType() const { return poolType; }
    /// Every object of the pool, in creation order (grown ones last).
    const std::vector<engine::Handle<engine::GameObject>>& GetList() const { return list; }
    /// The search cursor: the position last handed out.
    int Cursor() const { return next; }

    void InitializePool();
    /// A new copy of the template under the pool's object, inactive, at the
    /// end of the list.
    engine::GameObject* AddPoolItem();
    /// A free object, activated. The search looks at every position, from
    /// the one after the cursor round to the cursor itself, and takes the
    /// first free one; only when none is free does the pool grow by one
    /// (with the warning above). `caller` is not used.
    engine::GameObject* GetObject(const engine::Object* caller = nullptr);
    void ReturnObjectToPool(engine::GameObject* obj);
    /// Stops and frees every object of the pool, grown ones included, and
    /// puts the cursor back to the start.
    virtual void ResetPool();

    void Awake() override;
    void OnDestroy() override;
    static void Register();

protected:
    int next = 0;
    std::vector<engine::Handle<engine::GameObject>> list;
};
