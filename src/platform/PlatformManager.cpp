/*
 * Owns the platform's save, platform and store-service handlers and drives them once per frame.
 * Waking up builds them in a fixed order and then signs in to the game service. A successful
 * sign-in sends what could not be reported earlier: kept achievements and a best time still marked
 * as unsent. Callbacks that may outlive the manager hold a handle to it and check that handle
 * before use.
 */
#include "platform/PlatformManager.hpp"

#include <cmath>

#include "core/frame/GameSettings.hpp"
#include "core/frame/Prefs.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/store/SettingsStore.hpp"
#include "engine/runtime/Runtime.hpp"
#include "engine/scene/Reflect.hpp"
#include "platform/GameServiceClient.hpp"
#include "platform/MobilePlatform.hpp"
#include "platform/MobileServiceAchievement.hpp"
#include "platform/ParlorPlatformService.hpp"

void PlatformManager::Register() {
    engine::ComponentRegistry::Get().Register<PlatformManager>("PlatformManager");
    engine::ComponentRegistry::Get().Register<MobilePlatform>("MobilePlatform");
}

void PlatformManager::SingletonAwake() {
    Singleton<PlatformManager>::SingletonAwake();
    engine::DontDestroyOnLoad(gameObject());
    engine::Handle<PlatformManager> self(this);
    // The factory may be unset or return null; either way the default settings-store handler takes
    // its place. That handler borrows this manager to run its coroutines and gets an empty handle
    // once the manager is gone.
    if (createSaveLoad) PlatformSaveLoad = createSaveLoad();
    if (!PlatformSaveLoad)
        PlatformSaveLoad =
            std::make_unique<Hob::SaveLoadSystem::SaveLoad>([self](engine::Routine r) -> engine::RoutineHandle {
                if (PlatformManager* pm = self.Get()) return pm->ProxyStartCoroutine(std::move(r));
                return {};
            });
    if (engine::Runtime* rt = engine::Runtime::Current())
        rt->onQuit.push_back([self] {
            if (PlatformManager* pm = self.Get()) pm->FinishPendingSaves();
        });
    // No editor runs exist in this engine, so the platform handler is always
    // installed. It sets the game-service client up, so it comes before the
    // sign-in (whose success sends what the client kept).
    MobilePlatform* mobile = gameObject()->AddComponent<MobilePlatform>();
    Plataform = mobile;
    // Plataform is a raw pointer that cannot tell when its object dies. This handle to the same
    // component lets SingletonOnDestroy find out.
    _platformComponent = mobile;
    mobile->Init();
    AuthenticateGameCenter();
    // Unlike the save handler there is no default here: without a factory the game runs with no
    // store service.
    if (createPlatformService) PlatformService = createPlatformService();
    if (PlatformService) PlatformService->Init();
}

void PlatformManager::Update() {
    if (Plataform) Plataform->RunUpdate();
    if (PlatformService) PlatformService->RunUpdate();
    if (PlatformSaveLoad) PlatformSaveLoad->RunUpdate();
    // Raised last, so subscribers see the handlers' state for this frame.
    OnRunUpdate.Raise();
}

void PlatformManager::FinishPendingSaves() {
    if (PlatformSaveLoad) PlatformSaveLoad->FinishAllPending();
}

IPlatformSaveLoadHandler* PlatformManager::SaveLoadHandler() {
    PlatformManager* pm = Existing();
    // The manager keeps ownership, so the pointer must not be held beyond its lifetime. Null means
    // there is no manager or no handler yet.
    return pm ? pm->PlatformSaveLoad.get() : nullptr;
}

bool PlatformManager::Authenticated() const { return GameServiceClient::IsAuthenticated(); }

void PlatformManager::AuthenticateGameCenter() {
    engine::Handle<PlatformManager> self(this);
    GameServiceClient::Authenticate([self](bool success, const std::string& reason) {
        if (!success) {
            Log.Warning("Failed to authenticate" + (reason.empty() ? std::string() : ": " + reason));
            return;
        }
        if (PlatformManager* pm = self.Get()) pm->RepeatUnsentReports();
    });
}

long long PlatformManager::LeaderboardMilliseconds(float playTime) {
    // Widened to double before scaling, and fractions are cut, not rounded: 90.0625 seconds is
    // 90062.5 and gives 90062. The time must be finite and in range, because the cast is undefined
    // otherwise.
    return static_cast<long long>(std::trunc(static_cast<double>(playTime) * 1000.0));
}

std::optional<float> PlatformManager::StoredBestTime() {
    if (!Prefs::HasStore()) return std::nullopt;
    engine::SettingsStore& store = Prefs::Store();
    if (!store.Has(GameSettings::Keys::BestTime)) return std::nullopt;
    const float t = store.GetFloat(GameSettings::Keys::BestTime, -1.f);
    // NaN needs the isfinite test, since it would pass both comparisons. The -1 fallback is
    // rejected here as well.
    if (!std::isfinite(t) || t < 0.f || static_cast<double>(t) > kMaxPlausiblePlayTime) {
        Log.Warning("Stored BestTime {0} is not a play time; treated as absent", t);
        return std::nullopt;
    }
    return t;
}

void PlatformManager::SaveLeaderboardScore(float playTime, std::function<void(bool)> onDone) {
    // While signed out this returns without calling onDone, so a caller must not wait for it.
    if (!Authenticated()) return;
    // The callback captures only onDone and works through static members, so it does not need the
    // manager alive.
    GameServiceClient::ReportScore(LeaderboardMilliseconds(playTime), LeaderboardId, [onDone](bool ok) {
        if (ok) {
            if (Prefs::HasStore()) {
                // This mark is what stops RepeatUnsentReports from sending the time again. A
                // failed report leaves it untouched.
                Prefs::Store().SetInt(GameSettings::Keys::SentLeaderboard, 1);
                Prefs::Store().Flush();
            }
        } else {
            Log.Error("Error posting to leaderboard_playtime");
        }
        if (onDone) onDone(ok);
    });
}

void PlatformManager::RepeatUnsentReports() {
    if (!Authenticated()) return;
    // Sent before the store is looked at, because kept achievements do not depend on it.
    MobileServiceAchievement::SendKept();
    if (!Prefs::HasStore()) return;
    engine::SettingsStore& store = Prefs::Store();
    // Only a mark that exists and is 0 means a time is waiting. A missing mark or a 1 ends here;
    // after a failure the 0 remains and the next sign-in tries again.
    if (!store.Has(GameSettings::Keys::SentLeaderboard) || store.GetInt(GameSettings::Keys::SentLeaderboard) != 0)
        return;
    if (std::optional<float> best = StoredBestTime()) SaveLeaderboardScore(*best);
}

engine::RoutineHandle PlatformManager::ProxyStartCoroutine(engine::Routine routine) {
    return StartCoroutine(std::move(routine));
}

void PlatformManager::ProxyStopCoroutine(const engine::RoutineHandle& routine) { StopCoroutine(routine); }

void PlatformManager::OnDestroy() { Singleton<PlatformManager>::OnDestroy(); }

void PlatformManager::SingletonOnDestroy() {
    Log.Debug("SingletonOnDestroy");
    // DeInit runs when the handle was never set or its component is still alive. A handle that was
    // set but no longer resolves means Plataform dangles and must not be called.
    if (Plataform && (!_platformComponent.Id() || _platformComponent)) {
        Plataform->DeInit();
        Log.Debug("DeInit");
    }
    // Destroys the service now; for ParlorPlatformService that is what shuts the SDK session down.
    PlatformService.reset();
}

void RegisterPlatformComponents() { PlatformManager::Register(); }
