/*
 * Runs coroutines as pooled slots and resumes each one when its wait is due. Launch puts a
 * coroutine in a slot and runs its first stage at once. Each co_await then goes through Suspend,
 * which either lets the routine carry on or queues a reference in a wait list, and the hooks set
 * up in the constructor walk those lists. Resume and AfterRun bracket every stage, and Finish is
 * the single place where a slot is released. User code can run during a resume, a predicate or a
 * frame's destruction, so slot references are fetched again afterwards and queued references carry
 * a generation.
 */
#include "engine/routine/RoutineScheduler.hpp"

#include <cassert>
#include <exception>
#include <string>

#include "engine/log/Log.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/routine/RuntimeService.hpp"
#include "engine/runtime/Runtime.hpp"

namespace engine {

namespace {
// Slack for second waits: float frame times summed in double land a hair
// under the exact total (30 frames of 1/60 s make 0.49999...).
constexpr double kSecondsTolerance = 1e-6;
// Gives each scheduler its own serial, which is copied into its handles. A handle kept from an
// earlier Runtime then fails the serial check, even if its index and generation happen to match a
// live slot.
uint32_t gNextSerial = 1;
}  // namespace

// ---- Waits (called from Routine.hpp) -----------------------------------------

namespace detail {

// True leaves the coroutine suspended and false lets it carry on at once. With no scheduler in the
// promise it stays suspended and no wait is queued.
bool SuspendRoutine(RoutineCoro h, const WaitRequest& wait) {
    RoutinePromise& p = h.promise();
    return p.scheduler ? p.scheduler->Suspend(p.slot, wait) : true;
}

bool SuspendOnChild(RoutineCoro h, Routine&& child) {
    RoutinePromise& p = h.promise();
    if (!p.scheduler) return true;
    return p.scheduler->SuspendOnChild(p.slot, std::move(child));
}

// Called while the exception is being handled, so the bare throw below can rethrow it to read its
// message. The exception goes no further than the log: the coroutine then runs to its end, where
// AfterRun sees done() and frees the slot.
void RoutinePromise::unhandled_exception() noexcept {
    std::string msg = "Routine ended by an exception: ";
    try {
        throw;
    } catch (const std::exception& e) {
        msg += e.what();
    } catch (...) {
        msg += "unknown exception";
    }
    Log::Error(msg);
}

}  // namespace detail

// ---- Handles ---------------------------------------------------------------------

bool RoutineHandle::IsRunning() const {
    // Generation 0 marks an empty handle. Slots start at 1 and Finish skips 0 on wrap-around, so
    // no live slot ever matches it.
    if (_generation == 0) return false;
    RoutineScheduler* s = RoutineScheduler::Current();
    return s && s->IsRunning(*this);
}

void RoutineHandle::Stop() const {
    if (RoutineScheduler* s = RoutineScheduler::Current()) s->Stop(*this);
}

// ---- Scheduler ---------------------------------------------------------------------

RoutineScheduler& RoutineScheduler::Get() {
    Runtime* rt = Runtime::Current();
    assert(rt && "routines need a running Runtime");
    return RuntimeService<RoutineScheduler>::Get(*rt);
}

// Find never creates a scheduler. It also still answers while the scheduler is being destroyed, so
// handles used by a routine's destructors at that point reach the dying instance.
RoutineScheduler* RoutineScheduler::Current() { return RuntimeService<RoutineScheduler>::Find(Runtime::Current()); }

// The hooks capture this and are not removed in the destructor, so the scheduler has to live as
// long as the Runtime can still run them. RuntimeService ensures this by tying its lifetime to the
// Runtime's own hook list.
RoutineScheduler::RoutineScheduler(Runtime& runtime)
    : _runtime(runtime), _clock(runtime.clock()), _world(runtime.world()), _serial(gNextSerial++) {
    _runtime.AddHook(Phase::AfterPhysics, 0, [this] { RunFixedPass(); });
    _runtime.AddHook(Phase::Routines, 0, [this] { RunFramePass(RoutineSegment::Frame); });
    _runtime.AddHook(Phase::Routines, 10, [this] { RunFramePass(RoutineSegment::RealTime); });
    _runtime.AddHook(Phase::EndOfFrame, 0, [this] { RunEndOfFramePass(); });
    _world.AddComponentStoppedListener(&RoutineScheduler::OnComponentStopped, this);
    _world.AddTornDownListener(&RoutineScheduler::OnTornDown, this);
    _tags.reserve(64);
}

RoutineScheduler::~RoutineScheduler() {
    // Must be set before the loop below. Launch then destroys any coroutine that a finishing
    // routine's destructors try to start, so no new slot goes live behind the loop.
    _dying = true;
    _world.RemoveComponentStoppedListener(&RoutineScheduler::OnComponentStopped, this);
    _world.RemoveTornDownListener(&RoutineScheduler::OnTornDown, this);
    for (uint32_t i = 0; i < _slots.size(); ++i)
        if (_slots[i].live) Finish(i);
}

void RoutineScheduler::Reserve(size_t routines) {
    _slots.reserve(routines);
    _freeSlots.reserve(routines);
    // Both vectors of a list need the room, because RunWaitList swaps them on every pass.
    for (WaitList* list : {&_fixed, &_endOfFrame, &_frame[0], &_frame[1]}) {
        list->items.reserve(routines);
        list->pass.reserve(routines);
    }
}

// A reused slot keeps its generation, which Finish has already raised. Growing the vector can move
// all slots, so a Slot reference held across this call may dangle.
uint32_t RoutineScheduler::AllocSlot() {
    if (!_freeSlots.empty()) {
        uint32_t i = _freeSlots.back();
        _freeSlots.pop_back();
        return i;
    }
    _slots.emplace_back();
    return static_cast<uint32_t>(_slots.size() - 1);
}

RoutineHandle RoutineScheduler::Start(Routine routine, std::string_view tag, RoutineSegment segment) {
    return Launch(routine.Release(), nullptr, tag, segment);
}

RoutineHandle RoutineScheduler::StartOwned(Component& owner, Routine routine, std::string_view tag) {
    GameObject* go = owner.gameObject();
    if (!go || !go->activeInHierarchy()) {
        Log::Warning("Routine not started: the object '" + (go ? go->Path() : std::string("?")) + "' of its " +
                     owner.TypeName() + " is inactive");
        return {};
    }
    return Launch(routine.Release(), &owner, tag, RoutineSegment::Frame);
}

// Takes ownership of the coroutine. The slot, owner link and promise must be complete before
// Resume, since the first stage may already wait, start other routines or stop itself.
RoutineHandle RoutineScheduler::Launch(detail::RoutineCoro coro, Component* owner, std::string_view tag,
                                       RoutineSegment segment) {
    if (!coro) return {};
    if (_dying) {
        coro.destroy();
        return {};
    }
    uint32_t idx = AllocSlot();
    {
        Slot& s = _slots[idx];
        s.coro = coro;
        s.live = true;
        s.running = false;
        s.stopRequested = false;
        s.segment = segment;
        s.tag = tag.empty() ? -1 : InternTag(tag);
        // Start serials only grow, which lets the bulk stops tell older routines from those
        // started while they work.
        s.startSerial = _nextStartSerial++;
        s.child = {kNone, 0};
        s.wait = {};
    }
    if (owner) LinkOwner(idx, owner);
    coro.promise().scheduler = this;
    coro.promise().slot = idx;
    ++_live;
    // Built before the first stage, which may finish the routine and raise the generation. The
    // caller then gets a handle that reads as ended, not one that names the slot's next occupant.
    RoutineHandle h(idx, _slots[idx].generation, _serial);
    Resume(idx);  // the first stage runs now
    return h;
}

void RoutineScheduler::Resume(uint32_t index) {
    detail::RoutineCoro coro;
    {
        Slot& s = _slots[index];
        s.wait.kind = detail::WaitKind::None;
        // While this is set, StopIndex only marks the slot. Destroying a coroutine frame that is
        // still executing would be undefined behaviour.
        s.running = true;
        coro = s.coro;
    }
    coro.resume();  // may start routines: _slots can grow, so no reference is held across it
    AfterRun(index);
}

// Reached at every suspension or end. A routine that is neither done nor marked was already queued
// by Suspend, so nothing more is needed here.
void RoutineScheduler::AfterRun(uint32_t index) {
    Slot& s = _slots[index];
    s.running = false;
    if (s.coro.done() || s.stopRequested) Finish(index);
}

// Copies what it still needs, resets the slot and only then destroys the frame. From the push to
// _freeSlots on, the destructors may start a routine that takes this same index, so the slot is
// not read for the old routine again.
void RoutineScheduler::Finish(uint32_t index) {
    detail::RoutineCoro coro;
    Ref child;
    {
        Slot& s = _slots[index];
        if (!s.live) return;
        coro = s.coro;
        child = s.child;
        if (s.owner) UnlinkOwner(index);
        s.coro = {};
        s.live = false;
        s.running = false;
        s.stopRequested = false;
        s.tag = -1;
        s.child = {kNone, 0};
        s.wait = {};
        // Makes all outstanding handles and queued references to this routine stale, which is why
        // wait lists need no search on stop. After 0xffffffff the increment gives 0, which is
        // reserved for empty handles, so 1 is used.
        if (++s.generation == 0) s.generation = 1;
    }
    _freeSlots.push_back(index);
    --_live;
    // The slot is consistent before any of the routine's destructors run:
    // they may start or stop routines themselves.
    if (coro) coro.destroy();
    // A routine stopped while awaiting a child takes the child with it. The reference may be stale
    // if the child ended earlier, and Valid keeps a new occupant of that slot from being stopped.
    if (child.index != kNone && Valid(child)) StopIndex(child.index);
}

bool RoutineScheduler::StopIndex(uint32_t index) {
    Slot& s = _slots[index];
    if (!s.live) return false;
    if (s.running) {
        // Inside its own stage (or in a stage it started): it ends at its
        // next co_await, which AfterRun turns into the end.
        s.stopRequested = true;
        return true;
    }
    Finish(index);
    return true;
}

// Example: a reference {5, 1} stops matching once slot 5 is finished and moves to generation 2,
// even after the slot is live again.
bool RoutineScheduler::Valid(Ref r) const {
    return r.index < _slots.size() && _slots[r.index].live && _slots[r.index].generation == r.generation;
}

// A routine marked for stopping already counts as ended, so routines waiting for it become due
// before its frame is destroyed.
bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    if (h._generation == 0 || h._scheduler != _serial) return false;
    return Valid({h._index, h._generation}) && !_slots[h._index].stopRequested;
}

