#include "world/saveload/GenericSaveLoad.hpp"

#include "engine/time/Time.hpp"

#include <algorithm>
#include <cstdlib>
#include <ctime>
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
        std::lock_guard<std::mutex> g(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    if (_serializeSaveThread.joinable()) _serializeSaveThread.join();
}

void GenericSaveLoad::StartWorker() {
    if (!_serializeSaveThread.joinable()) _serializeSaveThread = std::thread([this] { WorkerLoop(); });
}

void GenericSaveLoad::WorkerLoop() {
    std::unique_lock<std::mutex> lock(_mutex);
    for (;;) {
        _wake.wait(lock, [this] { return _stop || _job != nullptr; });
        if (_stop) return;
        std::shared_ptr<const SaveData> job = std::move(_job);
        _job = nullptr;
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
        _serializeSaveDone.store(true, std::memory_order_release);
        _finished.notify_all();
    }
}

void GenericSaveLoad::Save(std::shared_ptr<const SaveData> data, std::function<void()> onComplete) {
    onSaveComplete = std::move(onComplete);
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
    _serializeSaveDone.store(false, std::memory_order_relaxed);
    if (_encodeFailed) {
        ++_encodeFailures;
        Log.Error("Could not encode the saved game: {0}. The game saved before is kept.", _encodeError);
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
    RunUpdate();
}

void GenericSaveLoad::SavePrefsAndCallComplete(std::string* text) {
    SavePrefs(text);
    std::function<void()> done = std::move(onSaveComplete);
    onSaveComplete = nullptr;
    if (done) done();
}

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
        try {
            engine::SettingsStore& store = Prefs::Store();
            const std::string aside = KeepAside(store, std::move(text));
            Log.Error(
                "The saved game under \"{0}\" cannot be read ({1}); it was moved to \"{2}\" and no saved game is "
                "offered",
                SaveDataKey, decoded.error().message, aside);
        } catch (const std::exception& e) {
            Log.Error("The saved game under \"{0}\" cannot be read ({1}) nor moved aside: {2}", SaveDataKey,
                      decoded.error().message, e.what());
        }
        if (onComplete) onComplete(nullptr);
        return;
    }
    if (onComplete) onComplete(&*decoded);
}

namespace {
std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &t);
    return buf;
}
}  // namespace

std::string GenericSaveLoad::KeepAside(engine::SettingsStore& store, std::string text) {
    const std::string base = std::string(UnreadableSaveDataKey) + "-" + UtcStamp();
    std::string key = base;
    for (int n = 2; store.Has(key); ++n) key = base + "-" + std::to_string(n);
    store.SetString(key, std::move(text));
    store.Delete(SaveDataKey);
    store.Flush();
    return key;
}

std::vector<std::string> GenericSaveLoad::KeptAsideKeys(const engine::SettingsStore& store) {
    const std::string prefix = std::string(UnreadableSaveDataKey) + "-";
    std::vector<std::pair<std::pair<std::string, int>, std::string>> found;
    for (const auto& [key, value] : store.Snapshot()) {
        if (key.rfind(prefix, 0) != 0) continue;
        // "<stamp>" or "<stamp>-<n>": the same second's later ones by n.
        const std::string rest = key.substr(prefix.size());
        const size_t dash = rest.find('-');
        const std::string stamp = rest.substr(0, dash);
        const int n = dash == std::string::npos ? 1 : std::atoi(rest.c_str() + dash + 1);
        found.push_back({{stamp, n}, key});
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> keys;
    for (auto& f : found) keys.push_back(f.second);
    return keys;
}

void GenericSaveLoad::RefuseStoredSave(const std::string& reason) {
    try {
        engine::SettingsStore& store = Prefs::Store();
        if (!store.Has(SaveDataKey)) return;
        const std::string aside = KeepAside(store, store.GetString(SaveDataKey));
        Log.Error(
            "The saved game under \"{0}\" cannot be played ({1}); it was moved to \"{2}\" and no saved game is "
            "offered",
            SaveDataKey, reason, aside);
    } catch (const std::exception& e) {
        Log.Error("The saved game under \"{0}\" cannot be played ({1}) nor moved aside: {2}", SaveDataKey, reason,
                  e.what());
    }
}

}  // namespace Hob::SaveLoadSystem
