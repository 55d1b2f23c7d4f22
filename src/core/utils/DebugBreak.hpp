#pragma once
// The "debugger break" of a failed check. A failed check is logged as an
// error and play goes on; only when a debugger is attached does the process
// stop at a breakpoint (SIGTRAP), so a developer lands on the failure. Without
// a debugger nothing is raised: a SIGTRAP with no tracer would kill the game.

#include <string_view>

namespace Hob {

/// Whether a tracer (a debugger) is attached to this process. On Linux this
/// reads the TracerPid line of /proc/self/status; elsewhere it answers false.
bool IsDebuggerAttached();

/// The TracerPid value of a /proc/<pid>/status text; -1 when there is none.
int TracerPidFromStatus(std::string_view statusText);

/// Logs `message` at error level, then breaks into the debugger when one is
/// attached. Answers whether it broke.
bool DebugBreakIfAttached(std::string_view message);

}  // namespace Hob