bool RoutineScheduler::Stop(RoutineHandle h) {
    if (h._generation == 0 || h._scheduler != _serial || !Valid({h._index, h._generation})) return false;
    if (_slots[h._index].stopRequested) return false;
    return StopIndex(h._index);
}

// Validity is checked first because the index may only be used on _slots once it is known to be in
// range and current.
bool RoutineScheduler::StopOwned(const Component& owner, RoutineHandle h) {
    if (h._generation == 0 || h._scheduler != _serial || !Valid({h._index, h._generation})) return false;
    if (_slots[h._index].owner != &owner) return false;
    return Stop(h);
}

int RoutineScheduler::StopByTag(std::string_view tag) {
    int id = FindTag(tag);
    if (id < 0) return 0;
    // With a limit of 8, a routine started by a destructor during the loop gets serial 8 or more
    // and fails the < test, even if it lands in a slot not yet visited.
    const uint64_t limit = _nextStartSerial;
    int n = 0;
    for (uint32_t i = 0; i < _slots.size(); ++i) {
        const Slot& s = _slots[i];
        if (s.live && s.tag == id && s.startSerial < limit && !s.stopRequested) {
            StopIndex(i);
            ++n;
        }
    }
    return n;
}

int RoutineScheduler::StopAll() {
    const uint64_t limit = _nextStartSerial;
    int n = 0;
    for (uint32_t i = 0; i < _slots.size(); ++i) {
        // Not used after StopIndex, which can run destructors that grow _slots and leave this
        // reference dangling.
        const Slot& s = _slots[i];
        if (s.live && !s.owner && s.startSerial < limit && !s.stopRequested) {
            StopIndex(i);
            ++n;
        }
    }
    return n;
}

