#pragma once
// The reporter the achievement rules hand earned achievements to; the
// platform handler installs one (AchievementController::PlatformAchievement).

#include <vector>

#include "platform/AchievementController.hpp"

struct IPlatformAchievement {
    virtual ~IPlatformAchievement() = default;
    /// Reports the achievements in the order given.
    virtual void Unlock(const std::vector<AchievementController::GloomAchievement>& achievements) = 0;
    virtual void Unlock(AchievementController::GloomAchievement achievement) = 0;
};
