/*
 * Writes and reads whole files through POSIX calls. A write goes to a temporary file beside the
 * target, and only the final rename touches the target; a failure after the temporary file is
 * opened removes it again. The temporary name is fixed by the path, so writes to the same path
 * must not overlap.
 */
#include "engine/store/AtomicFile.hpp"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace {

std::string Failure(std::string_view step, const std::filesystem::path& p, int err) {
    return std::string(step) + " '" + p.string() + "': " + std::strerror(err);
}

// write() may accept only part of the data, so the loop drops what was taken and goes on. A signal
// before any byte was written is retried. On false, errno still holds the cause for the caller.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

Result<void> WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::path dir = path.parent_path();
    if (dir.empty()) dir = ".";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        return Error{"", "cannot create the folder '" + dir.string() + "': " + ec.message()};
    }
    std::filesystem::path tmp = path;
    tmp += ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return Error{"", Failure("cannot create", tmp, errno)};
    }
    if (!WriteAll(fd, content)) {
        // The message is built first because close and unlink may overwrite errno.
        Error error{"", Failure("cannot write", tmp, errno)};
        ::close(fd);
        ::unlink(tmp.c_str());
        return error;
    }
    // Must come before the rename: otherwise a power cut could leave the new name on a file whose
    // data never reached the disk.
    if (::fsync(fd) != 0) {
        Error error{"", Failure("cannot sync", tmp, errno)};
        ::close(fd);
        ::unlink(tmp.c_str());
        return error;
    }
    // Some file systems report a failed write only here. The descriptor is not closed a second
    // time after an error.
    if (::close(fd) != 0) {
        Error error{"", Failure("cannot close", tmp, errno)};
        ::unlink(tmp.c_str());
        return error;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        Error error{"", Failure("cannot rename the new file over", path, errno)};
        ::unlink(tmp.c_str());
        return error;
    }
    // The rename is in place; syncing the folder makes it survive a power
    // cut. A folder that cannot be synced still holds the new file.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return {};
}

Result<std::string> ReadWholeFile(const std::filesystem::path& path) {
    std::string content;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return Error{"", Failure("cannot open", path, errno)};
    }
    struct stat st {};
    // Opening a folder for reading succeeds, so it is caught here to give a clearer message than
    // the failing read would.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return Error{"", "the path '" + path.string() + "' is a folder, not a file"};
    }
    // The size is only a hint for the allocation. The loop reads until end of file, so a file that
    // grew or reports size 0 is still read whole.
    if (st.st_size > 0) content.reserve(static_cast<size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            Error error{"", Failure("cannot read", path, errno)};
            ::close(fd);
            return error;
        }
        if (n == 0) break;
        content.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return content;
}

}  // namespace engine