int RoutineScheduler::StopOwnedBy(const Component& owner) {
    if (_ownedLive == 0) return 0;
    const uint64_t limit = _nextStartSerial;
    int n = 0;
    // Looks up the head again after every stop, since destructors may have unlinked or added
    // neighbours. Running routines stay linked but marked and are skipped, so each round removes
    // or marks one candidate and the loop ends.
    for (;;) {
        uint32_t j = _owners.Find(&owner);
        while (j != kNone && (_slots[j].stopRequested || _slots[j].startSerial >= limit)) j = _slots[j].ownerNext;
        if (j == kNone) break;
        StopIndex(j);
        ++n;
    }
    return n;
}

int RoutineScheduler::CountByTag(std::string_view tag) const {
    int id = FindTag(tag);
    if (id < 0) return 0;
    int n = 0;
    for (const Slot& s : _slots)
        if (s.live && s.tag == id && !s.stopRequested) ++n;
    return n;
}

int RoutineScheduler::CountOwnedBy(const Component& owner) const {
    int n = 0;
    for (uint32_t j = _owners.Find(&owner); j != kNone; j = _slots[j].ownerNext)
        if (!_slots[j].stopRequested) ++n;
    return n;
}

// ---- Waiting ---------------------------------------------------------------------

bool RoutineScheduler::Suspend(uint32_t slot, const detail::WaitRequest& wait) {
    using detail::WaitKind;
    if (_slots[slot].stopRequested) return true;  // AfterRun ends it
    switch (wait.kind) {
        case WaitKind::Until:
        case WaitKind::While: {
            // The condition is tested once before any waiting, and the predicate may itself stop
            // this routine, hence the second stopRequested check.
            bool holds = wait.predicate(wait.context);  // an exception here ends the routine
            if (_slots[slot].stopRequested) return true;
            // Until with a true result and While with a false one both compare equal here, so the
            // routine carries on without suspending.
            if (holds == (wait.kind == WaitKind::Until)) return false;
            break;
        }
        case WaitKind::Routine:
            // Its own handle would read as running for as long as it waited, so such a wait could
            // never become due.
            if (wait.other._index == slot && wait.other._generation == _slots[slot].generation &&
                wait.other._scheduler == _serial) {
                Log::Error("A routine cannot wait for its own end; it carries on");
                return false;
            }
            if (!IsRunning(wait.other)) return false;
            break;
        default:
            break;
    }
    Slot& s = _slots[slot];
    s.wait = wait;
    s.waitFrame = _clock.frameCount;
    // IsDue picks the clock by the same rule. The two must agree, or the start and the current
    // time would come from different clocks.
    bool real = wait.kind == WaitKind::SecondsRealtime ||
                (wait.kind == WaitKind::Seconds && s.segment == RoutineSegment::RealTime);
    s.waitStart = real ? _clock.unscaledTime : _clock.time;
    Ref ref{slot, s.generation};
    switch (wait.kind) {
        case WaitKind::FixedStep:
            _fixed.items.push_back(ref);
            break;
        case WaitKind::EndOfFrame:
            _endOfFrame.items.push_back(ref);
            break;
        default:
            _frame[static_cast<int>(s.segment)].items.push_back(ref);
            break;
    }
    return true;
}

