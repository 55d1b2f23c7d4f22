// The settings store: typed values with defaults, persistence across runs,
// coalesced background writes, waiting for the last write, unreadable files
// moved aside, write failures reported.

#include "engine/store/SettingsStore.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <latch>

#include "StoreTestUtil.hpp"
#include "engine/log/Log.hpp"
#include "engine/store/AtomicFile.hpp"
#include "engine/store/DataDirectory.hpp"

namespace {

namespace fs = std::filesystem;
using engine::SettingsStore;
using storetest::TempDir;

// Returns bare names without their folder. Directory iteration has no set order, so they are
// sorted to let a test compare the whole vector with an expected list.
std::vector<fs::path> FilesIn(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
}

// Nothing is flushed in this test, so every check is answered from the values the store holds in
// memory.
TEST(SettingsStore, TypedValuesWithDefaults) {
    TempDir dir("typed");
    SettingsStore store(SettingsStore::FileIn(dir.path()));
    EXPECT_FALSE(store.Has("Vsync"));
    EXPECT_EQ(store.GetInt("Vsync"), 0);
    EXPECT_EQ(store.GetInt("Vsync", 7), 7);
    EXPECT_EQ(store.GetFloat("MusicVolume", 1.f), 1.f);
    EXPECT_EQ(store.GetString("GameLanguage", "English"), "English");

    store.SetInt("Vsync", 2);
    // 0.5 is exact in binary, so the plain equality check further down needs no tolerance.
    store.SetFloat("MusicVolume", 0.5f);
    store.SetString("GameLanguage", "Japanese");
    EXPECT_TRUE(store.Has("Vsync"));
    EXPECT_EQ(store.GetInt("Vsync", 7), 2);
    EXPECT_EQ(store.GetFloat("MusicVolume", 1.f), 0.5f);
    EXPECT_EQ(store.GetString("GameLanguage", "English"), "Japanese");

    // Another type's Get answers its default, and keys are case-sensitive.
    EXPECT_EQ(store.GetFloat("Vsync", -1.f), -1.f);
    EXPECT_EQ(store.GetString("Vsync", "none"), "none");
    EXPECT_EQ(store.GetInt("MusicVolume", -1), -1);
    EXPECT_EQ(store.GetInt("GameLanguage", -1), -1);
    EXPECT_FALSE(store.Has("vsync"));

    // A Set replaces value and type.
    store.SetString("Vsync", "one");
    EXPECT_EQ(store.GetInt("Vsync", -1), -1);
    EXPECT_EQ(store.GetString("Vsync"), "one");

    store.Delete("Vsync");
    EXPECT_FALSE(store.Has("Vsync"));
    // Deleting a key that does not exist must be harmless. The next check shows that other entries
    // are left alone.
    store.Delete("never there");
    EXPECT_TRUE(store.Has("MusicVolume"));
    store.DeleteAll();
    EXPECT_FALSE(store.Has("MusicVolume"));
    EXPECT_FALSE(store.Has("GameLanguage"));
}

TEST(SettingsStore, ValuesSurviveARestartWithAnyBytes) {
    TempDir dir("restart");
    fs::path file = SettingsStore::FileIn(dir.path());
    // The same string is used once as a value and once as a key, so both sides of an entry must
    // survive being written and read back.
    std::string all = storetest::AllBytes();
    {
        SettingsStore store(file);
        store.SetInt("FirstRun", 1);
        // This number has no exact binary form. The equality check after the restart therefore
        // requires the file to give back the very same float, not a rounded one.
        store.SetFloat("BestTime", 1234.5678f);
        store.SetString("GloomvaultSaveData", all);
        store.SetString(all, "key of every byte");
        // The length is passed because the constructor from a plain literal would stop at the NUL.
        // Here 3 + 1 + 3 = 7 bytes, and the value is a single NUL byte.
        store.SetString(std::string("nul\0key", 7), std::string("\0", 1));
        store.SetString("empty", "");
        store.Flush();
    }  // the destructor waits for the write
    SettingsStore again(file);
    EXPECT_TRUE(again.MovedAsideFile().empty());
    EXPECT_EQ(again.GetInt("FirstRun"), 1);
    EXPECT_EQ(again.GetFloat("BestTime"), 1234.5678f);
    EXPECT_EQ(again.GetString("GloomvaultSaveData"), all);
    EXPECT_EQ(again.GetString(all), "key of every byte");
    EXPECT_EQ(again.GetString(std::string("nul\0key", 7)), std::string("\0", 1));
    EXPECT_TRUE(again.Has("empty"));
    // A stored empty string is not the same as a missing key, so the default must not be returned.
    EXPECT_EQ(again.GetString("empty", "default"), "");
    // If the key had been cut at its NUL during saving or loading, it would turn up under this
    // shorter name.
    EXPECT_FALSE(again.Has("nul"));
}

TEST(SettingsStore, NothingIsWrittenWithoutAFlushAndDeletesPersist) {
    TempDir dir("noflush");
    fs::path file = SettingsStore::FileIn(dir.path());
    {
        SettingsStore store(file);
        store.SetInt("A", 1);
    }
    // The first store was destroyed with a change it had never flushed. Destruction waits for
    // writes already requested but does not start one itself.
    EXPECT_FALSE(fs::exists(file));
    {
        SettingsStore store(file);
        store.SetInt("A", 1);
        store.SetInt("B", 2);
        store.Flush();
        // Waiting here puts A and B on disk first. The later flush then has to remove A from an
        // existing file, instead of merging with the first flush into a single write.
        store.WaitForPendingWrites();
        store.Delete("A");
        store.Flush();
    }
    SettingsStore again(file);
    EXPECT_FALSE(again.Has("A"));
    EXPECT_EQ(again.GetInt("B"), 2);
}

TEST(SettingsStore, FlushesDuringAWriteCoalesceIntoOneMoreWriteOfTheLatest) {
    TempDir dir("coalesce");
    fs::path file = SettingsStore::FileIn(dir.path());
    std::promise<void> started, release;
    // The hook waits on this future until the test sets the release promise, which keeps the
    // timing under the test's control without sleeps.
    std::shared_future<void> released = release.get_future().share();
    int calls = 0;
    SettingsStore::Options options;
    options.beforeWrite = [&] {
        // The check also protects the promise: a second set_value would throw. Later writes pass
        // straight through the hook.
        if (calls++ == 0) {  // hold the first write open
            started.set_value();
            released.wait();
        }
    };
    // Declared after the promises, the counter and the options because locals are destroyed in
    // reverse order. The store's destructor waits for its writer, whose hook still refers to them.
    SettingsStore store(file, options);
    store.SetInt("Generation", 0);
    store.Flush();
    // Without this wait the loop could run before the writer picks up generation 0. All the
    // flushes might then merge into one write, and the count of 2 below would not hold.
    started.get_future().wait();  // the writer is now inside the first write

    for (int g = 1; g <= 20; ++g) {
        store.SetInt("Generation", g);
        store.Flush();  // returns at once although the writer is blocked
    }
    // The held write has started but not finished, so it is not counted yet.
    EXPECT_EQ(store.WritesCompleted(), 0u);
    release.set_value();
    store.WaitForPendingWrites();

    EXPECT_EQ(store.WritesCompleted(), 2u);  // the held one, then one with the latest content
    // The hook runs once per write: once for generation 0 and once for the 20 flushes together.
    // The counter is a plain int, read here after the writes have been waited for.
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(store.WritesFailed(), 0u);
    SettingsStore reader(file);
    EXPECT_EQ(reader.GetInt("Generation", -1), 20);
}

TEST(SettingsStore, ChangesWhileASnapshotIsBeingWrittenDoNotReachThatWrite) {
    // Flush shares its snapshot with the writer instead of copying it: the
    // values changed, moved in or deleted while that write is held open must
    // reach the file only with the next flush.
    TempDir dir("cow");
    fs::path file = SettingsStore::FileIn(dir.path());
    std::promise<void> started, release;
    std::shared_future<void> released = release.get_future().share();
    int calls = 0;
    SettingsStore::Options options;
    options.beforeWrite = [&] {
        if (calls++ == 0) {
            started.set_value();
            released.wait();
        }
    };
    SettingsStore store(file, options);
    const std::string firstSave(40000, 'a');
    store.SetString("GloomvaultSaveData", firstSave);
    store.SetString("GameLanguage", "English");
    store.SetInt("Vsync", 1);
    store.Flush();
    started.get_future().wait();

    // Not const, so that std::move can really hand over the buffer. The string is not used again,
    // and the check below builds a fresh one to compare with.
    std::string secondSave(40000, 'b');
    store.SetString("GloomvaultSaveData", std::move(secondSave));
    store.Delete("GameLanguage");
    store.SetInt("Vsync", 0);
    // Reads on the store see the new values at once, even though the writer is still busy with the
    // old snapshot.
    EXPECT_EQ(store.GetString("GloomvaultSaveData"), std::string(40000, 'b'));
    EXPECT_FALSE(store.Has("GameLanguage"));
    release.set_value();
    store.WaitForPendingWrites();
    {
        // No flush has followed the changes, so the file must show the first snapshot in full: the
        // old save, the deleted language and Vsync 1.
        SettingsStore reader(file);
        EXPECT_EQ(reader.GetString("GloomvaultSaveData"), firstSave);
        EXPECT_EQ(reader.GetString("GameLanguage"), "English");
        EXPECT_EQ(reader.GetInt("Vsync", -1), 1);
    }
    // This flush carries all three kinds of change to disk: a replaced string, a deleted key and a
    // new integer.
    store.Flush();
    store.WaitForPendingWrites();
    SettingsStore reader(file);
    EXPECT_EQ(reader.GetString("GloomvaultSaveData"), std::string(40000, 'b'));
    EXPECT_FALSE(reader.Has("GameLanguage"));
    EXPECT_EQ(reader.GetInt("Vsync", -1), 0);
}

TEST(SettingsStore, AMovedInStringIsStoredAndReplacesAnyType) {
    TempDir dir("move");
    fs::path file = SettingsStore::FileIn(dir.path());
    {
        SettingsStore store(file);
        store.SetInt("Key", 5);
        std::string value("moved \0 value", 14);
        // The literal has 13 characters, the inner NUL included, so a length of 14 takes in its
        // terminator too. The stored value has a NUL in the middle and one at the end.
        store.SetString("Key", std::move(value));
        EXPECT_EQ(store.GetInt("Key", -1), -1);
        EXPECT_EQ(store.GetString("Key"), std::string("moved \0 value", 14));
        // The first move replaced an existing integer; this one adds a key that was not there
        // before.
        std::string fresh("new key");
        store.SetString("Fresh", std::move(fresh));
        store.Flush();
    }
    SettingsStore reader(file);
    EXPECT_EQ(reader.GetString("Key"), std::string("moved \0 value", 14));
    EXPECT_EQ(reader.GetString("Fresh"), "new key");
}

TEST(SettingsStore, ShutdownWaitsForTheLastWrite) {
    TempDir dir("shutdown");
    fs::path file = SettingsStore::FileIn(dir.path());
    SettingsStore::Options options;
    // The pause before the write leaves the test time to see that the file does not exist yet, and
    // it makes Shutdown have something to wait for.
    options.beforeWrite = [] { std::this_thread::sleep_for(std::chrono::milliseconds(100)); };
    {
        SettingsStore store(file, options);
        store.SetString("GloomvaultSaveData", "saved on quit");
        store.Flush();
        EXPECT_FALSE(fs::exists(file));  // still sleeping in the writer
        store.Shutdown();
        EXPECT_TRUE(fs::exists(file));
        EXPECT_EQ(store.WritesCompleted(), 1u);
        // A flush after shutdown writes on the caller.
        store.SetString("GloomvaultSaveData", "after shutdown");
        store.Flush();
        // There is no wait before this check, because the flush has already finished its write by
        // the time it returns.
        EXPECT_EQ(store.WritesCompleted(), 2u);
    }
    SettingsStore reader(file);
    EXPECT_EQ(reader.GetString("GloomvaultSaveData"), "after shutdown");
}

TEST(SettingsStore, UnparseableFileIsMovedAsideLoggedAndTheStoreStartsEmpty) {
    TempDir dir("corrupt");
    fs::path file = SettingsStore::FileIn(dir.path());
    const std::string garbage = "gloomvault-settings 1\ni MusicVolume 1\n";  // torn: no end line
    std::vector<fs::path> aside;
    for (int round = 0; round < 2; ++round) {  // twice within a second: two distinct names
        // In the second round this overwrites the good file that the first round flushed, so the
        // store meets a damaged file again.
        storetest::WriteFile(file, garbage);
        // Must exist before the store, because the file is loaded, and the error logged, while the
        // store is being constructed.
        engine::LogCapture capture(true);
        SettingsStore store(file);
        EXPECT_FALSE(store.Has("MusicVolume"));
        // An assertion, not an expectation: the checks that follow use this path and would mean
        // nothing if it were empty.
        ASSERT_FALSE(store.MovedAsideFile().empty());
        aside.push_back(store.MovedAsideFile());
        EXPECT_EQ(store.MovedAsideFile().parent_path(), dir.path());
        // rfind with position 0 can match only at the very start, so this tests for a prefix. What
        // follows the prefix is left open, as it differs between the rounds.
        EXPECT_EQ(store.MovedAsideFile().filename().string().rfind("settings.store.corrupt-", 0), 0u);
        EXPECT_EQ(storetest::ReadFile(store.MovedAsideFile()), garbage);  // nothing lost
        EXPECT_FALSE(fs::exists(file));
        auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << capture.Dump();
        EXPECT_EQ(lines[0].level, engine::LogLevel::Error);
        EXPECT_NE(lines[0].text.find("'" + file.string() + "'"), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find("line 3: the end line is missing"), std::string::npos) << lines[0].text;
        EXPECT_NE(lines[0].text.find(store.MovedAsideFile().string()), std::string::npos) << lines[0].text;

        // The store works on: a flush writes a good file.
        store.SetFloat("MusicVolume", 0.5f);
        store.Flush();
    }
    EXPECT_NE(aside[0], aside[1]);
    // Leaving the loop body destroyed the store, which waited for its flush, so the file from the
    // second round is complete here.
    SettingsStore reader(file);
    EXPECT_TRUE(reader.MovedAsideFile().empty());
    EXPECT_EQ(reader.GetFloat("MusicVolume"), 0.5f);
}

TEST(SettingsStore, AFolderInPlaceOfTheFileIsMovedAsideToo) {
    TempDir dir("folder");
    fs::path file = SettingsStore::FileIn(dir.path());
    // Creates the folder under the settings file's own name, plus a folder inside it to show that
    // the contents move along.
    fs::create_directories(file / "inner");
    engine::LogCapture capture(true);
    SettingsStore store(file);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, "is a folder"), 1) << capture.Dump();
    EXPECT_TRUE(fs::is_directory(store.MovedAsideFile() / "inner"));
    store.SetInt("A", 1);
    store.Flush();
    store.WaitForPendingWrites();
    EXPECT_EQ(store.WritesFailed(), 0u);
    // Moving the folder away freed the name, so the flush could put a regular file there.
    EXPECT_TRUE(fs::is_regular_file(file));
}

