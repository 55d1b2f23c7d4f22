#include "audio/PoolSystem.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

void PoolSystem::Register() {
    engine::ComponentRegistry::Get().Register<PoolSystem>("PoolSystem").Field("poolType", &PoolSystem::poolType);
}

void PoolSystem::Awake() {
    engine::DontDestroyOnLoad(gameObject());
    PoolDictionary::AddPool(poolType, this);
}

void PoolSystem::OnDestroy() {
    if (PoolDictionary::GetInstance(poolType) == this) PoolDictionary::RemovePool(poolType);
}