// The child inherits the owner and segment but no tag. Stopping the parent by tag still ends it,
// through the child reference that Finish follows.
bool RoutineScheduler::SuspendOnChild(uint32_t slot, Routine&& child) {
    detail::RoutineCoro coro = child.Release();
    if (!coro) return false;
    if (_slots[slot].stopRequested) {
        coro.destroy();
        return true;
    }
    Component* owner = _slots[slot].owner;
    RoutineSegment segment = _slots[slot].segment;
    RoutineHandle h = Launch(coro, owner, {}, segment);  // the child's first stage runs here
    // The child's first stage may have stopped the parent. The child is not yet recorded in the
    // parent's slot, so Finish would miss it and it has to be stopped here.
    if (_slots[slot].stopRequested) {
        if (IsRunning(h)) StopIndex(h._index);
        return true;
    }
    // The child already ended in its first stage, so the parent continues without losing a frame.
    if (!IsRunning(h)) return false;
    _slots[slot].child = {h._index, h._generation};
    detail::WaitRequest w;
    w.kind = detail::WaitKind::Routine;
    w.other = h;
    return Suspend(slot, w);
}

bool RoutineScheduler::IsDue(uint32_t index, bool& stopNow) {
    using detail::WaitKind;
    Slot& s = _slots[index];
    switch (s.wait.kind) {
        case WaitKind::Frames:
            // A wait of 1 frame begun in frame 100 is due from frame 101.
            return _clock.frameCount >= s.waitFrame + s.wait.frames;
        case WaitKind::Seconds:
        case WaitKind::SecondsRealtime: {
            // Even a wait of zero seconds lasts until a later frame than the one it began in.
            if (_clock.frameCount <= s.waitFrame) return false;
            bool real = s.wait.kind == WaitKind::SecondsRealtime || s.segment == RoutineSegment::RealTime;
            double now = real ? _clock.unscaledTime : _clock.time;
            // A 0.5 second wait is due from 0.499999 elapsed seconds.
            return now - s.waitStart >= static_cast<double>(s.wait.seconds) - kSecondsTolerance;
        }
        case WaitKind::Until:
        case WaitKind::While: {
            bool until = s.wait.kind == WaitKind::Until;
            auto pred = s.wait.predicate;
            void* ctx = s.wait.context;
            s.running = true;  // a predicate that stops its own routine only marks it
            bool holds = false;
            try {
                holds = pred(ctx);
            } catch (const std::exception& e) {
                Log::Error(std::string("Routine ended by an exception in its wait condition: ") + e.what());
                stopNow = true;
            } catch (...) {
                Log::Error("Routine ended by an exception in its wait condition");
                stopNow = true;
            }
            // Fetched again because the predicate may have started routines and moved the slots.
            // When stopNow is set, the caller ends the routine and ignores the returned value.
            Slot& after = _slots[index];
            after.running = false;
            if (after.stopRequested) stopNow = true;
            return holds == until;
        }
        case WaitKind::Routine:
            return !IsRunning(s.wait.other);
        default:
            return true;
    }
}

