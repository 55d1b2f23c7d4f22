#pragma once
// Give neighbouring decorations different phases and speeds, so that rows of
// identical objects do not animate in lockstep. Both act once, at their first
// frame, on the animator of their own object.
//
// CycleOffsetRandomizerSimpleAnimation runs after the SimpleAnimator's own
// first frame (it starts the animator itself if it has not started yet), so
// both the start frame and the new rate take effect:
//   k = a random integer in [0, frames − 2] (0 for one frame);
//   rate = floor(random real in [rate × 0.5, rate × 2]), at least 1 frame
//   per second (a period never becomes infinite);
//   currentFrame = k, and the period is taken from the new rate.
// CycleOffsetRandomizer, on an engine animation state machine: speed =
// a random real in [0.7, 1.4]; the current state of layer 0 restarted at a
// random phase in [0, 1) of its cycle.
//
// The random draws come from one generator shared by both (seeded, so a
// headless run is the same run every time; tests reseed it).

#include <cstdint>

#include "engine/object/Component.hpp"

class CycleOffsetRandomizerSimpleAnimation : public engine::Component {
public:
    void Start() override;
};

class CycleOffsetRandomizer : public engine::Component {
public:
    void Start() override;
};

namespace CycleOffsetRandom {
void Seed(uint32_t seed);
/// A real in [lo, hi).
float Range(float lo, float hi);
/// An integer in [lo, hi] (lo when hi < lo).
int RangeInclusive(int lo, int hi);
}  // namespace CycleOffsetRandom
