#include "engine/store/SettingsStore.hpp"

#include <ctime>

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
    for (int n = 2; std::filesystem::exists(candidate, ec); ++n) {
        candidate = base;
        candidate += std::string(1, '-').append(std::to_string(n));
    }
    return candidate;
}

}  // namespace

SettingsStore::SettingsStore(std::filesystem::path file, Options options)
    : _file(std::move(file)), _options(std::move(options)) {
    Load();
}

SettingsStore::~SettingsStore() { Shutdown(); }

void SettingsStore::Load() {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(_file, ec);
    if (ec || status.type() == std::filesystem::file_type::not_found) return;  // first start

    std::string text, error;
    StoreEntries entries;
    if (ReadWholeFile(_file, text, error) && StoreFormat::Parse(text, entries, error)) {
        _entries = std::move(entries);
        return;
    }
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

bool SettingsStore::Has(std::string_view key) const {
    std::lock_guard lock(_entriesMutex);
    return _entries.find(key) != _entries.end();
}

void SettingsStore::Delete(std::string_view key) {
    std::lock_guard lock(_entriesMutex);
    auto it = _entries.find(key);
    if (it != _entries.end()) _entries.erase(it);
}

void SettingsStore::DeleteAll() {
    std::lock_guard lock(_entriesMutex);
    _entries.clear();
}

int SettingsStore::GetInt(std::string_view key, int defaultValue) const {
    std::lock_guard lock(_entriesMutex);
    auto it = _entries.find(key);
    if (it == _entries.end()) return defaultValue;
    const auto* v = std::get_if<std::int32_t>(&it->second);
    return v ? *v : defaultValue;
}

float SettingsStore::GetFloat(std::string_view key, float defaultValue) const {
    std::lock_guard lock(_entriesMutex);
    auto it = _entries.find(key);
    if (it == _entries.end()) return defaultValue;
    const auto* v = std::get_if<float>(&it->second);
    return v ? *v : defaultValue;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view defaultValue) const {
    std::lock_guard lock(_entriesMutex);
    auto it = _entries.find(key);
    if (it == _entries.end()) return std::string(defaultValue);
    const auto* v = std::get_if<std::string>(&it->second);
    return v ? *v : std::string(defaultValue);
}

template <typename T>
void SettingsStore::Set(std::string_view key, T value) {
    std::lock_guard lock(_entriesMutex);
    auto it = _entries.find(key);
    if (it == _entries.end())
        _entries.emplace(std::string(key), StoreValue(std::move(value)));
    else
        it->second = StoreValue(std::move(value));
}

void SettingsStore::SetInt(std::string_view key, int value) { Set(key, static_cast<std::int32_t>(value)); }
void SettingsStore::SetFloat(std::string_view key, float value) { Set(key, value); }
void SettingsStore::SetString(std::string_view key, std::string_view value) { Set(key, std::string(value)); }

StoreEntries SettingsStore::Snapshot() const {
    std::lock_guard lock(_entriesMutex);
    return _entries;
}

void SettingsStore::Flush() {
    StoreEntries snapshot = Snapshot();
    {
        std::lock_guard lock(_writerMutex);
        if (!_stopped) {
            // A snapshot still waiting is replaced: only the latest content
            // needs writing.
            _pending = std::move(snapshot);
            if (!_writer.joinable()) _writer = std::thread(&SettingsStore::WriterLoop, this);
            _writerCv.notify_all();
            return;
        }
    }
    // After Shutdown there is no writer thread: write here.
    bool ok = WriteSnapshot(snapshot);
    std::lock_guard lock(_writerMutex);
    ++_writesCompleted;
    if (!ok) ++_writesFailed;
}

void SettingsStore::WriterLoop() {
    std::unique_lock lock(_writerMutex);
    for (;;) {
        _writerCv.wait(lock, [this] { return _pending.has_value() || _stopping; });
        if (!_pending) return;  // stopping with nothing left to write
        StoreEntries snapshot = std::move(*_pending);
        _pending.reset();
        _writing = true;
        lock.unlock();
        if (_options.beforeWrite) _options.beforeWrite();
        bool ok = WriteSnapshot(snapshot);
        lock.lock();
        _writing = false;
        ++_writesCompleted;
        if (!ok) ++_writesFailed;
        _writerCv.notify_all();
    }
}

bool SettingsStore::WriteSnapshot(const StoreEntries& entries) {
    std::string error;
    if (WriteFileAtomically(_file, StoreFormat::Serialize(entries), error)) return true;
    Log::Error("SettingsStore: cannot save the settings to '" + _file.string() + "': " + error);
    return false;
}

void SettingsStore::WaitForPendingWrites() {
    std::unique_lock lock(_writerMutex);
    _writerCv.wait(lock, [this] { return !_pending.has_value() && !_writing; });
}

void SettingsStore::Shutdown() {
    {
        std::lock_guard lock(_writerMutex);
        if (_stopped) return;
        _stopping = true;
        _writerCv.notify_all();
    }
    if (_writer.joinable()) _writer.join();
    std::optional<StoreEntries> late;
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

std::uint64_t SettingsStore::WritesCompleted() const {
    std::lock_guard lock(_writerMutex);
    return _writesCompleted;
}

std::uint64_t SettingsStore::WritesFailed() const {
    std::lock_guard lock(_writerMutex);
    return _writesFailed;
}

}  // namespace engine
