#pragma once
// Background objects switched by their distance to the player: after 2 s,
// every 0.4 s, each object of cullableObjs that still exists is active
// exactly when it is less than 40 units from the player (while `cull` is on;
// see PollingCuller.hpp for what it never switches).

#include <vector>

#include "culling/PollingCuller.hpp"
#include "engine/object/Object.hpp"

namespace engine {
class GameObject;
}

class StaticBGCulling : public PollingCuller {
public:
    static inline const Hob::LogSystem::HobLog<StaticBGCulling> Log{};
    static constexpr float kDistance = 40.f;
    static constexpr float kFirstWait = 2.f;
    static constexpr float kPeriod = 0.4f;
    static inline bool cull = true;

    std::vector<engine::Handle<engine::GameObject>> cullableObjs;

    void RestartCulling() { StartCulling(); }
    /// One pass with the player at `player`.
    void Pass(engine::Vec3 player);
    static void Register();

protected:
    engine::Routine Run() override;
    void RestoreAll() override;

private:
    CulledMarks _marks;
};
