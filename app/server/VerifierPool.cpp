/*
 * Bounded queue feeding worker threads, each of which puts one log through a child process and
 * hands the verdict to the callback given at construction. Enqueue pushes a job and wakes one
 * worker; Work pops it, calls Run without holding the lock, then calls _done on the worker's own
 * thread. _mutex guards _queue and _stop, and the destructor's _stop reaches idle workers through
 * _wake and busy ones through the function Run polls. The verdict is the child's exit status, with
 * its standard error as the reason.
 */
#include "VerifierPool.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

// At least one worker starts even when the config says 0, or queued jobs would never be taken. A
// spool directory that cannot be made shows up later, when Run fails to write the log.
VerifierPool::VerifierPool(Config config, Done done) : _config(std::move(config)), _done(std::move(done)) {
    std::error_code ec;
    std::filesystem::create_directories(_config.spoolDir, ec);
    for (int i = 0; i < std::max(1, _config.workers); ++i) _threads.emplace_back([this] { Work(); });
}

VerifierPool::~VerifierPool() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        _queue.clear();
    }
    _wake.notify_all();
    for (std::thread& t : _threads) t.join();
}

// The limit counts waiting jobs only, not those already popped: with 2 workers and a limit of 256,
// up to 258 can be unfinished.
bool VerifierPool::Enqueue(VerifyJob job, size_t maxQueued) {
    {
        std::lock_guard lock(_mutex);
        if (_stop || _queue.size() >= maxQueued) return false;
        _queue.push_back(std::move(job));
    }
    _wake.notify_one();
    return true;
}

size_t VerifierPool::Waiting() const {
    std::lock_guard lock(_mutex);
    return _queue.size();
}

void VerifierPool::Work() {
    for (;;) {
        VerifyJob job;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stop || !_queue.empty(); });
            if (_stop) return;
            job = std::move(_queue.front());
            _queue.pop_front();
        }
        const std::filesystem::path file = _config.spoolDir / ("submission-" + std::to_string(job.submission) + ".gvrun");
        VerifyResult r = Run(_config, job.log, file, [this] {
            std::lock_guard lock(_mutex);
            return _stop;
        });
        {
            // A run killed by the shutdown ends here, so it is not reported as a refusal.
            std::lock_guard lock(_mutex);
            if (_stop) return;
        }
        _done(job, r);
    }
}

VerifyResult VerifierPool::Run(const Config& config, const std::string& log, const std::filesystem::path& file,
                               const std::function<bool()>& stopping) {
    VerifyResult r;
    const auto start = std::chrono::steady_clock::now();
    // Standard error goes to a file because the parent only polls; a full pipe would block the
    // child.
    const std::filesystem::path errFile = file.string() + ".err";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(log.data(), static_cast<std::streamsize>(log.size()));
        if (!out.flush()) {
            r.reason = "the server cannot spool the log";
            return r;
        }
    }
    std::vector<std::string> args = {config.gamePath, "--verify-run", file.string()};
    if (!config.contentDir.empty()) args.insert(args.end(), {"--content", config.contentDir});
    // These pointers refer into args, which must not change before exec. Building them before fork
    // keeps heap use out of the child, where another thread's allocator lock could be held
    // forever.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int errFd = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int nullFd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (nullFd >= 0) ::dup2(nullFd, 0), ::dup2(nullFd, 1);
        if (errFd >= 0) ::dup2(errFd, 2);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    if (errFd >= 0) ::close(errFd);
    if (nullFd >= 0) ::close(nullFd);
    auto cleanup = [&] {
        std::error_code ec;
        std::filesystem::remove(file, ec);
        std::filesystem::remove(errFile, ec);
    };
    if (pid < 0) {
        r.reason = "the server cannot start the game to verify the log";
        cleanup();
        return r;
    }
    int status = 0;
    bool killed = false, stopped = false;
    for (;;) {
        // WNOHANG leaves room for the time and stop checks. After a kill the loop goes on until
        // the child is reaped.
        const pid_t w = ::waitpid(pid, &status, WNOHANG);
        if (w == pid) break;
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!killed && (elapsed > config.budgetSeconds || (stopping && stopping()))) {
            stopped = stopping && stopping();
            ::kill(pid, SIGKILL);
            killed = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::ifstream err(errFile);
    std::stringstream ss;
    ss << err.rdbuf();
    std::string why = ss.str();
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
    if (const std::string p = "gloomvault: refused: "; why.rfind(p, 0) == 0) why = why.substr(p.size());
    cleanup();
    if (killed) {
        r.reason = stopped ? "the server stopped" : "the verification ran past its time budget of " +
                                                        std::to_string(static_cast<int>(config.budgetSeconds)) + " s";
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        r.verified = true;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 1) {
        r.reason = why.empty() ? "the replay did not confirm the log" : why;
    } else {
        // This is the raw wait status: a failed exec exits with 127 and reads 32512 (127 * 256).
        r.reason = "the game could not verify the log (status " + std::to_string(status) + ")";
    }
    return r;
}