// Resumes each queued routine at most once per pass. Without checkDue everything still valid is
// resumed, which suits the fixed-step and end-of-frame lists, where reaching the phase is the
// whole condition.
void RoutineScheduler::RunWaitList(WaitList& list, bool checkDue) {
    list.pass.swap(list.items);  // waits begun during the pass land in `items` for the next one
    for (size_t i = 0; i < list.pass.size(); ++i) {
        Ref r = list.pass[i];
        // Drops entries whose routine was stopped, or whose slot was reused, since they were
        // queued.
        if (!Valid(r)) continue;
        if (checkDue) {
            bool stopNow = false;
            bool due = IsDue(r.index, stopNow);
            if (!Valid(r)) continue;
            if (stopNow) {
                _slots[r.index].stopRequested = false;
                Finish(r.index);
                continue;
            }
            if (!due) {
                list.items.push_back(r);
                continue;
            }
        }
        Resume(r.index);
    }
    list.pass.clear();
}

// ---- Owners ---------------------------------------------------------------------

void RoutineScheduler::LinkOwner(uint32_t index, Component* owner) {
    // Inserts at the head of the owner's doubly linked list, which is threaded through the slots.
    // Adding slot 7 to 3, 1 gives 7, 3, 1.
    uint32_t head = _owners.Find(owner);
    Slot& s = _slots[index];
    s.owner = owner;
    s.ownerPrev = kNone;
    s.ownerNext = head;
    if (head != kNone) _slots[head].ownerPrev = index;
    _owners.Set(owner, index);
    ++_ownedLive;
}

void RoutineScheduler::UnlinkOwner(uint32_t index) {
    Slot& s = _slots[index];
    if (s.ownerPrev != kNone)
        _slots[s.ownerPrev].ownerNext = s.ownerNext;
    else
        _owners.Set(s.owner, s.ownerNext);
    if (s.ownerNext != kNone) _slots[s.ownerNext].ownerPrev = s.ownerPrev;
    s.owner = nullptr;
    s.ownerPrev = s.ownerNext = kNone;
    --_ownedLive;
}

