/*
 * Keeps settings in memory and saves them to one file on a background thread. The table is
 * copy-on-write: Flush and Snapshot take only a pointer to it under _entriesMutex, and a later
 * change copies the table if that pointer is still held. Flush hands its pointer over as _pending
 * under _writerMutex, and WriterLoop serializes and writes it. The two mutexes are never held
 * together. Changes reach the disk only through Flush; Shutdown finishes what was flushed but does
 * not flush by itself.
 */
#include "engine/store/SettingsStore.hpp"

#include <atomic>
#include <ctime>
#include <utility>

#include "engine/log/Log.hpp"
#include "engine/store/AtomicFile.hpp"

namespace engine {

namespace {

std::string UtcStamp() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    gmtime_r(&now, &t);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%dT%H%M%SZ", &t);
    return buf;
}

// "<file>.corrupt-<stamp>", with "-2", "-3"... when that name is taken.
std::filesystem::path AsideName(const std::filesystem::path& file) {
    std::filesystem::path base = file;
    base += ".corrupt-" + UtcStamp();
    std::filesystem::path candidate = base;
    std::error_code ec;
    // An error in exists() counts as "not there", so the loop ends instead of throwing.
    for (int n = 2; std::filesystem::exists(candidate, ec); ++n) {
        // Starts again from `base` so suffixes do not pile up: "-2" is followed by "-3", not
        // "-2-3".
        candidate = base;
        candidate += std::string(1, '-').append(std::to_string(n));
    }
    return candidate;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, Options options)
    : _file(std::move(file)), _options(std::move(options)) {
    // Needs no lock: no other thread can know the object yet.
    Load();
}

// Joins the writer thread; destroying a std::thread that is still joinable would end the process.
SettingsStore::~SettingsStore() { Shutdown(); }

// A missing file leaves the table empty. A file that cannot be read or parsed is renamed aside, so
// that the next save does not replace content someone may want to recover.
void SettingsStore::Load() {
    std::error_code ec;
    // Does not follow links, so a dangling link counts as a present file that fails to load, not
    // as a first start.
    auto status = std::filesystem::symlink_status(_file, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return;  // first start

    // Folds read and parse errors into one result, so both take the same path below.
    Result<StoreEntries> parsed = [&]() -> Result<StoreEntries> {
        Result<std::string> text = ReadWholeFile(_file);
        if (!text) return std::move(text).error();
        return StoreFormat::Parse(*text);
    }();
    if (parsed) {
        for (auto& [key, value] : *parsed) {
            Slot slot;
            if (auto* str = std::get_if<std::string>(&value))
                slot = std::make_shared<const std::string>(std::move(*str));
            else if (auto* i = std::get_if<std::int32_t>(&value))
                slot = *i;
            else
                slot = std::get<float>(value);
            // The end hint makes each insert cheap while keys arrive in the table's order; a wrong
            // hint would cost time, not correctness.
            _entries->emplace_hint(_entries->end(), key, std::move(slot));
        }
        return;
    }
    const std::string error = parsed.error().ToString();
    std::filesystem::path aside = AsideName(_file);
    std::filesystem::rename(_file, aside, ec);
    if (ec) {
        Log::Error("SettingsStore: cannot load the settings file '" + _file.string() + "': " + error +
                   "; it could not be moved aside (" + ec.message() + "); starting with empty settings");
        return;
    }
    _movedAside = aside;
    Log::Error("SettingsStore: cannot load the settings file '" + _file.string() + "': " + error +
               "; moved it aside to '" + aside.string() + "' and starting with empty settings");
}

SettingsStore::Slots& SettingsStore::Writable() {
    // Copies of the pointer are made only under _entriesMutex (Flush), so a
    // count of one cannot rise behind our back. The writer drops its copy
    // without that lock: the acquire fence pairs with the release of its
    // count decrement, so its reads of the table happen before our change.
    if (_entries.use_count() == 1)
        std::atomic_thread_fence(std::memory_order_acquire);
    else
        _entries = std::make_shared<Slots>(*_entries);  // copies keys and pointers, not the strings
    return *_entries;
}

bool SettingsStore::Has(std::string_view key) const {
    std::lock_guard lock(_entriesMutex);
    return _entries->find(key) != _entries->end();
}

void SettingsStore::Delete(std::string_view key) {
    std::lock_guard lock(_entriesMutex);
    // Looked up before Writable so that deleting an unknown key never copies the table.
    if (_entries->find(key) == _entries->end()) return;
    Slots& entries = Writable();
    // Searched again because Writable may have put a new table in place, and the first lookup
    // belongs to the old one.
    entries.erase(entries.find(key));
}

void SettingsStore::DeleteAll() {
    std::lock_guard lock(_entriesMutex);
    if (_entries.use_count() == 1) {
        std::atomic_thread_fence(std::memory_order_acquire);
        _entries->clear();
    } else {
        // A snapshot still uses the old table, so a fresh one takes its place; Writable would copy
        // every entry just to drop it.
        _entries = std::make_shared<Slots>();
    }
}

// Types are not converted: a key stored with SetFloat gives `defaultValue` here, just like a
// missing key. GetFloat and GetString follow the same rule.
int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(_entriesMutex);
    auto it = _entries->find(key);
    if (it == _entries->end()) return defaultValue;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(_entriesMutex);
    auto it = _entries->find(key);
    if (it == _entries->end()) return defaultValue;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(_entriesMutex);
    auto it = _entries->find(key);
    if (it == _entries->end()) return std::string(defaultValue);
    const auto* v = std::get_if<std::shared_ptr<const std::string>>(&it->second);
    // The string is copied under the lock, so the result stays valid whatever happens to the key
    // afterwards.
    return v ? **v : std::string(defaultValue);
}

// The setters build `value` before calling, which keeps the allocation of a string value outside
// the lock. Writable has to come before the lookup, or the iterator could point into a table that
// was just replaced.
void SettingsStore::Set(std::string_view key, Slot value) {
    std::lock_guard lock(_entriesMutex);
    Slots& entries = Writable();
    auto it = entries.find(key);
    if (it == entries.end())
        entries.emplace(std::string(key), std::move(value));
    else
        it->second.swap(value);  // the old value goes when `value` does, after the lock
}

void SettingsStore::SetInt(std::string_view key, int value) { Set(key, Slot(static_cast<std::int32_t>(value))); }
void SettingsStore::SetFloat(std::string_view key, float value) { Set(key, Slot(value)); }
void SettingsStore::SetString(std::string_view key, std::string_view value) {
    Set(key, Slot(std::make_shared<const std::string>(value)));
}
void SettingsStore::SetString(std::string_view key, std::string&& value) {
    Set(key, Slot(std::make_shared<const std::string>(std::move(value))));
}

// Reverses the conversion in Load and copies the strings themselves. It takes no lock, so the
// caller must hold a pointer that keeps the table shared and therefore unchanged.
StoreEntries SettingsStore::ToEntries(const Slots& slots) {
    StoreEntries out;
    for (const auto& [key, slot] : slots) {
        StoreValue value;
        if (const auto* str = std::get_if<std::shared_ptr<const std::string>>(&slot))
            value = **str;
        else if (const auto* i = std::get_if<std::int32_t>(&slot))
            value = *i;
        else
            value = std::get<float>(slot);
        out.emplace_hint(out.end(), key, std::move(value));
    }
    return out;
}

StoreEntries SettingsStore::Snapshot() const {
    std::shared_ptr<const Slots> shared;
    {
        std::lock_guard lock(_entriesMutex);
        // This second pointer raises the use count, which makes Writable copy instead of changing
        // the table while it is read below.
        shared = _entries;
    }
    return ToEntries(*shared);
}

// Returns without waiting for the disk unless the store is already shut down. Three calls during
// one running write lead to just one more write, with the content of the third.
void SettingsStore::Flush() {
    std::shared_ptr<const Slots> snapshot;
    {
        std::lock_guard lock(_entriesMutex);
        snapshot = _entries;
    }
    std::shared_ptr<const Slots> replaced;  // freed outside the writer's lock
    {
        std::lock_guard lock(_writerMutex);
        if (!_stopped) {
            // A snapshot still waiting is replaced: only the latest content
            // needs writing.
            replaced = std::exchange(_pending, std::move(snapshot));
            // The thread starts with the first Flush. Doing this under _writerMutex keeps two
            // callers from both starting one.
            if (!_writer.joinable()) _writer = std::thread(&SettingsStore::WriterLoop, this);
            _writerCv.notify_all();
            return;
        }
    }
    // After Shutdown there is no writer thread: write here.
    bool ok = WriteSnapshot(*snapshot);
    std::lock_guard lock(_writerMutex);
    ++_writesCompleted;
    if (!ok) ++_writesFailed;
}

void SettingsStore::WriterLoop() {
    std::unique_lock lock(_writerMutex);
    for (;;) {
        _writerCv.wait(lock, [this] { return _pending != nullptr || _stopping; });
        // _pending is tested, not _stopping, so a snapshot that was waiting when the stop came is
        // still written.
        if (!_pending) return;  // stopping with nothing left to write
        std::shared_ptr<const Slots> snapshot = std::move(_pending);
        _pending = nullptr;
        // Set under the same lock that emptied _pending; otherwise WaitForPendingWrites could see
        // neither and return before the write.
        _writing = true;
        lock.unlock();
        if (_options.beforeWrite) _options.beforeWrite();
        bool ok = WriteSnapshot(*snapshot);
        // Dropped before locking, so that a table only this pointer still owned is freed outside
        // the lock, and the next setter may find its table unshared and skip the copy.
        snapshot.reset();
        lock.lock();
        _writing = false;
        ++_writesCompleted;
        if (!ok) ++_writesFailed;
        _writerCv.notify_all();
    }
}

bool SettingsStore::WriteSnapshot(const Slots& entries) {
    // Runs on the writer thread (or after Shutdown on the caller's): the copy
    // into the file format's table costs no frame time.
    const std::string text = StoreFormat::Serialize(ToEntries(entries));
    Result<void> written = WriteFileAtomically(_file, text);
    if (written) return true;
    Log::Error("SettingsStore: cannot save the settings to '" + _file.string() + "': " + written.error().ToString());
    return false;
}

// Returns at once when nothing was flushed. A failed write also counts as finished, so success has
// to be read from WritesFailed.
void SettingsStore::WaitForPendingWrites() {
    std::unique_lock lock(_writerMutex);
    _writerCv.wait(lock, [this] { return _pending == nullptr && !_writing; });
}

void SettingsStore::Shutdown() {
    {
        std::lock_guard lock(_writerMutex);
        if (_stopped) return;
        _stopping = true;
        _writerCv.notify_all();
    }
    // Joined without the lock, because the writer needs _writerMutex to finish its last write.
    // _stopped is set only afterwards, when Flush may write on the caller's thread.
    if (_writer.joinable()) _writer.join();
    std::shared_ptr<const Slots> late;
    {
        std::lock_guard lock(_writerMutex);
        _stopped = true;
        late.swap(_pending);  // a Flush from another thread that raced the stop
    }
    if (late) {
        bool ok = WriteSnapshot(*late);
        std::lock_guard lock(_writerMutex);
        ++_writesCompleted;
        if (!ok) ++_writesFailed;
    }
}

// Counts attempts, failed ones included: 5 completed with 2 failed means 3 saves succeeded.
// Snapshots replaced while waiting are not counted.
std::uint64_t SettingsStore::WritesCompleted() const {
    std::lock_guard lock(_writerMutex);
    return _writesCompleted;
}

std::uint64_t SettingsStore::WritesFailed() const {
    std::lock_guard lock(_writerMutex);
    return _writesFailed;
}

}  // namespace engine
