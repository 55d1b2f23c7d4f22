#pragma once
// The achievement reporter that forwards to the game-service client. A
// report that cannot be made (signed out) or that fails is kept in the
// client's file and made again by SendKept (after a sign-in, at the main
// menu's start).

#include <array>
#include <string>

#include "core/log/HobLog.hpp"
#include "platform/IPlatformAchievement.hpp"

class MobileServiceAchievement : public IPlatformAchievement {
public:
    static inline const Hob::LogSystem::HobLog<MobileServiceAchievement> Log{};
    /// The service's identifier of each achievement, by GloomAchievement value.
    static const std::array<const char*, AchievementController::kAchievementCount> ServiceAchievementDic;

    MobileServiceAchievement();

    void Unlock(const std::vector<AchievementController::GloomAchievement>& achievements) override;
    void Unlock(AchievementController::GloomAchievement achievement) override;

    /// Reports every kept achievement while signed in; those that fail again
    /// stay kept.
    static void SendKept();
    static const char* ServiceId(AchievementController::GloomAchievement a);

private:
    static void Report(const std::string& id);
};
