/*
 * Stores, loads and deletes the saved game, keeping the slow encoding off the main thread. Save
 * hands a record to a worker, which encodes it and raises a done flag; RunUpdate, called from the
 * main thread, sees the flag, writes the text to the settings store and runs the completion.
 * RunUpdate must therefore keep being called, or FinishPendingSave used, for a save to reach the
 * store. Deleting and loading bypass the worker and finish within the call.
 */
#include "world/saveload/GenericSaveLoad.hpp"

#include "engine/time/Time.hpp"

#include <exception>

#include "core/frame/Prefs.hpp"
#include "engine/store/SettingsStore.hpp"
#include "world/saveload/SaveDataCodec.hpp"

namespace Hob::SaveLoadSystem {

GenericSaveLoad::GenericSaveLoad(Encoder encoder) : _encoder(std::move(encoder)) {
    if (!_encoder)
        _encoder = [](const SaveData& d, std::vector<std::uint8_t>& scratch, std::string& out) {
            EncodeSaveDataText(d, scratch, out);
        };
}

GenericSaveLoad::~GenericSaveLoad() {
    {
        // _stop is set under the lock so the worker cannot miss it between testing its condition
        // and going to sleep. A job not yet picked up is dropped, so a pending save has to be
        // finished first.
        std::lock_guard<std::mutex> g(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_serializeSaveThread.joinable()) _serializeSaveThread.join();
}

void GenericSaveLoad::StartWorker() {
    // The thread starts with the first record to encode; a joinable thread means it is already
    // running.
    if (!_serializeSaveThread.joinable()) _serializeSaveThread = std::thread([this] { WorkerLoop(); });
}

void GenericSaveLoad::WorkerLoop() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || _job != nullptr; });
        if (_stop) return;
        std::shared_ptr<const SaveData> job = std::move(_job);
        _job = nullptr;
        // Encoding runs unlocked, so the main thread can take the mutex meanwhile. The result
        // fields need no lock: the main thread reads them only after seeing the done flag.
        lock.unlock();
        _encodeFailed = false;
        _encodeError.clear();
        try {
            _encoder(*job, _scratch, _serializedSave);
        } catch (const std::exception& e) {
            _encodeFailed = true;
            _encodeError = e.what();
        } catch (...) {
            _encodeFailed = true;
            _encodeError = "unknown error";
        }
        job.reset();  // the record is released on the worker: its frees stay off the main thread
        lock.lock();
        // Set while holding the mutex, so a main thread about to wait on _finished cannot miss the
        // notification.
        _serializeSaveDone.store(true, std::memory_order_release);
        _finished.notify_all();
    }
}

void GenericSaveLoad::Save(std::shared_ptr<const SaveData> data, std::function<void()> onComplete) {
    onSaveComplete = std::move(onComplete);
    // No record means delete: nothing needs encoding, so the key is removed and the completion
    // runs before Save returns.
    if (!data) {
        SavePrefsAndCallComplete(nullptr);
        return;
    }
    StartWorker();
    _saveInFlight = true;
    {
        std::lock_guard<std::mutex> g(_mutex);
        _job = std::move(data);
    }
    _wake.notify_one();
}

void GenericSaveLoad::RunUpdate() {
    // On a virtual clock (headless runs, tests, replays) a frame must not
    // depend on how fast the worker thread is: the pick-up waits for the
    // encoding, so the same input gives the same run, frame for frame.
    if (_saveInFlight && engine::Clock::Current() && engine::Clock::Current()->IsVirtual()) {
        std::unique_lock<std::mutex> lock(_mutex);
        _finished.wait(lock, [this] { return _serializeSaveDone.load(std::memory_order_acquire); });
    }
    if (!_saveInFlight || !_serializeSaveDone.load(std::memory_order_acquire)) return;
    _saveInFlight = false;
    // Cleared before the completion runs, because that may start another save. Relaxed order is
    // enough: the worker is idle, and the next hand-over goes through the mutex.
    _serializeSaveDone.store(false, std::memory_order_relaxed);
    if (_encodeFailed) {
        ++_encodeFailures;
        Log.Error("Could not encode the saved game: {0}. The game saved before is kept.", _encodeError);
        // The callback is moved out and the member cleared before the call, so a Save made inside
        // it can install its own completion without it being wiped afterwards.
        std::function<void()> done = std::move(onSaveComplete);
        onSaveComplete = nullptr;
        if (done) done();
        return;
    }
    SavePrefsAndCallComplete(&_serializedSave);
}

void GenericSaveLoad::FinishPendingSave() {
    if (!_saveInFlight) return;
    {
        std::unique_lock<std::mutex> lock(_mutex);
        _finished.wait(lock, [this] { return _serializeSaveDone.load(std::memory_order_acquire); });
    }
    // The flag is now set, so this call does the writing and runs the completion just as a frame
    // would.
    RunUpdate();
}

void GenericSaveLoad::SavePrefsAndCallComplete(std::string* text) {
    SavePrefs(text);
    std::function<void()> done = std::move(onSaveComplete);
    onSaveComplete = nullptr;
    if (done) done();
}

// Standard exceptions from the store are logged and go no further, so the caller still runs the
// completion after a failed write.
void GenericSaveLoad::SavePrefs(std::string* text) {
    try {
        engine::SettingsStore& store = Prefs::Store();
        if (text)
            store.SetString(SaveDataKey, std::move(*text));  // the worker encodes the next save into a fresh string
        else
            store.Delete(SaveDataKey);
        store.Flush();
    } catch (const std::exception& e) {
        Log.Error(e.what());
    }
}

void GenericSaveLoad::Load(std::function<void(const SaveData*)> onComplete) {
    std::string text;
    try {
        text = Prefs::Store().GetString(SaveDataKey);
    } catch (const std::exception& e) {
        Log.Error("Could not read the saved game: {0}", e.what());
        if (onComplete) onComplete(nullptr);
        return;
    }
    // Empty text counts as no saved game; the callback gets null here, as it does after a read or
    // decode failure.
    if (text.empty()) {
        Log.Debug("No SaveDataKey found, will return null");
        if (onComplete) onComplete(nullptr);
        return;
    }
    CodecResult<SaveData> decoded = DecodeSaveDataText(text);
    if (!decoded) {
        // Not an empty save: there is no saved game to continue. The text is
        // moved aside, not dropped, so the player (or support) still has it and
        // the next save cannot overwrite it.
        Log.Error(
            "The saved game under \"{0}\" cannot be read ({1}); it was moved to \"{2}\" and no saved game is offered",
            SaveDataKey, decoded.error().message, UnreadableSaveDataKey);
        try {
            engine::SettingsStore& store = Prefs::Store();
            store.SetString(UnreadableSaveDataKey, std::move(text));
            store.Delete(SaveDataKey);
            store.Flush();
        } catch (const std::exception& e) {
            Log.Error(e.what());
        }
        if (onComplete) onComplete(nullptr);
        return;
    }
    // The pointer refers to a local, so the callback must copy whatever it wants to keep after it
    // returns.
    if (onComplete) onComplete(&*decoded);
}

}  // namespace Hob::SaveLoadSystem
