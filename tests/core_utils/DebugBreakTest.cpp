// The debugger break of a failed check: logged always, a breakpoint only
// under a tracer, never a dead game.

#include "core/utils/DebugBreak.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/log/Log.hpp"

namespace {

TEST(DebugBreak, TracerPidFromStatusText) {
    struct Case {
        const char* text;
        int pid;
    } cases[] = {
        {"Name:\tgame\nState:\tR (running)\nTracerPid:\t0\nUid:\t0\n", 0},
        {"Name:\tgame\nTracerPid:\t4242\n", 4242},
        {"TracerPid: 17", 17},
        {"Name:\tgame\nState:\tS\n", -1},
        {"XTracerPid:\t5\n", -1},
        {"TracerPid:\tabc\n", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Hob::TracerPidFromStatus(c.text), c.pid) << c.text;
}

TEST(DebugBreak, WithoutADebuggerItLogsAndPlayGoesOn) {
    if (Hob::IsDebuggerAttached()) GTEST_SKIP() << "this run is under a debugger";
    engine::LogCapture capture(true);
    EXPECT_FALSE(Hob::DebugBreakIfAttached("Timer - [ERROR] - check failed: pool exhausted"));
    EXPECT_EQ(capture.Count(engine::LogLevel::Error, "check failed: pool exhausted"), 1);
}

// A child that is traced by this test (PTRACE_TRACEME) sees a debugger and
// stops at the break; the "debugger" lets it go on and it exits normally.
TEST(DebugBreak, UnderATracerItStopsAtABreakpointAndCanContinue) {
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        char ok = ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) == 0 ? 'y' : 'n';
        (void)!::write(ready[1], &ok, 1);
        if (ok != 'y') ::_exit(3);
        engine::Log::SetStderrEnabled(false);
        if (!Hob::IsDebuggerAttached()) ::_exit(4);
        ::_exit(Hob::DebugBreakIfAttached("check failed under the debugger") ? 0 : 5);
    }
    ::close(ready[1]);
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    if (ok != 'y') {
        int status;
        ::waitpid(child, &status, 0);
        GTEST_SKIP() << "ptrace is not permitted here";
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSTOPPED(status)) << "status " << status;
    EXPECT_EQ(WSTOPSIG(status), SIGTRAP);
    // Continue without delivering the signal, as a debugger's "continue" does.
    ASSERT_EQ(::ptrace(PTRACE_CONT, child, nullptr, nullptr), 0);
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