TEST(SettingsStore, WriteFailureIsLoggedWithThePathAndKeepsTheOldFile) {
    TempDir dir("fail");
    // The data directory's place is taken by a plain file: nothing can be
    // created in it.
    fs::path blocker = dir.path() / "data";
    storetest::WriteFile(blocker, "not a folder");
    fs::path file = SettingsStore::FileIn(blocker);
    engine::LogCapture capture(true);
    SettingsStore store(file);
    store.SetInt("A", 1);
    store.Flush();
    store.WaitForPendingWrites();
    // A failed attempt counts as completed as well, so one failing write raises both counters.
    // Completed means finished, not successful.
    EXPECT_EQ(store.WritesCompleted(), 1u);
    EXPECT_EQ(store.WritesFailed(), 1u);
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, "cannot save the settings to '" + file.string() + "'"), 1)
        << capture.Dump();
    EXPECT_EQ(storetest::ReadFile(blocker), "not a folder");
}

TEST(AtomicFile, ReplacesTheFileAndLeavesNoTemporary) {
    TempDir dir("atomic");
    // The folder "sub" does not exist yet, so the first write also has to create the parent
    // folder.
    fs::path file = dir.path() / "sub" / "f.txt";
    auto first = engine::WriteFileAtomically(file, "old");
    ASSERT_TRUE(first) << first.error().ToString();
    auto second = engine::WriteFileAtomically(file, std::string("new\0content", 11));
    ASSERT_TRUE(second) << second.error().ToString();
    EXPECT_EQ(storetest::ReadFile(file), std::string("new\0content", 11));
    // Exactly one name may remain. A leftover temporary from either write would make the list
    // longer.
    EXPECT_EQ(FilesIn(file.parent_path()), std::vector<fs::path>{"f.txt"});
}

