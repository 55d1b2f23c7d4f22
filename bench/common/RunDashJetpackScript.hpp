#pragma once
// The input script of the steady-frame measures (the frame benchmark and the
// test that steady frames allocate nothing): run right, double-tap a dash,
// fly the jetpack with both keys, run left, dash left, every four seconds
// from frame 70 on; the character stays around the start.

#include <sstream>
#include <string>

namespace benchsupport {

/// The script's lines for a play of `frames` frames (the last round ends
/// before the last frame).
inline std::string RunDashJetpackScript(int frames) {
    std::ostringstream s;
    // Nothing before frame 70: the first run, dash, jetpack flight and jump
    // bubble of the level (and their first sounds, timers, tweens and
    // routines) all fall after the first second, among the counted frames.
    for (int f = 70; f + 240 < frames; f += 240) {
        s << f << " key RightArrow down\n" << f + 50 << " key RightArrow up\n";
        s << f + 60 << " key RightArrow tap\n" << f + 64 << " key RightArrow tap\n";
        s << f + 100 << " key RightArrow down\n" << f + 100 << " key LeftArrow down\n";
        s << f + 140 << " key RightArrow up\n" << f + 140 << " key LeftArrow up\n";
        s << f + 150 << " key LeftArrow down\n" << f + 200 << " key LeftArrow up\n";
        s << f + 210 << " key LeftArrow tap\n" << f + 214 << " key LeftArrow tap\n";
    }
    return s.str();
}

}  // namespace benchsupport
