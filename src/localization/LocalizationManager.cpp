#include "localization/LocalizationManager.hpp"

#include "engine/object/GameObject.hpp"
#include "engine/scene/Reflect.hpp"

void LocalizationManager::Register() {
    engine::ComponentRegistry::Get().Register<LocalizationManager>("LocalizationManager");
}

void LocalizationManager::SingletonAwake() {
    Singleton<LocalizationManager>::SingletonAwake();
    engine::DontDestroyOnLoad(gameObject());
}
