#pragma once
// Programming errors: asserted, then degraded (as Box2D does).
//
//   if (!GV_ASSERT(InBounds(x, y), "cell outside the grid")) return CellKind::Empty;
//
// GV_ASSERT(cond, msg) is an expression that answers `cond`. When it fails,
// a debug build writes "file:line: assertion failed: msg (cond)" to standard
// error and aborts, so the fault is found where it happens; a release build
// (NDEBUG) logs the same line as an error and answers false, and the caller
// carries on with its degraded answer (an empty cell, nullptr). Content
// errors are not programming errors: they are logged with the file and
// object path that caused them, never asserted.

namespace engine::detail {
[[noreturn]] void AssertAbort(const char* cond, const char* msg, const char* file, int line);
void AssertLog(const char* cond, const char* msg, const char* file, int line);
}  // namespace engine::detail

#ifdef NDEBUG
#define GV_ASSERT(cond, msg) \
    (static_cast<bool>(cond) ? true : (::engine::detail::AssertLog(#cond, msg, __FILE__, __LINE__), false))
#else
#define GV_ASSERT(cond, msg) \
    (static_cast<bool>(cond) ? true : (::engine::detail::AssertAbort(#cond, msg, __FILE__, __LINE__), false))
#endif
