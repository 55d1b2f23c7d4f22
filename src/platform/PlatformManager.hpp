#pragma once
// Where the game meets what differs between platforms: the save handler, the
// platform handler (device language, analytics, sign-in set-up), an optional
// store-service handler, and the leaderboard report. Lives on the persistent
// application object for the whole run (the application start-up adds it)
// and runs its handlers once per frame, in this order: platform handler,
// store service, save handler; then raises OnRunUpdate. Its per-frame update
// is a per-frame handler, so it runs while the game is paused too.
//
// At quit (the runtime's quit notification, after every component's quit
// handler and so after the game's last SaveGame) the save under way and
// every queued save are encoded and written before the process goes on to
// exit.

#include <functional>
#include <memory>
#include <optional>

#include "core/frame/Singleton.hpp"
#include "engine/object/Event.hpp"
#include "engine/routine/Routine.hpp"
#include "platform/PlatformHandlers.hpp"
#include "world/saveload/SaveLoad.hpp"

class PlatformManager : public Singleton<PlatformManager> {
public:
    static inline const Hob::LogSystem::HobLog<PlatformManager> Log{};
    static constexpr const char* LeaderboardId = "best_time";

    IPlatformHandler* Plataform = nullptr;
    IPlatformDialogHandler* PlatformDialog = nullptr;
    std::unique_ptr<IPlatformSaveLoadHandler> PlatformSaveLoad;
    std::unique_ptr<IPlatformServiceHandler> PlatformService;
    engine::Event<> OnRunUpdate;

    /// Makes the store-service handler at start-up (the desktop store build
    /// sets it to make a ParlorPlatformService); none installs no service.
    static inline std::function<std::unique_ptr<IPlatformServiceHandler>()> createPlatformService;
    /// Makes the save handler at start-up; empty makes the settings-store one
    /// (Hob::SaveLoadSystem::SaveLoad).
    static inline std::function<std::unique_ptr<IPlatformSaveLoadHandler>()> createSaveLoad;

    /// The live manager's save handler, or none.
    static IPlatformSaveLoadHandler* SaveLoadHandler();

    static void Register();

    /// Longest play time (seconds) a stored "BestTime" may hold: a thousand hours.
    static constexpr double kMaxPlausiblePlayTime = 3600.0 * 1000.0;

    bool Authenticated() const;
    /// Signs the player in; a success sends the kept achievements and the
    /// unsent best time (RepeatUnsentReports).
    void AuthenticateGameCenter();
    /// Reports the play time (seconds) as whole milliseconds (cut, not
    /// rounded) when signed in; a success stores "SentLeaderboard" = 1.
    /// `onDone(success)` runs only when a report was made.
    void SaveLeaderboardScore(float playTime, std::function<void(bool)> onDone);
    virtual void SaveLeaderboardScore(float playTime) { SaveLeaderboardScore(playTime, nullptr); }
    /// The score of a play time: seconds x 1000 in double, cut to whole
    /// milliseconds (1799.9996 s is 1799999).
    static long long LeaderboardMilliseconds(float playTime);
    /// The stored "BestTime", or none when absent or not a real play time
    /// (NaN, negative, beyond kMaxPlausiblePlayTime).
    static std::optional<float> StoredBestTime();
    /// Sends the achievements the client kept and, when "SentLeaderboard" is
    /// 0 with a valid "BestTime", that best time. The main menu calls it at
    /// its start; a successful sign-in calls it too.
    void RepeatUnsentReports();
    engine::RoutineHandle ProxyStartCoroutine(engine::Routine routine);
    void ProxyStopCoroutine(const engine::RoutineHandle& routine);
    void MainMenuEnabled() {}
    void MainMenuDisabled() {}

    /// Encodes and writes every pending save now (the quit path).
    void FinishPendingSaves();

    void Update() override;
    void OnDestroy() override;

protected:
    void SingletonAwake() override;
    void SingletonOnDestroy() override;

private:
    engine::Handle<engine::Component> _platformComponent;  ///< the handler's component, when it is one
};

/// Registers the platform components. The game binary calls this once.
void RegisterPlatformComponents();
