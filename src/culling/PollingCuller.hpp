#pragma once
// Base of the polling cullers: components that hold an authored list of
// static targets and, once started, re-check them from a routine on a fixed
// period, switching each on near the camera or the player and off
// elsewhere. They have no per-frame work and switch themselves off at their
// first frame; they run only after StartCulling (the culling start-up calls
// it for the level's cullers when the level's LevelScript says StartCulling).
//
// Each culler's routine is its own: stopping one never stops another of the
// same class. The routine is bound to the culler's object (it ends with it)
// and ends when the level is about to change (the culler listens for that
// while culling, enabled or not).
//
// A culler switches off only what is on and switches on only what it
// switched off itself; when its class's `cull` switch goes off, or it is
// stopped, it switches back on everything it had switched off.

#include <vector>

#include "core/log/HobLog.hpp"
#include "engine/math/Vector.hpp"
#include "engine/object/Component.hpp"
#include "engine/object/Connection.hpp"
#include "engine/routine/Routine.hpp"

class PollingCuller : public engine::Component {
public:
    static inline const Hob::LogSystem::HobLog<PollingCuller> Log{};

    /// Starts (or restarts) this culler's routine.
    virtual void StartCulling();
    /// Ends this culler's routine and switches its targets back on.
    void StopCulling();
    bool culling() const { return _routine.IsRunning(); }

    void Start() override;
    void OnDestroy() override;

    /// Rectangle overlap in x and y with the camera bounds; objects more
    /// than 20 units wide or high are tested against bounds grown by 8. An
    /// object larger than the view, or straddling its edge, is near.
    static bool IsNearCameraBounds(const engine::Bounds& obj, engine::Bounds camera);
    /// The game camera's orthographic view bounds grown by `grow` in size,
    /// or none without a game state and camera.
    static bool CameraBounds(float grow, engine::Bounds& out);
    /// The player's position, or none.
    static bool PlayerPosition(engine::Vec3& out);

protected:
    virtual engine::Routine Run() = 0;
    /// Switches everything this culler switched off back on.
    virtual void RestoreAll() = 0;

private:
    engine::RoutineHandle _routine;
    engine::Connection _willChange;
};

/// The on/off marks of a culler's targets: off only what is on, on only what
/// it switched off.
class CulledMarks {
public:
    void Resize(size_t n) { _marks.resize(n, 0); }
    size_t size() const { return _marks.size(); }
    /// Applies `want` to a target whose state is `isOn`; answers the state to
    /// set, or -1 to leave it.
    int Decide(size_t i, bool isOn, bool want) {
        if (i >= _marks.size()) return -1;
        if (!want && isOn) {
            if (!_marks[i]) ++_count;
            _marks[i] = 1;
            return 0;
        }
        if (want && _marks[i]) {
            Clear(i);
            return isOn ? -1 : 1;
        }
        return -1;
    }
    bool Marked(size_t i) const { return i < _marks.size() && _marks[i]; }
    void Clear(size_t i) {
        if (i < _marks.size() && _marks[i]) {
            _marks[i] = 0;
            --_count;
        }
    }
    /// Some target is switched off by the culler.
    bool any() const { return _count > 0; }

private:
    std::vector<unsigned char> _marks;
    size_t _count = 0;
};
