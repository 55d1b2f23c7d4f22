#pragma once
// The per-step snapshot of the player's two buttons, taken at the start of
// each player update and read by the movement, dash and jetpack code.

#include <cstdint>
#include <string>

class PlayerControllerActions;

namespace Gloom {

struct GloomInputState {
    int32_t FrameCount = 0;  ///< the engine's frame counter when the snapshot was taken
    bool RightIsPressed = false;
    bool RightWasPressed = false;   ///< went down in this frame
    bool RightWasReleased = false;  ///< went up in this frame
    bool LeftIsPressed = false;
    bool LeftWasPressed = false;
    bool LeftWasReleased = false;

    /// Clears the four edge fields; FrameCount and the held states stay.
    void ResetWas();
    /// "FrameCount:{0} RIsP:{1} RWasP:{2} RWasR:{3} LIsP:{4} LWasP:{5} LWasR:{6}",
    /// booleans as "True"/"False".
    std::string ToString() const;

    /// The snapshot for a player update in frame `frameCount`, given the
    /// previous update's snapshot `last`:
    ///  - a second update in the same frame (several physics steps in one
    ///    frame) copies `last` with ResetWas(): the held states carry over and
    ///    no edge is reported twice;
    ///  - otherwise a fresh reading of the "Move Right" and "Move Left"
    ///    actions: held states as they are now, and as edges every press and
    ///    release not reported by an earlier snapshot.
    /// So every press and release is seen exactly once, whichever step drives
    /// the player. Reading edges since the last snapshot rather than only this
    /// frame's matters when the player runs in the physics step: at 60 frames
    /// a second and 50 steps a second one frame in six has no physics step,
    /// and a press (or a whole tap) in that frame would otherwise never reach
    /// the player.
    static GloomInputState Take(PlayerControllerActions& actions, int32_t frameCount,
                                const GloomInputState& last);

    bool operator==(const GloomInputState&) const = default;
};

}  // namespace Gloom
