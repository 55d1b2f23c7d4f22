#pragma once
// The engine's log sink.
//
// Every log line of the engine and the game ends here. A line goes to
// standard error and, once a log file is set (the game sets one in its data
// directory), is appended to that file too, prefixed there with a UTC time
// stamp. Lines carry one of three levels; the text itself is written as
// given (the game's loggers put the level into the text).
//
// Thread-safety: every function here may be called from any thread (the save
// encoder logs from its worker thread). Lines are written whole, one system
// call each, under one lock, so lines of two threads never interleave.
//
// Cost: writing a line allocates nothing; it is one writev() per output
// (stderr, file), plus a call of each listener.

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel : std::uint8_t { Info, Warning, Error };

/// "INFO", "WARNING" or "ERROR".
std::string_view ToString(LogLevel level);

class Log {
public:
    /// A listener sees every line, on the thread that logged it, while the
    /// sink's lock is held: it must not log, and must not add or remove
    /// listeners. `user` is the pointer given to AddListener.
    using ListenerFn = void (*)(void* user, LogLevel level, std::string_view line);

    /// Writes `line` as it is (the game's loggers format their own lines).
    static void Write(LogLevel level, std::string_view line);
    /// As Write, but not to standard error: for a line the caller has
    /// already shown there (a start-up error printed to its own stream).
    static void WriteToFile(LogLevel level, std::string_view line);
    static void Info(std::string_view line) { Write(LogLevel::Info, line); }
    /// The engine's own lines carry their level, as the game's do:
    /// "[WARNING] ..." and "[ERROR] ...".
    static void Warning(std::string_view line);
    static void Error(std::string_view line);

    /// Appends every following line to `path` (created when missing; its
    /// folder must exist). Replaces a file set before. On failure the sink
    /// keeps writing to standard error only, logs why, and answers false.
    static bool SetLogFile(const std::filesystem::path& path);
    /// Stops writing to the log file (closing it).
    static void CloseLogFile();
    /// The file set by SetLogFile, empty when none.
    static std::filesystem::path LogFile();

    /// Standard error is on by default; tests and tools may turn it off.
    static void SetStderrEnabled(bool enabled);

    /// Registers a listener; answers an id for RemoveListener.
    static int AddListener(ListenerFn fn, void* user);
    static void RemoveListener(int id);
};

/// Collects the lines logged while it lives (from any thread), so tests can
/// assert on messages. Optionally keeps the lines off standard error for its
/// lifetime.
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    explicit LogCapture(bool silenceStderr = false);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    /// A copy of the lines captured so far, oldest first.
    std::vector<Line> Lines() const;
    /// Number of captured lines that contain `fragment` (at `level`, when
    /// given).
    int Count(std::string_view fragment) const;
    int Count(LogLevel level, std::string_view fragment) const;
    bool Contains(std::string_view fragment) const { return Count(fragment) > 0; }
    /// Every captured line, one per row, for failure messages.
    std::string Dump() const;
    void Clear();

private:
    static void OnLine(void* user, LogLevel level, std::string_view line);

    mutable std::mutex _mutex;
    std::vector<Line> _lines;
    int _listenerId = -1;
    bool _silenced = false;
};

}  // namespace engine
