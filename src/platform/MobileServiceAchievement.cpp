/*
 * Turns earned achievements into service identifiers and reports them to the game-service client.
 * Both Unlock forms end in Report, which hands the identifier back to the client to keep when the
 * player is signed out or the report fails. SendKept feeds the kept identifiers through the same
 * path.
 */
#include "platform/MobileServiceAchievement.hpp"

#include "platform/GameServiceClient.hpp"

// Indexed by enum value, so a new achievement needs its entry at the same position. A missing last
// entry would be null and be logged as unknown.
const std::array<const char*, AchievementController::kAchievementCount>
    MobileServiceAchievement::ServiceAchievementDic = {
        "ach_dash",          "ach_breaker",          "ach_jetpack",           "ach_armor",
        "ach_finish_game",   "ach_collect_10",       "ach_collect_20",        "ach_collect_ocd",
        "ach_finish_30_min", "ach_finish_under_100", "ach_finish_never_died", "ach_finish_20_dvds_35_min",
        "ach_finish_bonus",
};

MobileServiceAchievement::MobileServiceAchievement() { Log.Debug("XXX GameCenterAchievement enabled"); }

const char* MobileServiceAchievement::ServiceId(AchievementController::GloomAchievement a) {
    const int i = static_cast<int>(a);
    return i >= 0 && i < AchievementController::kAchievementCount ? ServiceAchievementDic[static_cast<size_t>(i)]
                                                                  : nullptr;
}

void MobileServiceAchievement::Unlock(const std::vector<AchievementController::GloomAchievement>& achievements) {
    // Iterating a copy keeps the loop valid if the caller's vector changes during a report.
    const std::vector<AchievementController::GloomAchievement> copy = achievements;
    for (AchievementController::GloomAchievement a : copy) Unlock(a);
}

void MobileServiceAchievement::Unlock(AchievementController::GloomAchievement achievement) {
    const char* id = ServiceId(achievement);
    // Report takes a std::string, which must not be built from a null pointer.
    if (!id) {
        Log.Error("Unknown achievement:{0}", static_cast<int>(achievement));
        return;
    }
    Report(id);
}

void MobileServiceAchievement::Report(const std::string& id) {
    if (!GameServiceClient::IsAuthenticated()) {
        GameServiceClient::KeepPendingAchievement(id);
        return;
    }
    // The callback owns its copy of id, so it stays valid however late the answer comes.
    GameServiceClient::ReportAchievementProgress(id, 100.0, [id](bool ok) {
        if (ok) return;
        Log.Error("Failed to trigger achievement:{0}", id);
        GameServiceClient::KeepPendingAchievement(id);
    });
}

void MobileServiceAchievement::SendKept() {
    if (!GameServiceClient::IsAuthenticated()) return;
    for (const std::string& id : GameServiceClient::TakePendingAchievements()) Report(id);
}