TEST(AtomicFile, AFailedWriteLeavesTheOldContent) {
    TempDir dir("atomicfail");
    fs::path file = dir.path() / "f.txt";
    ASSERT_TRUE(engine::WriteFileAtomically(file, "old"));
    // A folder where the temporary file must go makes the write fail.
    fs::create_directories(dir.path() / "f.txt.tmp" / "x");
    // The inner "x" keeps the blocking folder from being empty, so a plain remove or rename cannot
    // clear it out of the way.
    auto written = engine::WriteFileAtomically(file, "new");
    ASSERT_FALSE(written);
    const std::string error = written.error().ToString();
    // The message must name the temporary path, where the failure happened, and not just the
    // target.
    EXPECT_NE(error.find("f.txt.tmp"), std::string::npos) << error;
    EXPECT_EQ(storetest::ReadFile(file), "old");
}

TEST(DataDirectory, ResolutionOrder) {
    struct Case {
        const char* name;
        // The four values stand for the flag, the environment variable, XDG_DATA_HOME and HOME, in
        // falling priority. The first two are used exactly as given, while "/xdg" becomes
        // "/xdg/gloomvault" and "/home/u" gains ".local/share/gloomvault".
        engine::DataDirectorySources sources;
        const char* expected;
    } cases[] = {
        {"flag wins", {"/flag", "/env", "/xdg", "/home/u"}, "/flag"},
        {"then the env var", {"", "/env", "/xdg", "/home/u"}, "/env"},
        {"then XDG_DATA_HOME", {"", "", "/xdg", "/home/u"}, "/xdg/gloomvault"},
        {"relative XDG_DATA_HOME is ignored", {"", "", "rel/xdg", "/home/u"}, "/home/u/.local/share/gloomvault"},
        {"then HOME", {"", "", "", "/home/u"}, "/home/u/.local/share/gloomvault"},
        {"relative flag kept as given", {"saves", "", "", "/home/u"}, "saves"},
        {"nothing at all", {"", "", "", ""}, "gloomvault-data"},
    };
    // The row's name is printed on failure, since the loop would otherwise not show which case
    // broke.
    for (const auto& c : cases) EXPECT_EQ(engine::ResolveDataDirectory(c.sources), fs::path(c.expected)) << c.name;
}

