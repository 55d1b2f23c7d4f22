/*
 * Runs saves and loads one at a time against a storage back end. Save() and Load() start a request
 * directly or append it to _saveQueue, which QueueRoutine() drains. StartSave() and StartLoad()
 * set _isBusy and take the lock before calling the back end, and its completion callback undoes
 * both, which lets the next entry start. RunUpdate() has to be called while requests are pending,
 * whereas FinishAllPending() works through the queue without further frames.
 */
#include "world/saveload/SaveLoad.hpp"

#include "core/frame/Prefs.hpp"
#include "engine/routine/RoutineScheduler.hpp"
#include "engine/store/SettingsStore.hpp"

namespace Hob::SaveLoadSystem {

bool ReadWriteLock::TryEnterWriteLock() {
    if (IsHeld()) return false;
    _writer = true;
    return true;
}

void ReadWriteLock::ExitWriteLock() { _writer = false; }

bool ReadWriteLock::TryEnterReadLock() {
    if (_writer) return false;
    ++_readers;
    return true;
}

void ReadWriteLock::ExitReadLock() {
    if (_readers > 0) --_readers;
}

SaveLoad::SaveLoad(RoutineStarter startRoutine, BackEndFactory makeBackEnd)
    : _startRoutine(std::move(startRoutine)), _makeBackEnd(std::move(makeBackEnd)) {}

SaveLoad::~SaveLoad() {
    *_alive = false;
    _queueRoutine.Stop();
}

ISaveLoad& SaveLoad::EnsureBackEnd() {
    if (!_saveLoad) _saveLoad = _makeBackEnd ? _makeBackEnd() : std::make_unique<GenericSaveLoad>();
    return *_saveLoad;
}

void SaveLoad::Save(const SaveData* saveData, std::function<void()> onComplete) {
    Save(saveData ? std::make_shared<const SaveData>(*saveData) : nullptr, std::move(onComplete));
}

void SaveLoad::Save(std::shared_ptr<const SaveData> saveData, std::function<void()> onComplete) {
    ++_savesRequested;
    if (_isBusy || !_saveQueue.empty()) {
        _saveQueue.push_back({true, std::move(saveData), std::move(onComplete), nullptr});
        EnsureQueueRoutine();
        return;
    }
    StartSave(std::move(saveData), std::move(onComplete));
}

void SaveLoad::Load(std::function<void(const SaveData*)> onComplete) {
    if (_isBusy || !_saveQueue.empty()) {
        _saveQueue.push_back({false, nullptr, nullptr, std::move(onComplete)});
        EnsureQueueRoutine();
        return;
    }
    StartLoad(std::move(onComplete));
}

void SaveLoad::StartSave(std::shared_ptr<const SaveData> data, std::function<void()> onComplete) {
    // Completes at once without setting _isBusy or counting a start, so SavesRequested() can
    // exceed SavesStarted().
    if (writesDisabled) {
        Log.Debug("Not saved: this run keeps the stored game as it is");
        if (onComplete) onComplete();
        return;
    }
    // Set before the back end is called, so one that completes inside the call leaves the flag
    // cleared.
    _isBusy = true;
    ++_savesStarted;
    ReadWriteLock.TryEnterWriteLock();
    std::weak_ptr<bool> alive = _alive;
    EnsureBackEnd().Save(std::move(data), [this, alive, onComplete = std::move(onComplete)] {
        // _alive is declared last and so destroyed first, before the back end; a completion that
        // runs after that returns without touching this object.
        if (alive.expired()) return;
        ++_savesFinished;
        ReadWriteLock.ExitWriteLock();
        // _isBusy is still true here, so a Save() or Load() made from the callback is queued
        // rather than nested. The lock is already free, so IsBusy() reports false.
        if (onComplete) onComplete();
        _isBusy = false;
    });
}

void SaveLoad::StartLoad(std::function<void(const SaveData*)> onComplete) {
    _isBusy = true;
    ReadWriteLock.TryEnterReadLock();
    std::weak_ptr<bool> alive = _alive;
    EnsureBackEnd().Load([this, alive, onComplete = std::move(onComplete)](const SaveData* record) {
        if (alive.expired()) return;
        ReadWriteLock.ExitReadLock();
        if (onComplete) onComplete(record);
        _isBusy = false;
    });
}

void SaveLoad::StartEntry(SaveQueueData entry) {
    if (entry.isSave)
        StartSave(std::move(entry.data), std::move(entry.onSaveComplete));
    else
        StartLoad(std::move(entry.onLoadComplete));
}

void SaveLoad::EnsureQueueRoutine() {
    // A routine whose host went away no longer runs; start a new one then.
    if (_queueRunning && _queueRoutine.IsRunning()) return;
    _queueRunning = true;
    if (_startRoutine)
        _queueRoutine = _startRoutine(QueueRoutine());
    else
        _queueRoutine = engine::RoutineScheduler::Get().Start(QueueRoutine());
}

engine::Routine SaveLoad::QueueRoutine() {
    while (!_saveQueue.empty()) {
        co_await engine::WaitForEndOfFrame{};
        // FinishAllPending() can empty the queue during the wait, so it is checked again.
        if (!_isBusy && !_saveQueue.empty()) {
            SaveQueueData entry = std::move(_saveQueue.front());
            _saveQueue.pop_front();
            StartEntry(std::move(entry));
        }
    }
    _queueRunning = false;
}

void SaveLoad::RunUpdate() {
    if (_saveLoad) _saveLoad->RunUpdate();
}

// With one save under way and two queued, and a back end that completes in FinishPendingSave(),
// the loop finishes the first and starts the second, finishes that and starts the third, then
// finishes it and leaves on the empty queue.
void SaveLoad::FinishAllPending() {
    for (;;) {
        if (_saveLoad && _saveLoad->HasPendingSave()) _saveLoad->FinishPendingSave();
        // Still busy here means the request did not complete, so the loop stops rather than spin.
        if (_isBusy || _saveQueue.empty()) break;
        SaveQueueData entry = std::move(_saveQueue.front());
        _saveQueue.pop_front();
        StartEntry(std::move(entry));
    }
    if (_isBusy) Log.Error("The save handler is still busy at quit; the last save may not have been written");
    try {
        Prefs::Store().WaitForPendingWrites();
    } catch (const std::exception& e) {
        Log.Error(e.what());
    }
}

}  // namespace Hob::SaveLoadSystem
