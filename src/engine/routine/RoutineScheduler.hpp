#pragma once
// The routine scheduler: one per Runtime, reached with RoutineScheduler::Get().
//
// Two kinds of routine:
// - Owner-bound: started with Component::StartCoroutine (or StartOwned). They
//   end when the owner's object is deactivated or the owner is torn down;
//   disabling the component alone does not stop them. Starting one on a
//   component whose object is inactive is refused with a warning.
// - Scheduler-wide: started with Start. They outlive objects and scenes; each
//   may carry a string tag and is stopped by tag, by handle or by StopAll.
//
// Where routines resume in the frame (see Runtime.hpp for the phases):
//   AfterPhysics (each fixed step)  fixed-step waits
//   Routines, order 0               frame segment: frame, second, condition and routine waits
//   Routines, order 10              real-time segment: the same, second waits on real time
//   EndOfFrame, order 0             end-of-frame waits
//
// Stopping is safe from anywhere, including from inside the routine being
// stopped (it ends at its next co_await, which does not resume) and from
// inside another routine or a routine's destructor chain. Stopping destroys
// the coroutine frame, which runs the destructors of the routine's locals.
//
// Cost: starting a routine takes a pooled frame and a pooled slot; waiting,
// resuming and ending allocate nothing once the pools and lists have grown to
// the game's peak. Interned tags (the first start with a new tag stores its
// text once) keep tags allocation-free too. Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/routine/Routine.hpp"

namespace engine {

class Runtime;
class Clock;
class Component;
class Object;
class World;

class RoutineScheduler {
public:
    /// The scheduler of the running Runtime, created on first use. Asserts
    /// that a Runtime exists.
    static RoutineScheduler& Get();
    /// The scheduler of the running Runtime, or nullptr when none exists yet.
    static RoutineScheduler* Current();

    explicit RoutineScheduler(Runtime& runtime);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    /// Starts a scheduler-wide routine; its first stage runs before this
    /// returns. `tag` may be empty (no tag).
    RoutineHandle Start(Routine routine, std::string_view tag = {},
                        RoutineSegment segment = RoutineSegment::Frame);
    /// The same in the real-time segment.
    RoutineHandle StartRealtime(Routine routine, std::string_view tag = {}) {
        return Start(std::move(routine), tag, RoutineSegment::RealTime);
    }
    /// Starts a routine bound to `owner` (frame segment). Refused, with a
    /// warning, when the owner's object is not active.
    RoutineHandle StartOwned(Component& owner, Routine routine, std::string_view tag = {});

    /// Stops one routine. Answers whether it was running.
    bool Stop(RoutineHandle h);
    /// Stops every routine (scheduler-wide or owner-bound) with this tag.
    /// Answers how many were stopped. Routines started while it runs (by a
    /// stopped routine's destructors) are left alone.
    int StopByTag(std::string_view tag);
    /// Stops every scheduler-wide routine. Owner-bound ones are their
    /// components' business (Component::StopAllCoroutines).
    int StopAll();
    /// Stops every routine bound to `owner`.
    int StopOwnedBy(const Component& owner);
    /// Stops `h` only when it is bound to `owner`.
    bool StopOwned(const Component& owner, RoutineHandle h);

    bool IsRunning(RoutineHandle h) const;
    /// Number of running routines with this tag.
    int CountByTag(std::string_view tag) const;
    /// Number of running routines.
    int runningCount() const { return _live; }
    /// Number of routines bound to `owner`.
    int CountOwnedBy(const Component& owner) const;

    /// Interns a tag ahead (a component's start-up), so the first routine
    /// started with it allocates nothing for the name.
    void PrepareTag(std::string_view tag) { InternTag(tag); }

    /// Room for `routines` live routines, all waiting in one list: starting,
    /// waiting and finishing that many then allocates nothing (frames aside).
    void Reserve(size_t routines);

    // Used by the waits in Routine.hpp.
    bool Suspend(uint32_t slot, const detail::WaitRequest& wait);
    bool SuspendOnChild(uint32_t slot, Routine&& child);

private:
    static constexpr uint32_t kNone = 0xffffffffu;

    struct Ref {
        uint32_t index;
        uint32_t generation;
    };
    struct WaitList {
        std::vector<Ref> items;  // waiting now
        std::vector<Ref> pass;   // being run through by the current pass
    };
    struct Slot {
        detail::RoutineCoro coro;
        uint32_t generation = 1;
        bool live = false;
        bool running = false;
        bool stopRequested = false;
        RoutineSegment segment = RoutineSegment::Frame;
        int tag = -1;
        uint64_t startSerial = 0;
        Component* owner = nullptr;
        uint32_t ownerPrev = kNone;
        uint32_t ownerNext = kNone;
        Ref child{kNone, 0};  // sub-stage started by co_await Routine
        // The current wait.
        detail::WaitRequest wait;
        int64_t waitFrame = 0;
        double waitStart = 0.0;
    };

    /// Open-addressing map from owner component to the head of its routine
    /// list; never allocates once grown.
    class OwnerMap {
    public:
        uint32_t Find(const Component* c) const;
        void Set(const Component* c, uint32_t head);  // head kNone erases
    private:
        struct Entry {
            const Component* key = nullptr;
            uint32_t head = kNone;
        };
        static size_t HashOf(const Component* c);
        void Grow();
        std::vector<Entry> _table;
        size_t _count = 0;
    };

    RoutineHandle Launch(detail::RoutineCoro coro, Component* owner, std::string_view tag, RoutineSegment segment);
    uint32_t AllocSlot();
    void Resume(uint32_t index);
    void AfterRun(uint32_t index);
    void Finish(uint32_t index);
    bool StopIndex(uint32_t index);
    bool IsDue(uint32_t index, bool& stopNow);
    bool Valid(Ref r) const;
    void LinkOwner(uint32_t index, Component* owner);
    void UnlinkOwner(uint32_t index);
    void RunWaitList(WaitList& list, bool checkDue);
    void RunFixedPass() { RunWaitList(_fixed, false); }
    void RunFramePass(RoutineSegment seg) { RunWaitList(_frame[static_cast<int>(seg)], true); }
    void RunEndOfFramePass() { RunWaitList(_endOfFrame, false); }
    int InternTag(std::string_view tag);
    int FindTag(std::string_view tag) const;
    static void OnComponentStopped(Component& c, void* self);
    static void OnTornDown(Object& o, void* self);

    Runtime& _runtime;
    Clock& _clock;
    World& _world;
    uint32_t _serial;
    std::vector<Slot> _slots;
    std::vector<uint32_t> _freeSlots;
    WaitList _fixed, _endOfFrame;
    WaitList _frame[2];
    std::vector<std::string> _tags;
    OwnerMap _owners;
    uint64_t _nextStartSerial = 1;
    int _live = 0;
    int _ownedLive = 0;
    bool _dying = false;
};

}  // namespace engine
