#pragma once
// The storage back end of the save handler: encodes a SaveData record on a
// worker thread (MS-NRBF, then Base64 text) and, on the main thread, writes
// the text under "GloomvaultSaveData" in the settings store.
//
// Threads: the worker is one thread that lives as long as the back end and
// is joined when it goes; every save hands it one record. The record is
// shared read-only with the worker (the game builds a fresh one per save and
// never touches it again). The worker writes `_serializedSave` and then
// publishes `_serializeSaveDone` with release order; `RunUpdate` reads the
// flag with acquire order, so the main thread never sees the flag before the
// text. Only one save is encoded at a time: the handler above stays busy
// until the value has been written.
//
// A failure while encoding (an exception on the worker) is logged as an
// error on the main thread, the value stored before is kept, and the
// completion still runs, so the handler leaves its busy state and later
// saves work.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/log/HobLog.hpp"
#include "world/saveload/SaveData.hpp"

namespace engine {
class SettingsStore;
}

namespace Hob::SaveLoadSystem {

/// What the save handler asks of a storage back end.
struct ISaveLoad {
    virtual ~ISaveLoad() = default;
    virtual void RunUpdate() = 0;
    /// `data` none deletes the stored game (completes within the call).
    virtual void Save(std::shared_ptr<const SaveData> data, std::function<void()> onComplete) = 0;
    /// Synchronous: `onComplete` has run when Load returns.
    virtual void Load(std::function<void(const SaveData*)> onComplete) = 0;
    /// Blocks until a save being encoded has been encoded and written (the
    /// quit path, where no later frame will pick it up). No-op when idle.
    virtual void FinishPendingSave() = 0;
    /// A save has been started and not yet written.
    virtual bool HasPendingSave() const = 0;
};

class GenericSaveLoad : public ISaveLoad {
public:
    static inline const Hob::LogSystem::HobLog<GenericSaveLoad> Log{};
    static constexpr const char* SaveDataKey = "GloomvaultSaveData";
    /// Where a stored value that cannot be decoded is moved, so that the next
    /// save does not overwrite it (savetool shows it): each one under
    /// "GloomvaultSaveData.unreadable-<UTC time>", so a second unreadable
    /// value never replaces the first.
    static constexpr const char* UnreadableSaveDataKey = "GloomvaultSaveData.unreadable";

    /// Stores `text` under a fresh kept-aside key ("-2", "-3"... after the
    /// time when that one is taken), deletes SaveDataKey and flushes;
    /// answers the key used.
    static std::string KeepAside(engine::SettingsStore& store, std::string text);
    /// The keys of the values kept aside, in the order they were kept.
    static std::vector<std::string> KeptAsideKeys(const engine::SettingsStore& store);
    /// The stored saved game decodes but is no game this build can play
    /// (`reason` says why): it is kept aside as an unreadable one is, and
    /// logged as an error.
    static void RefuseStoredSave(const std::string& reason);

    /// Turns a record into the stored text (`scratch` holds the binary form).
    /// May throw; the default is the MS-NRBF + Base64 codec.
    using Encoder = std::function<void(const SaveData&, std::vector<std::uint8_t>& scratch, std::string& out)>;

    explicit GenericSaveLoad(Encoder encoder = {});
    ~GenericSaveLoad() override;
    GenericSaveLoad(const GenericSaveLoad&) = delete;
    GenericSaveLoad& operator=(const GenericSaveLoad&) = delete;

    void Save(std::shared_ptr<const SaveData> data, std::function<void()> onComplete) override;
    void RunUpdate() override;
    /// Stores `text` (or deletes the key when none), flushes the store, then
    /// runs the completion action. The text is moved into the store (left
    /// empty): a saved game is tens of kilobytes, not worth a copy per save.
    virtual void SavePrefsAndCallComplete(std::string* text);
    void Load(std::function<void(const SaveData*)> onComplete) override;
    void FinishPendingSave() override;
    bool HasPendingSave() const override { return _saveInFlight; }

    /// The worker has finished the save in flight (acquire read); RunUpdate
    /// will write it.
    bool IsEncodingDone() const { return _saveInFlight && _serializeSaveDone.load(std::memory_order_acquire); }

    /// Saves whose encoding failed since creation (diagnostics, tests).
    int EncodeFailures() const { return _encodeFailures; }

private:
    void SavePrefs(std::string* text);
    void WorkerLoop();
    void StartWorker();

    Encoder _encoder;
    std::function<void()> onSaveComplete;

    // Worker hand-over (guarded by _mutex).
    std::thread _serializeSaveThread;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _finished;
    std::shared_ptr<const SaveData> _job;
    bool _stop = false;

    // Written by the worker before it publishes _serializeSaveDone.
    std::string _serializedSave;
    std::string _encodeError;
    bool _encodeFailed = false;
    std::vector<std::uint8_t> _scratch;

    std::atomic<bool> _serializeSaveDone{false};
    bool _saveInFlight = false;  ///< main thread only
    int _encodeFailures = 0;
};

}  // namespace Hob::SaveLoadSystem
