#pragma once
// The run log: everything a finished main game needs to be played again,
// frame for frame, by the same game on the same content. It holds, for every
// frame from the request of the new game to the ending, the frame's real
// duration and what the input did to the player's two buttons and the eight
// general actions; the clock (and the shakes' random state) at the moment
// the new game was asked for; the pauses that came from outside (a window
// that lost focus, a pad that went away); the game's version, the content's
// digest, the assists; and the claimed outcome (ending, play time, deaths,
// DVDs). A SHA-256 digest over the whole file closes it.
//
// File layout (little-endian):
//   "GVRUNLOG" u32 format
//   str version, str contentHash            (u16 length, bytes)
//   clock: f64 time, fixedTime, unscaledTime, levelLoadTime, accumulator;
//          i64 frameCount; f32 timeScale, deltaTime, unscaledDeltaTime
//   u32 tweenSeed
//   assists: f32 doubleTapWindow, f32 jetpackGrace, u8 jetpackToggle
//   u8 ending, f32 playTime, i32 deaths, i32 dvds, u32 endFrame
//   u32 splitCount, per split: u32 frame, f32 playTime, u8 kind, str name
//   u32 frameCount, u32 rawBodySize, u32 packedBodySize, zlib body
//   32-byte SHA-256 of everything before it
// Body, per frame: f64 frame time; u8 outside (RunFrame's bits: a pad went
// away, the window lost focus, was minimised or restored); u16 mask of
// the actions whose state differs from the frame before; for each, u8 flags
// (bit 0 held, 1 went down, 2 went up, 3 a value other than 0/1 follows as
// f32, 4 press and release counts follow as two u8) and what the flags say.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Result.hpp"
#include "engine/input/InputAction.hpp"
#include "engine/time/Time.hpp"

namespace leaderboard {

/// The actions a log keeps, in this order: the player's two buttons, then
/// the general actions.
inline constexpr std::array<const char*, 10> kLoggedActions = {
    "Move Left", "Move Right", "Left button", "Right button", "Pause menu",
    "Cycle up",  "Cycle down", "Confirm",     "Cancel",       "Any key"};
inline constexpr size_t kPlayerActionCount = 2;

/// Bounds on what a log may hold: longer than any real run, far below what
/// would tie up a verifier. Frame times over the engine's cap are refused.
inline constexpr uint32_t kMaxFrames = 6u * 3600u * 250u;  // six hours at 250 frames a second
inline constexpr double kMaxPlaySeconds = 6.0 * 3600.0;
inline constexpr uint32_t kMaxRawBody = 64u * 1024u * 1024u;
inline constexpr size_t kMaxSplits = 4096;

enum class RunEnding : uint8_t { None = 0, MainGame = 1 };
const char* RunEndingName(RunEnding e);

struct RunFrame {
    double frameTime = 0.0;
    uint8_t outside = 0;  ///< what came from outside, the bits below
    std::array<engine::InputAction::FrameState, kLoggedActions.size()> actions{};

    static constexpr uint8_t kPadLost = 1;    ///< a pad went away in the frame's input step
    static constexpr uint8_t kFocusLost = 2;  ///< the window lost the focus (after the input step)
    static constexpr uint8_t kSuspended = 4;  ///< the window was minimised (the application suspended)
    static constexpr uint8_t kResumed = 8;    ///< and restored
    static constexpr uint8_t kAllOutside = 15;
    bool operator==(const RunFrame&) const = default;
};

/// The two-button assists a run was played with.
struct RunAssists {
    float doubleTapWindow = 0.25f;
    float jetpackGrace = 0.f;
    bool jetpackToggle = false;
    bool operator==(const RunAssists&) const = default;
    /// True when any assist differs from the game's defaults.
    bool Changed() const { return !(*this == RunAssists{}); }
};

/// A time taken at a checkpoint (a quick respawner or a portal).
struct RunSplit {
    enum class Kind : uint8_t { Respawner = 0, Portal = 1 };
    uint32_t frame = 0;
    float playTime = 0.f;
    Kind kind = Kind::Respawner;
    std::string name;  ///< the level and the checkpoint ("Level3 respawner 2")
    bool operator==(const RunSplit&) const = default;
};

struct RunLog {
    static constexpr uint32_t kFormat = 1;

    std::string version;
    std::string contentHash;
    engine::Clock::State clock;
    uint32_t tweenSeed = 0;
    RunAssists assists;
    RunEnding ending = RunEnding::None;
    float playTime = 0.f;
    int32_t deaths = 0;
    int32_t dvds = 0;
    uint32_t endFrame = 0;  ///< the frame (from 1) whose play reached the ending
    std::vector<RunSplit> splits;
    std::vector<RunFrame> frames;

    /// The play time in whole milliseconds, cut (as the leaderboard counts).
    long long Milliseconds() const;

    std::string Encode() const;
    /// Reads a log; refuses anything that is not one whole, unaltered log
    /// within the bounds above, saying what is wrong and at which byte.
    static engine::Result<RunLog> Decode(std::string_view bytes);
    static engine::Result<RunLog> LoadFile(const std::string& path);
};

}  // namespace leaderboard
