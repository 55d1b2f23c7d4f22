#include "platform/PlatformManager.hpp"

#include <cmath>

#include "engine/object/GameObject.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Reflect.hpp"
#include "platform/GameServiceClient.hpp"
#include "platform/MobilePlatform.hpp"
#include "platform/ParlorPlatformService.hpp"

void PlatformManager::Register() {
    engine::ComponentRegistry::Get().Register<PlatformManager>("PlatformManager");
    engine::ComponentRegistry::Get().Register<MobilePlatform>("MobilePlatform");
}

void PlatformManager::SingletonAwake() {
    Singleton<PlatformManager>::SingletonAwake();
    engine::DontDestroyOnLoad(gameObject());
    engine::Handle<PlatformManager> self(this);
    if (createSaveLoad) PlatformSaveLoad = createSaveLoad();
    if (!PlatformSaveLoad)
        PlatformSaveLoad = std::make_unique<Hob::SaveLoadSystem::SaveLoad>(
            [self](engine::Routine r) -> engine::RoutineHandle {
                if (PlatformManager* pm = self.Get()) return pm->ProxyStartCoroutine(std::move(r));
                return {};
            });
    if (engine::Runtime* rt = engine::Runtime::Current())
        rt->onQuit.push_back([self] {
            if (PlatformManager* pm = self.Get()) pm->FinishPendingSaves();
        });
    AuthenticateGameCenter();
    // No editor runs exist in this engine, so the platform handler is always installed.
    MobilePlatform* mobile = gameObject()->AddComponent<MobilePlatform>();
    Plataform = mobile;
    _platformComponent = mobile;
    mobile->Init();
    if (createPlatformService) PlatformService = createPlatformService();
    if (PlatformService) PlatformService->Init();
}

void PlatformManager::Update() {
    if (Plataform) Plataform->RunUpdate();
    if (PlatformService) PlatformService->RunUpdate();
    if (PlatformSaveLoad) PlatformSaveLoad->RunUpdate();
    OnRunUpdate.Raise();
}

void PlatformManager::FinishPendingSaves() {
    if (PlatformSaveLoad) PlatformSaveLoad->FinishAllPending();
}

IPlatformSaveLoadHandler* PlatformManager::SaveLoadHandler() {
    PlatformManager* pm = Existing();
    return pm ? pm->PlatformSaveLoad.get() : nullptr;
}

bool PlatformManager::Authenticated() const { return GameServiceClient::IsAuthenticated(); }

void PlatformManager::AuthenticateGameCenter() {
    GameServiceClient::Authenticate([](bool success, const std::string& reason) {
        if (!success) Log.Warning("Failed to authenticate" + (reason.empty() ? std::string() : ": " + reason));
    });
}

void PlatformManager::SaveLeaderboardScore(float playTime, std::function<void(bool)> onDone) {
    long long ms = static_cast<long long>(std::llround(static_cast<double>(playTime) * 1000.0));
    GameServiceClient::ReportScore(ms, LeaderboardId, [onDone](bool ok) {
        if (onDone) onDone(ok);
    });
}

engine::RoutineHandle PlatformManager::ProxyStartCoroutine(engine::Routine routine) {
    return StartCoroutine(std::move(routine));
}

void PlatformManager::ProxyStopCoroutine(const engine::RoutineHandle& routine) { StopCoroutine(routine); }

void PlatformManager::OnDestroy() {
    Singleton<PlatformManager>::OnDestroy();
}

void PlatformManager::SingletonOnDestroy() {
    Log.Debug("SingletonOnDestroy");
    if (Plataform && (!_platformComponent.Id() || _platformComponent)) {
        Plataform->DeInit();
        Log.Debug("DeInit");
    }
    PlatformService.reset();
}

void RegisterPlatformComponents() { PlatformManager::Register(); }
