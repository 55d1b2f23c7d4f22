/*
 * Turns the running press and release counts of the two player actions into a snapshot for one
 * player update. The counts already reported are kept in the action set, not in the snapshot, so
 * all callers of Take on one set share them.
 */
#include "player/input/GloomInputState.hpp"

#include "player/input/PlayerControllerActions.hpp"

namespace Gloom {

namespace {
const char* B(bool b) { return b ? "True" : "False"; }
}  // namespace

void GloomInputState::ResetWas() {
    RightWasPressed = RightWasReleased = false;
    LeftWasPressed = LeftWasReleased = false;
}

std::string GloomInputState::ToString() const {
    return "FrameCount:" + std::to_string(FrameCount) + " RIsP:" + B(RightIsPressed) + " RWasP:" +
           B(RightWasPressed) + " RWasR:" + B(RightWasReleased) + " LIsP:" + B(LeftIsPressed) +
           " LWasP:" + B(LeftWasPressed) + " LWasR:" + B(LeftWasReleased);
}

GloomInputState GloomInputState::Take(PlayerControllerActions& actions, int32_t frameCount,
                                      const GloomInputState& last) {
    // This path leaves seenEdges alone, so a press counted since the last snapshot is reported in
    // the next frame.
    if (frameCount == last.FrameCount) {
        GloomInputState s = last;
        s.ResetWas();
        return s;
    }
    GloomInputState s;
    s.FrameCount = frameCount;
    PlayerControllerActions::SeenEdges& seen = actions.seenEdges;
    s.RightIsPressed = actions.Right.IsPressed();
    // Counts also catch a whole tap between snapshots: presses going from 4 to 5 and releases from
    // 4 to 5 set both edges while IsPressed is false.
    s.RightWasPressed = actions.Right.PressCount() != seen.rightPresses;
    s.RightWasReleased = actions.Right.ReleaseCount() != seen.rightReleases;
    s.LeftIsPressed = actions.Left.IsPressed();
    s.LeftWasPressed = actions.Left.PressCount() != seen.leftPresses;
    s.LeftWasReleased = actions.Left.ReleaseCount() != seen.leftReleases;
    // Must follow the comparisons, because `seen` refers to the live record. The values go by
    // position, left before right as SeenEdges declares them.
    seen = {actions.Left.PressCount(), actions.Left.ReleaseCount(), actions.Right.PressCount(),
            actions.Right.ReleaseCount()};
    return s;
}

}  // namespace Gloom
