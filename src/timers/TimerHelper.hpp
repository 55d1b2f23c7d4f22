#pragma once
// The scene-side face of the timer library: shows how many timers are free,
// working and in all, for inspection. It does not drive the timers (the
// engine-wide timer driver does, see Timer.hpp), so losing it to a scene load
// stops nothing; the next timer started makes a new one.

#include "engine/object/Component.hpp"

class TimerHelper : public engine::Component {
public:
    struct TimerHelperData {
        int FreeTimers = 0;
        int WorkingTimers = 0;
        int AllTimers = 0;
    };

    /// Refresh `viewer` after every driver pass.
    bool UpdateViewer = true;
    TimerHelperData viewer;


    /// Finds the helper in the loaded scenes or, when there is none, creates
    /// a persistent scene object named "TimerHelper" carrying one. Cached, so
    /// later calls cost one handle check. nullptr when no World runs.
    static TimerHelper* Instance();
};
