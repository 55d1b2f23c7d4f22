#pragma once
// The run trace of the game's --trace FILE: one CSV row per player update
// (per frame, or per physics step while ApplicationManager::HackForceFixed
// is set, which the "step" column tells apart), for a level designer or a
// tester to read a run from. Columns, named as the player's fields:
//
//   frame, step (frame|fixed), RightIsPressed, LeftIsPressed,
//   position.x, position.y, _velocity.x, _velocity.y, isGrounded, facing,
//   normalizedHorizontalSpeed, currRunSpeed, dashBuffer, _dashTimer,
//   lastDashDir, _canDash, _isDashing, _jetpackState, jetpackTimer
//
// Booleans are 0/1, MOVE_DIR and JetpackState their numeric values, floats
// with 6 significant digits. normalizedHorizontalSpeed is the direction the
// update ran with (the field itself is reset to 0 by every move).
//
//   std::string err;
//   if (!PlayerTrace::Start(path, &err)) { report err; }
//   ... run ...
//   PlayerTrace::Stop();
//
// While a trace is active every PlayerController writes to it. Main thread only.

#include <cstdio>
#include <string>

#include "engine/base/Result.hpp"

class PlayerController;

class PlayerTrace {
public:
    ~PlayerTrace();
    /// Opens (truncates) `path` and writes the header, or answers an error
    /// naming the file and the cause when it cannot be opened; a trace that
    /// was active stays as it was.
    static engine::Result<void> Start(const std::string& path);
    /// Flushes and closes the active trace (harmless without one).
    static void Stop();
    static PlayerTrace* Active();

    static const char* Header();

    void Write(const PlayerController& p, bool fixedStep);
    int rowsWritten() const { return _rows; }

private:
    explicit PlayerTrace(std::FILE* f) : _file(f) {}
    std::FILE* _file = nullptr;
    int _rows = 0;
};