// Puts an environment variable back as it was.
class EnvRestore {
public:
    explicit EnvRestore(const char* name) : _name(name) {
        const char* v = std::getenv(name);
        // The text is copied because the pointer from getenv may stop being valid once the
        // variable is changed. A variable that was not set leaves the optional without a value,
        // and the destructor then unsets it.
        if (v) _value = v;
    }
    ~EnvRestore() {
        if (_value) ::setenv(_name, _value->c_str(), 1);
        else ::unsetenv(_name);
    }

private:
    // Only the pointer is kept, so the name must outlive this object.
    const char* _name;
    std::optional<std::string> _value;
};

TEST(DataDirectory, ReadsTheEnvironment) {
    // Both guards must be built before the first change to the environment. Their destructors put
    // it back however the test ends, so later tests in the process are not affected.
    EnvRestore keepDataDir(engine::kDataDirEnvVar), keepXdg("XDG_DATA_HOME");
    ::unsetenv("XDG_DATA_HOME");
    ::setenv(engine::kDataDirEnvVar, "/tmp/gv-env-dir", 1);
    EXPECT_EQ(engine::ResolveDataDirectory(), fs::path("/tmp/gv-env-dir"));
    // The environment variable is still set here, which shows that an explicit argument wins over
    // it.
    EXPECT_EQ(engine::ResolveDataDirectory("/explicit"), fs::path("/explicit"));
    ::unsetenv(engine::kDataDirEnvVar);
    ::setenv("XDG_DATA_HOME", "/tmp/gv-xdg", 1);
    EXPECT_EQ(engine::ResolveDataDirectory(), fs::path("/tmp/gv-xdg/gloomvault"));
    ::unsetenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // HOME is only read, so it needs no guard. Without a usable value there is no expected path to
    // build, and the check is skipped.
    if (home && *home) {
        EXPECT_EQ(engine::ResolveDataDirectory(), fs::path(home) / ".local/share/gloomvault");
    }
}

}  // namespace
