/*
 * Draws random phases and speeds from one shared generator and writes them into the animator found
 * on the same object. The sprite version changes the first animation's rate and, if that animation
 * is current, its running period and frame as well. The state machine version sets a speed and
 * restarts the current state part-way through.
 */
#include "culling/CycleOffsetRandomizer.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "culling/SimpleAnimator.hpp"
#include "engine/object/GameObject.hpp"
#include "engine/render/Animator.hpp"

namespace CycleOffsetRandom {
namespace {
std::mt19937& Gen() {
    static std::mt19937 g(0x5eedu);
    return g;
}
}  // namespace

void Seed(uint32_t seed) { Gen().seed(seed); }

float Range(float lo, float hi) {
    // Written as a negated comparison so that a NaN bound also returns lo.
    if (!(hi > lo)) return lo;
    const float u = std::generate_canonical<float, 24>(Gen());  // [0, 1)
    const float v = lo + (hi - lo) * u;
    // Rounding can lift the sum to hi itself; stepping down to the next float keeps the upper end
    // excluded.
    return v < hi ? v : std::nextafter(hi, lo);
}

int RangeInclusive(int lo, int hi) {
    if (hi <= lo) return lo;
    return std::uniform_int_distribution<int>(lo, hi)(Gen());
}
}  // namespace CycleOffsetRandom

void CycleOffsetRandomizerSimpleAnimation::Start() {
    SimpleAnimator* a = GetComponent<SimpleAnimator>();
    if (!a || a->animations.empty()) return;
    if (!a->current()) a->PlayByIndex(0);  // its own first frame has not come yet
    SimpleAnimator::Anim& first = a->animations.front();
    const int frames = static_cast<int>(first.frames.size());
    // SimpleAnimator::Update adds one before it shows a sprite, so the first flip shows k + 1.
    // With 6 frames k is 0 to 4 and that flip lands on 1 to 5, never past the end.
    const int k = CycleOffsetRandom::RangeInclusive(0, std::max(0, frames - 2));
    const float rate = first.framesPerSec > 0.f && std::isfinite(first.framesPerSec) ? first.framesPerSec : 1.f;
    // A rate of 5 draws from [2.5, 10) and becomes a whole number from 2 to 9; a rate of 1 can
    // floor to 0, which the maximum lifts to 1.
    first.framesPerSec = std::max(1.f, std::floor(CycleOffsetRandom::Range(rate * 0.5f, rate * 2.f)));
    // The period is computed when an animation starts, so a running one needs it rewritten here.
    // If another animation is current, the new rate waits for the next start of this one.
    if (a->currentIndex() == 0) {
        a->secsPerFrame = 1.f / first.framesPerSec;
        a->currentFrame = k;
    }
}

void CycleOffsetRandomizer::Start() {
    engine::Animator* anim = GetComponent<engine::Animator>();
    if (!anim || !anim->controller()) return;
    anim->SetSpeed(CycleOffsetRandom::Range(0.7f, 1.4f));
    const std::string state = anim->currentStateName();
    if (!state.empty()) anim->Play(state, CycleOffsetRandom::Range(0.f, 1.f));
}