void RoutineScheduler::OnComponentStopped(Component& c, void* self) {
    static_cast<RoutineScheduler*>(self)->StopOwnedBy(c);
}

void RoutineScheduler::OnTornDown(Object& o, void* self) {
    auto* me = static_cast<RoutineScheduler*>(self);
    // Skips the cast for every torn-down object while no owner-bound routine exists.
    if (me->_ownedLive == 0) return;
    if (auto* c = dynamic_cast<Component*>(&o)) me->StopOwnedBy(*c);
}

// Addresses that differ only in their low four bits share a hash. That costs extra probes but no
// wrong match, as lookups compare the whole pointer.
size_t RoutineScheduler::OwnerMap::HashOf(const Component* c) {
    auto v = reinterpret_cast<uintptr_t>(c) >> 4;
    return static_cast<size_t>(v * 0x9E3779B97F4A7C15ull);
}

uint32_t RoutineScheduler::OwnerMap::Find(const Component* c) const {
    if (_table.empty()) return kNone;
    // The mask works because the table size is a power of two: 64 at first, then doubled. Probing
    // ends because Set keeps at least half the entries empty.
    size_t mask = _table.size() - 1;
    for (size_t i = HashOf(c) & mask;; i = (i + 1) & mask) {
        if (_table[i].key == c) return _table[i].head;
        if (!_table[i].key) return kNone;
    }
}

void RoutineScheduler::OwnerMap::Grow() {
    std::vector<Entry> old = std::move(_table);
    _table.assign(old.empty() ? 64 : old.size() * 2, Entry{});
    // Set counts each key again as it reinserts it. The doubled table has room for all of them, so
    // Set does not call Grow from here.
    _count = 0;
    for (const Entry& e : old)
        if (e.key) Set(e.key, e.head);
}

void RoutineScheduler::OwnerMap::Set(const Component* c, uint32_t head) {
    if (head == kNone) {
        // Erase with backward shift, so lookups never meet a tombstone.
        if (_table.empty()) return;
        size_t mask = _table.size() - 1;
        size_t i = HashOf(c) & mask;
        while (_table[i].key != c) {
            if (!_table[i].key) return;
            i = (i + 1) & mask;
        }
        _table[i] = Entry{};
        --_count;
        for (size_t j = (i + 1) & mask; _table[j].key; j = (j + 1) & mask) {
            // An entry may fill the hole only if a probe from its home passes through the hole.
            // With the hole at 63 and j at 0, an entry with home 63 moves back, while one with
            // home 0 stays, since moving it would hide it from Find.
            size_t home = HashOf(_table[j].key) & mask;
            // Move j into the hole when its home is not in (i, j].
            bool between = (i <= j) ? (home > i && home <= j) : (home > i || home <= j);
            if (!between) {
                _table[i] = _table[j];
                _table[j] = Entry{};
                i = j;
            }
        }
        return;
    }
    // With 64 entries and 32 keys, (32 + 1) * 2 = 66 exceeds 64, so the table doubles first. An
    // empty table gets its first 64 entries the same way.
    if ((_count + 1) * 2 > _table.size()) Grow();
    size_t mask = _table.size() - 1;
    for (size_t i = HashOf(c) & mask;; i = (i + 1) & mask) {
        if (_table[i].key == c) {
            _table[i].head = head;
            return;
        }
        if (!_table[i].key) {
            _table[i] = Entry{c, head};
            ++_count;
            return;
        }
    }
}

// ---- Tags ------------------------------------------------------------------------------

int RoutineScheduler::FindTag(std::string_view tag) const {
    // An untagged slot also holds -1, so callers must treat a negative id as no match and not
    // compare it with slots.
    if (tag.empty()) return -1;
    for (size_t i = 0; i < _tags.size(); ++i)
        if (_tags[i] == tag) return static_cast<int>(i);
    return -1;
}

// The id is the position in _tags. Entries are never removed, so ids stored in slots stay valid.
int RoutineScheduler::InternTag(std::string_view tag) {
    int id = FindTag(tag);
    if (id >= 0) return id;
    _tags.emplace_back(tag);
    return static_cast<int>(_tags.size() - 1);
}

}  // namespace engine
