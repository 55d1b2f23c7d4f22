/*
 * Sends each log line to standard error, the log file and the listeners, in that order, under the
 * lock of one shared sink. The public logging calls funnel into WriteLine, while the configuration
 * calls take the same lock, so a change of file or listeners falls between two lines. LogCapture
 * is a listener that stores copies of lines under a mutex of its own.
 */
#include "engine/log/Log.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace engine {

namespace {

struct Listener {
    int id;
    Log::ListenerFn fn;
    void* user;
};

struct Sink {
    std::mutex mutex;
    int fileFd = -1;
    std::filesystem::path filePath;
    bool stderrEnabled = true;
    // A count rather than a flag, so captures may overlap: with two silent ones alive it is 2, and
    // destroying one leaves 1, which still keeps standard error quiet.
    int stderrSilencers = 0;  // live LogCaptures that keep stderr quiet
    int nextListenerId = 1;
    std::vector<Listener> listeners;
};

// Never destroyed: lines logged by static destructors at exit still land.
Sink& TheSink() {
    static Sink* sink = new Sink;
    return *sink;
}

// Writes every byte of the iovecs, resuming after partial writes and EINTR.
// Errors are dropped: a log sink has nowhere to report its own failure.
void WriteAll(int fd, iovec* iov, int count) {
    while (count > 0) {
        ssize_t n = ::writev(fd, iov, count);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        auto left = static_cast<size_t>(n);
        // Skips the buffers that went out whole, then trims the one cut short. With buffers of 25,
        // 10 and 1 bytes and 30 written, the first is dropped, leaving 5, so the second resumes at
        // its byte 5 with 5 to go. The caller's iovecs are modified along the way.
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<char*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
}

// "2026-12-23T04:40:43.123Z " into buf (no allocation).
size_t FormatStamp(char* buf, size_t size) {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    tm t{};
    gmtime_r(&ts.tv_sec, &t);
    size_t n = std::strftime(buf, size, "%Y-%m-%dT%H:%M:%S", &t);
    // Whole milliseconds, truncated: 123987654 ns gives ".123". The full stamp is 25 characters,
    // well within the caller's 48.
    int m = std::snprintf(buf + n, size - n, ".%03dZ ", static_cast<int>(ts.tv_nsec / 1000000));
    return n + (m > 0 ? static_cast<size_t>(m) : 0);
}

}  // namespace

std::string_view ToString(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "INFO";
        case LogLevel::Warning: return "WARNING";
        case LogLevel::Error: return "ERROR";
    }
    return "UNKNOWN";
}

// A line formatted by the game's logger already names its level.
void Log::Warning(std::string_view line) {
    // The tag may stand anywhere in the line, so "TouchButtonControl - [WARNING] - ..." passes
    // unchanged, without a copy; only an untagged line gets the prefix.
    if (line.find("[WARNING]") != std::string_view::npos) return Write(LogLevel::Warning, line);
    Write(LogLevel::Warning, "[WARNING] " + std::string(line));
}
void Log::Error(std::string_view line) {
    if (line.find("[ERROR]") != std::string_view::npos) return Write(LogLevel::Error, line);
    Write(LogLevel::Error, "[ERROR] " + std::string(line));
}

namespace {
// Declared ahead because Write and WriteToFile call it before its definition; the reopened unnamed
// namespace below is the same one.
void WriteLine(LogLevel level, std::string_view line, bool toStderr);
}  // namespace

void Log::Write(LogLevel level, std::string_view line) { WriteLine(level, line, true); }
void Log::WriteToFile(LogLevel level, std::string_view line) { WriteLine(level, line, false); }

namespace {
void WriteLine(LogLevel level, std::string_view line, bool toStderr) {
    Sink& s = TheSink();
    std::lock_guard lock(s.mutex);
    // An iovec takes a pointer to non-const data, hence this array and the const_casts; writev
    // only reads from them.
    static char newline[] = "\n";
    if (toStderr && s.stderrEnabled && s.stderrSilencers == 0) {
        iovec iov[2] = {{const_cast<char*>(line.data()), line.size()}, {newline, 1}};
        WriteAll(STDERR_FILENO, iov, 2);
    }
    if (s.fileFd >= 0) {
        char stamp[48];
        size_t n = FormatStamp(stamp, sizeof stamp);
        iovec iov[3] = {{stamp, n}, {const_cast<char*>(line.data()), line.size()}, {newline, 1}};
        WriteAll(s.fileFd, iov, 3);
    }
    for (const Listener& l : s.listeners) l.fn(l.user, level, line);
}
}  // namespace

