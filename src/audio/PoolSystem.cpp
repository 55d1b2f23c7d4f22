/*
 * Keeps a list of reusable objects and lends them out one at a time. The active flag is the only
 * record of use: GetObject activates what it gives, and deactivating an object, here or in the
 * effect source's StopSound, frees it. When none is free the pool grows by one.
 */
#include "audio/PoolSystem.hpp"

#include "audio/EffectSoundSource.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/log/Log.hpp"
#include "engine/scene/Prefab.hpp"

void PoolSystem::Register() {
    engine::ComponentRegistry::Get()
        .Register<PoolSystem>("PoolSystem")
        .Field("size", &PoolSystem::size)
        .Field("objType", &PoolSystem::objType)
        .Field("poolType", &PoolSystem::poolType);
}

void PoolSystem::Awake() {
    engine::DontDestroyOnLoad(gameObject());
    InitializePool();
}

void PoolSystem::InitializePool() {
    for (int i = 0; i < size; ++i) AddPoolItem();
    // Registered last, so a lookup finds the pool already filled.
    PoolDictionary::AddPool(poolType, this);
}

engine::GameObject* PoolSystem::AddPoolItem() {
    engine::GameObject* obj = nullptr;
    if (objType) {
        obj = engine::Instantiate(objType, &transform());
    } else {
        obj = engine::GameObject::Create("EffectSoundSource", gameObject()->scene());
        obj->transform().SetParent(&transform());
        obj->AddComponent<engine::AudioSource>();
        obj->AddComponent<EffectSoundSource>();
    }
    if (!obj) return nullptr;  // the template failed to build (logged)
    obj->SetActive(false);
    list.emplace_back(obj);
    return obj;
}

engine::GameObject* PoolSystem::GetObject(const engine::Object*) {
    const int n = int(list.size());
    engine::GameObject* taken = nullptr;
    // The search starts after the last object given out and wraps: with four objects and next at 2
    // it tries 3, 0, 1, 2. An empty list skips the loop, so the modulo never divides by zero.
    for (int step = 0; step < n && !taken; ++step) {
        next = (next + 1) % n;
        engine::GameObject* o = list[std::size_t(next)].Get();
        // An object destroyed elsewhere leaves an empty handle, which is passed over.
        if (o && !o->activeSelf()) taken = o;
    }
    if (!taken) {
        engine::Log::Warning(kLimitWarning);
        taken = AddPoolItem();
        if (!taken) return nullptr;
        // Points at the object just appended, so the next search begins at index 0.
        next = int(list.size()) - 1;
    }
    taken->SetActive(true);
    // The new number makes any lease an earlier holder remembers out of date.
    if (auto* fx = taken->GetComponent<EffectSoundSource>()) fx->BeginLease();
    return taken;
}

void PoolSystem::ReturnObjectToPool(engine::GameObject* obj) {
    if (obj) obj->SetActive(false);
}

void PoolSystem::ResetPool() {
    for (const auto& h : list) {
        engine::GameObject* o = h.Get();
        if (!o) continue;
        if (auto* fx = o->GetComponent<EffectSoundSource>()) {
            fx->BeginLease();  // whatever was pending for the old holder is off
            fx->StopSound();
        }
        // Needed for pooled objects without an effect source; StopSound has already deactivated
        // the others.
        o->SetActive(false);
    }
    next = 0;
}

void PoolSystem::OnDestroy() { PoolDictionary::RemovePoolsOf(this); }
