#pragma once
// Steps every registered sine mover, and every combined mover, once per
// frame (once per physics step instead while ApplicationManager::
// HackForceFixed is set), in one loop each, at the play time of the game
// state: movers stand still while the game is paused and resume in phase.
//
// Movers sign up and off from their own enable and disable handlers, so
// changes wait for the next tick and the run lists never change while they
// are stepped. A tick first applies the waiting changes (an add and a remove
// of the same mover before a tick cancel out: a mover is registered at most
// once), then steps; without a game state it only applies them. Removal is
// by the mover's index (swap-remove), so culling hundreds of movers at once
// costs linear time; the step order is therefore not the order of addition.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/frame/Singleton.hpp"
#include "engine/object/Connection.hpp"

class SineBehaviour;
class SineCombineBehaviour;

/// A mover's place in the manager's lists.
struct SineRunSlot {
    int32_t slot = -1;     ///< index in the run list, -1 when not in it
    int32_t pending = -1;  ///< index in the waiting list, -1 when not in it
    bool want = false;     ///< what the waiting entry asks for
};

/// One run list with its waiting changes; T has a `SineRunSlot _run`.
template <class T>
class SineRunList {
public:
    explicit SineRunList(size_t capacity) {
        _run.reserve(capacity);
        _pending.reserve(capacity);
    }
    void Add(T& t) { Ask(t, true); }
    void Remove(T& t) {
        if (t._run.pending >= 0 || Has(t)) Ask(t, false);
    }
    bool Has(const T& t) const {
        return t._run.slot >= 0 && t._run.slot < static_cast<int32_t>(_run.size()) &&
               _run[static_cast<size_t>(t._run.slot)] == &t;
    }
    /// Out of both lists at once (a mover being torn down).
    void Forget(T& t) {
        if (t._run.pending >= 0 && t._run.pending < static_cast<int32_t>(_pending.size()) &&
            _pending[static_cast<size_t>(t._run.pending)] == &t)
            SwapRemove(_pending, t._run.pending, &SineRunSlot::pending);
        if (Has(t)) SwapRemove(_run, t._run.slot, &SineRunSlot::slot);
        t._run = {};
    }
    void Apply() {
        for (T* t : _pending) {
            t->_run.pending = -1;
            const bool in = Has(*t);
            if (t->_run.want && !in) {
                t->_run.slot = static_cast<int32_t>(_run.size());
                _run.push_back(t);
            } else if (!t->_run.want && in) {
                SwapRemove(_run, t->_run.slot, &SineRunSlot::slot);
                t->_run.slot = -1;
            }
        }
        _pending.clear();
    }
    /// Leaves every member unregistered (the manager going away).
    void Clear() {
        for (T* t : _run) t->_run = {};
        for (T* t : _pending) t->_run = {};
        _run.clear();
        _pending.clear();
    }
    const std::vector<T*>& Run() const { return _run; }
    bool HasPending() const { return !_pending.empty(); }

private:
    void Ask(T& t, bool want) {
        t._run.want = want;
        if (t._run.pending < 0) {
            t._run.pending = static_cast<int32_t>(_pending.size());
            _pending.push_back(&t);
        }
    }
    static void SwapRemove(std::vector<T*>& list, int32_t index, int32_t SineRunSlot::*field) {
        T* last = list.back();
        list[static_cast<size_t>(index)] = last;
        last->_run.*field = index;
        list.pop_back();
    }
    std::vector<T*> _run;
    std::vector<T*> _pending;
};

class SineBehaviourManager : public Singleton<SineBehaviourManager> {
public:
    static constexpr int SINE_CACHE = 30;
    SineBehaviourManager();
    ~SineBehaviourManager() override;

    void AddSine(SineBehaviour& sine);
    void RemoveSine(SineBehaviour& sine);
    void AddCombine(SineCombineBehaviour& c);
    void RemoveCombine(SineCombineBehaviour& c);
    /// A mover being torn down leaves the lists at once.
    void Forget(SineBehaviour& sine);
    void Forget(SineCombineBehaviour& c);

    /// The movers stepped every tick.
    const std::vector<SineBehaviour*>& RuntimeSines() const;
    const std::vector<SineCombineBehaviour*>& RuntimeCombines() const;
    bool IsRegistered(const SineBehaviour& sine) const;
    bool IsRegistered(const SineCombineBehaviour& c) const;
    bool HasPending() const;

    /// Applies the waiting changes, then steps every mover at play time `t`.
    void Tick(float t);
    /// The frame's tick: at the game state's play time; without one only the
    /// waiting changes are applied.
    void Tick();

    /// LevelManager::OnWillChangeLevel: every running mover (and every one
    /// waiting to run) stops, as each would on its own.
    void StopAll();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDestroy() override;
    static void Register();

private:
    void ApplyPending();
    struct Lists;
    std::unique_ptr<Lists> _lists;
    engine::Connection _willChangeLevel;
};