bool Log::SetLogFile(const std::filesystem::path& path) {
    // O_APPEND puts each write at the current end of the file, and O_CLOEXEC keeps the descriptor
    // out of programs started with exec. Opening happens before the lock is taken, so other
    // threads can go on logging meanwhile.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Saved at once, since the calls below may overwrite errno before the message is built.
    int err = errno;
    {
        // This scope must end before Error is called, because logging takes the same non-recursive
        // mutex. A failed open also closes the previous file and stores -1, which WriteLine reads
        // as "no file".
        Sink& s = TheSink();
        std::lock_guard lock(s.mutex);
        if (s.fileFd >= 0) ::close(s.fileFd);
        s.fileFd = fd;
        s.filePath = fd >= 0 ? path : std::filesystem::path{};
    }
    if (fd < 0) {
        std::string msg = "Log: cannot open the log file '" + path.string() + "': " + std::strerror(err) +
                          "; logging to standard error only";
        Error(msg);
        return false;
    }
    return true;
}

void Log::CloseLogFile() {
    Sink& s = TheSink();
    std::lock_guard lock(s.mutex);
    if (s.fileFd >= 0) ::close(s.fileFd);
    s.fileFd = -1;
    s.filePath.clear();
}

std::filesystem::path Log::LogFile() {
    Sink& s = TheSink();
    std::lock_guard lock(s.mutex);
    return s.filePath;
}

void Log::SetStderrEnabled(bool enabled) {
    Sink& s = TheSink();
    std::lock_guard lock(s.mutex);
    s.stderrEnabled = enabled;
}

int Log::AddListener(ListenerFn fn, void* user) {
    Sink& s = TheSink();
    std::lock_guard lock(s.mutex);
    // Ids count up and are not handed out again on removal, so a stale id does not remove someone
    // else's listener.
    int id = s.nextListenerId++;
    s.listeners.push_back({id, fn, user});
    return id;
}

void Log::RemoveListener(int id) {
    Sink& s = TheSink();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.listeners, [id](const Listener& l) { return l.id == id; });
}

// ---------------------------------------------------------------------------

LogCapture::LogCapture(bool silenceStderr) : _silenced(silenceStderr) {
    // Silencing comes before registering, so no line is both captured and shown on standard error
    // because of the gap between the two steps. The lock is released before AddListener takes it
    // again.
    if (_silenced) {
        Sink& s = TheSink();
        std::lock_guard lock(s.mutex);
        ++s.stderrSilencers;
    }
    _listenerId = Log::AddListener(&LogCapture::OnLine, this);
}

LogCapture::~LogCapture() {
    // Must come first: listeners run under the sink's lock, so once this returns no OnLine call is
    // in progress or can start on this object, and its members may be destroyed.
    Log::RemoveListener(_listenerId);
    if (_silenced) {
        Sink& s = TheSink();
        std::lock_guard lock(s.mutex);
        --s.stderrSilencers;
    }
}

void LogCapture::OnLine(void* user, LogLevel level, std::string_view line) {
    auto* self = static_cast<LogCapture*>(user);
    // Taken while the sink's lock is already held. The other methods must therefore not log while
    // holding `_mutex`, or the two locks could be taken in opposite orders and deadlock.
    std::lock_guard lock(self->_mutex);
    // The text is copied because the view is only good for the duration of the call.
    self->_lines.push_back({level, std::string(line)});
}

std::vector<LogCapture::Line> LogCapture::Lines() const {
    std::lock_guard lock(_mutex);
    return _lines;
}

int LogCapture::Count(std::string_view fragment) const {
    std::lock_guard lock(_mutex);
    int n = 0;
    // Adds 1 per matching line, however often the fragment occurs in it; an empty fragment matches
    // every line.
    for (const Line& l : _lines) n += l.text.find(fragment) != std::string::npos;
    return n;
}

int LogCapture::Count(LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(_mutex);
    int n = 0;
    for (const Line& l : _lines) n += l.level == level && l.text.find(fragment) != std::string::npos;
    return n;
}

std::string LogCapture::Dump() const {
    std::lock_guard lock(_mutex);
    std::string out;
    for (const Line& l : _lines) {
        out += ToString(l.level);
        out += ": ";
        out += l.text;
        out += '\n';
    }
    return out;
}

void LogCapture::Clear() {
    std::lock_guard lock(_mutex);
    _lines.clear();
}

}  // namespace engine
