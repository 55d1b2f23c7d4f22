#pragma once
// The platform save handler: the one door through which the game saves and
// loads. It serialises requests with a busy flag, a reader/writer lock and a
// first-in first-out queue, and drives its storage back end (a
// GenericSaveLoad, created on first use) from the platform manager's
// per-frame call.
//
// Order: a request runs at once only when the handler is idle and nothing
// waits in the queue; otherwise it is queued, and a queue routine starts the
// oldest entry at the end of a frame in which the handler is idle, at most
// one per frame. So a save never overwrites a newer one, and a load asked
// for during a save is answered after that save has been written.
//
// Main thread only (the back end's encoding worker is its own business).

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>

#include "platform/PlatformHandlers.hpp"
#include "core/log/HobLog.hpp"
#include "engine/routine/Routine.hpp"
#include "world/saveload/GenericSaveLoad.hpp"
#include "world/saveload/SaveData.hpp"

namespace Hob::SaveLoadSystem {

/// A reader/writer lock for the handler's requests. The handler runs on the
/// main thread, so this counts holders rather than blocking; taking it
/// while it is held the other way is a fault in the caller and is refused.
class ReadWriteLock {
public:
    bool TryEnterWriteLock();
    void ExitWriteLock();
    bool TryEnterReadLock();
    void ExitReadLock();
    bool IsHeld() const { return _writer || _readers > 0; }
    bool IsWriteLockHeld() const { return _writer; }
    int ReaderCount() const { return _readers; }

private:
    bool _writer = false;
    int _readers = 0;
};

struct SaveQueueData {
    bool isSave = false;
    std::shared_ptr<const SaveData> data;
    std::function<void()> onSaveComplete;
    std::function<void(const SaveData*)> onLoadComplete;
};

class SaveLoad : public IPlatformSaveLoadHandler {
public:
    static inline const Hob::LogSystem::HobLog<SaveLoad> Log{};
    static constexpr const char* SaveDataKey = GenericSaveLoad::SaveDataKey;

    /// Starts the queue routine: on the platform manager's object in the game;
    /// on the routine scheduler when empty.
    using RoutineStarter = std::function<engine::RoutineHandle(engine::Routine)>;
    /// Makes the back end on first use (a GenericSaveLoad when empty).
    using BackEndFactory = std::function<std::unique_ptr<ISaveLoad>()>;

    explicit SaveLoad(RoutineStarter startRoutine = {}, BackEndFactory makeBackEnd = {});
    ~SaveLoad() override;
    SaveLoad(const SaveLoad&) = delete;
    SaveLoad& operator=(const SaveLoad&) = delete;

    /// While set, a save stores nothing (its completion still runs): a
    /// development run opened at a level directly must not overwrite the
    /// player's saved game. Loading is unaffected.
    static inline bool writesDisabled = false;

    bool IsBusy() const override { return ReadWriteLock.IsHeld(); }
    /// Copies the record (the caller keeps its own) and saves the copy.
    void Save(const SaveData* saveData, std::function<void()> onComplete) override;
    /// Saves a record nobody changes any more, without copying it.
    void Save(std::shared_ptr<const SaveData> saveData, std::function<void()> onComplete);
    void Load(std::function<void(const SaveData*)> onComplete) override;
    /// Once per frame (the platform manager): drives the back end.
    void RunUpdate() override;

    /// The quit path: encodes and writes the save under way and every queued
    /// request, in order, before returning, then waits for the settings
    /// store's write to reach the disk. No later frame is needed.
    void FinishAllPending() override;

    bool isBusyFlag() const { return _isBusy; }
    /// Saves asked for, begun (handed to the back end, at once or from the
    /// queue) and finished (stored, or their encoding failed) since the
    /// handler was made.
    std::size_t SavesRequested() const { return _savesRequested; }
    std::size_t SavesStarted() const { return _savesStarted; }
    std::size_t SavesFinished() const { return _savesFinished; }
    std::size_t QueuedCount() const { return _saveQueue.size(); }
    bool QueueRoutineRunning() const { return _queueRunning; }
    ISaveLoad* BackEnd() const { return _saveLoad.get(); }

    Hob::SaveLoadSystem::ReadWriteLock ReadWriteLock;

private:
    void StartSave(std::shared_ptr<const SaveData> data, std::function<void()> onComplete);
    void StartLoad(std::function<void(const SaveData*)> onComplete);
    void StartEntry(SaveQueueData entry);
    void EnsureQueueRoutine();
    engine::Routine QueueRoutine();
    ISaveLoad& EnsureBackEnd();

    RoutineStarter _startRoutine;
    BackEndFactory _makeBackEnd;
    std::deque<SaveQueueData> _saveQueue;
    bool _isBusy = false;
    bool _queueRunning = false;
    std::size_t _savesRequested = 0;
    std::size_t _savesStarted = 0;
    std::size_t _savesFinished = 0;
    engine::RoutineHandle _queueRoutine;
    std::unique_ptr<ISaveLoad> _saveLoad;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace Hob::SaveLoadSystem
