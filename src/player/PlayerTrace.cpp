/*
 * Writes the player's state as CSV rows through a single trace object held in Slot(). Start fills
 * the slot, Active gives callers the object or null, and Stop empties the slot, which closes the
 * file through the destructor.
 */
#include "player/PlayerTrace.hpp"

#include <cerrno>
#include <cstring>
#include <memory>

#include "engine/object/Transform.hpp"
#include "engine/time/Time.hpp"
#include "player/PlayerController.hpp"

namespace {
std::unique_ptr<PlayerTrace>& Slot() {
    static std::unique_ptr<PlayerTrace> t;
    return t;
}
}  // namespace

PlayerTrace::~PlayerTrace() {
    if (_file) std::fclose(_file);
}

const char* PlayerTrace::Header() {
    return "frame,step,RightIsPressed,LeftIsPressed,position.x,position.y,_velocity.x,_velocity.y,isGrounded,facing,"
           "normalizedHorizontalSpeed,currRunSpeed,dashBuffer,_dashTimer,lastDashDir,_canDash,_isDashing,"
           "_jetpackState,jetpackTimer";
}

engine::Result<void> PlayerTrace::Start(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return engine::Error{"", "cannot open the trace file \"" + path + "\" for writing: " + std::strerror(errno)};
    std::fprintf(f, "%s\n", Header());
    // Replacing the slot destroys the former trace and closes its file. This comes after the open
    // succeeded, so a failure returns before the slot is touched.
    Slot().reset(new PlayerTrace(f));
    return {};
}

void PlayerTrace::Stop() { Slot().reset(); }

PlayerTrace* PlayerTrace::Active() { return Slot().get(); }

void PlayerTrace::Write(const PlayerController& p, bool fixedStep) {
    if (!_file) return;
    const engine::Vec3 pos = p.transform().position();
    const CharacterController2D* c = p.motionController();
    // The values must stay in the order of the names in Header(), as nothing else ties the two
    // together.
    std::fprintf(_file, "%d,%s,%d,%d,%.6g,%.6g,%.6g,%.6g,%d,%.6g,%.6g,%.6g,%d,%.6g,%d,%d,%d,%d,%.6g\n",
                 engine::Time::frameCount(), fixedStep ? "fixed" : "frame", p._inputState.RightIsPressed ? 1 : 0,
                 p._inputState.LeftIsPressed ? 1 : 0, pos.x, pos.y, p._velocity.x, p._velocity.y,
                 c && c->isGrounded() ? 1 : 0, p.Facing(), p.appliedHorizontalSpeed, p.currRunSpeed, static_cast<int>(p.dashBuffer),
                 p._dashTimer, static_cast<int>(p.lastDashDir), p._canDash ? 1 : 0, p._isDashing ? 1 : 0,
                 static_cast<int>(p.jetpackState()), p.jetpackTimer);
    ++_rows;
    // True at rows 64, 128 and so on, so a crash costs at most the last 63 complete rows without a
    // flush at every step.
    if ((_rows & 63) == 0) std::fflush(_file);
}
