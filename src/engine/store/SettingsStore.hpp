#pragma once
// The key-value settings store: integers, floats and strings under string
// keys, kept in one file in the data directory, like a game engine's
// player-preferences store.
//
// Reading and changing values works on memory. Flush() hands a snapshot of
// the values to a writer thread and returns at once, so a frame never waits
// for the disk. The snapshot is shared, not copied: the values are held
// copy-on-write (the entry table is copied only when it is changed while a
// snapshot of it is still waiting or being written, and string values are
// shared by both copies, never duplicated), so a flush costs the same for a
// 40 KB saved game as for a volume setting. Flushes that arrive while a write is under way coalesce: the
// writer writes once more, with the latest snapshot. Shutdown() (and the
// destructor) waits for the last write. Each write replaces the file
// atomically (see AtomicFile.hpp): a crash at any moment leaves the old or
// the new content, never a torn file.
//
// At construction the file is loaded. A file that cannot be read or parsed
// is moved aside as "<file>.corrupt-<UTC time>" (so nothing is lost), the
// error is logged with both paths, and the store starts empty. A missing
// file is an empty store.
//
// Keys and string values may hold any bytes. A Get of a key that holds
// another type answers the default, like a Get of a missing key; a Set
// replaces the key's value and type.
//
// Thread-safety: every member may be called from any thread; the game uses
// the store from its main thread. The writer thread only sees snapshots.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <variant>

#include "engine/store/StoreFormat.hpp"

namespace engine {

class SettingsStore {
public:
    static constexpr std::string_view kFileName = "settings.store";

    struct Options {
        /// Runs on the writer thread before each write (tests hold a write
        /// open with it).
        std::function<void()> beforeWrite;
    };

    /// The store file inside a data directory.
    static std::filesystem::path FileIn(const std::filesystem::path& dataDir) { return dataDir / kFileName; }

    explicit SettingsStore(std::filesystem::path file, Options options = {});
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    bool Has(std::string_view key) const;
    void Delete(std::string_view key);
    void DeleteAll();

    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    /// Takes the string over instead of copying it (a saved game is tens of kilobytes).
    void SetString(std::string_view key, std::string&& value);
    void SetString(std::string_view key, const char* value) { SetString(key, std::string_view(value)); }

    /// Queues a write of the current values and returns without waiting.
    /// After Shutdown() it writes on the calling thread instead.
    void Flush();
    /// Blocks until every queued write has finished.
    void WaitForPendingWrites();
    /// Finishes the queued write, if any, and stops the writer thread.
    void Shutdown();

    const std::filesystem::path& FilePath() const { return _file; }
    /// Where an unreadable file found at construction was moved; empty if none.
    const std::filesystem::path& MovedAsideFile() const { return _movedAside; }
    /// Writes finished so far (successful or not), and failed ones.
    std::uint64_t WritesCompleted() const;
    std::uint64_t WritesFailed() const;
    /// A copy of every entry.
    StoreEntries Snapshot() const;

private:
    /// A value as held in memory: strings shared between the live table and
    /// the snapshots that are waiting or being written; they never change.
    using Slot = std::variant<std::int32_t, float, std::shared_ptr<const std::string>>;
    using Slots = std::map<std::string, Slot, std::less<>>;

    void Load();
    void WriterLoop();
    bool WriteSnapshot(const Slots& entries);
    /// The live table, made unshared first (under _entriesMutex).
    Slots& Writable();
    void Set(std::string_view key, Slot value);
    static StoreEntries ToEntries(const Slots& slots);

    std::filesystem::path _file;
    std::filesystem::path _movedAside;
    Options _options;

    mutable std::mutex _entriesMutex;
    /// Never null. Shared with snapshots handed to the writer; changed in
    /// place only while nothing else holds it (see Writable()).
    std::shared_ptr<Slots> _entries = std::make_shared<Slots>();

    mutable std::mutex _writerMutex;
    std::condition_variable _writerCv;
    std::shared_ptr<const Slots> _pending;  ///< the snapshot waiting for the writer; null when none
    bool _writing = false;
    bool _stopping = false;
    bool _stopped = false;
    std::uint64_t _writesCompleted = 0;
    std::uint64_t _writesFailed = 0;
    std::thread _writer;
};

}  // namespace engine
