/*
 * Angle measurement and per-step motion for the vector header. The stepping functions keep no
 * state: the caller passes the current value back in each step, and SmoothDamp also needs the same
 * velocity variable each time.
 */
#include "engine/math/Vector.hpp"

#include <algorithm>
#include <limits>

namespace engine {

// Divides the dot product by both lengths, so the inputs need not be normalised: (2,0) and (0,3)
// give acos(0), 90 degrees. The clamp keeps rounding from pushing the ratio past 1, where acos
// returns NaN. A near-zero vector answers 0.
float Vec2::Angle(Vec2 from, Vec2 to) {
    float denom = std::sqrt(from.SqrLength() * to.SqrLength());
    if (denom < 1e-15f) return 0.f;
    float dot = math::Clamp(Dot(from, to) / denom, -1.f, 1.f);
    return std::acos(dot) * math::kRad2Deg;
}

namespace math {

float MoveTowards(float current, float target, float maxDelta) {
    // Landing exactly on the target avoids overshoot: from 0 to 10 in steps of 3 gives 3, 6, 9,
    // 10.
    if (std::fabs(target - current) <= maxDelta) return target;
    return current + Sign(target - current) * maxDelta;
}

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime, float maxSpeed,
                 float deltaTime) {
    if (smoothTime <= 0.f || deltaTime <= 0.f) {
        if (smoothTime <= 0.f) {
            currentVelocity = 0.f;
            return target;
        }
        // No time has passed, so position and velocity both stay as they are; this also keeps
        // deltaTime from being a zero divisor below.
        return current;
    }
    smoothTime = std::max(0.0001f, smoothTime);
    float omega = 2.f / smoothTime;
    float x = omega * deltaTime;
    // Rational approximation of e^-x that stays within 0..1 for positive x; x = 1 gives about
    // 0.368.
    float exp = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    float change = current - target;
    float originalTo = target;
    float maxChange = maxSpeed * smoothTime;
    // Limiting the distance limits the speed; target is then moved to match, which is why
    // originalTo was saved.
    change = Clamp(change, -maxChange, maxChange);
    target = current - change;
    float temp = (currentVelocity + omega * change) * deltaTime;
    currentVelocity = (currentVelocity - omega * temp) * exp;
    float output = target + (change + temp) * exp;
    // True when the step reached or passed the real target from either side; it then snaps there
    // and the velocity becomes 0.
    if ((originalTo - current > 0.f) == (output > originalTo)) {
        output = originalTo;
        currentVelocity = (output - originalTo) / deltaTime;
    }
    return output;
}

Vec2 SmoothDamp(Vec2 current, Vec2 target, Vec2& currentVelocity, float smoothTime, float maxSpeed,
                float deltaTime) {
    // Zero or less means no speed limit here; the scalar overload does not make this translation.
    // Each axis is then damped and limited separately.
    if (maxSpeed <= 0.f) maxSpeed = std::numeric_limits<float>::infinity();
    return {SmoothDamp(current.x, target.x, currentVelocity.x, smoothTime, maxSpeed, deltaTime),
            SmoothDamp(current.y, target.y, currentVelocity.y, smoothTime, maxSpeed, deltaTime)};
}

}  // namespace math
}  // namespace engine
