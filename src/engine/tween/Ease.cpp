/*
 * Maps a progress value in 0..1 to an eased one, and converts curve identifiers to and from their
 * names. EvaluateEase clamps the progress and picks a formula, using BounceOut and Triangle for
 * the piecewise curves. EaseName and ParseEase both search the one name table, so a name written
 * by the first can be read by the second. Everything here is stateless.
 */
#include "engine/tween/Ease.hpp"

#include <cmath>
#include <cstring>

#include "engine/math/Vector.hpp"

namespace engine {

namespace {

constexpr float kPi = math::kPi;

// Four parabolas of equal curvature, each shifted so that neighbours meet at 1. The last one ends
// there too: at t = 1 the shifted t is 0.125 / 2.75, whose square times 7.5625 is 0.015625, and
// adding 0.984375 gives 1.
float BounceOut(float t) {
    constexpr float n = 7.5625f, d = 2.75f;
    if (t < 1.f / d) return n * t * t;
    if (t < 2.f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return n * t * t + 0.984375f;
}

/// `count` flashes: 0 -> 1 -> 0 -> 1 ... in equal steps.
float Triangle(float t, int count) {
    float u = t * static_cast<float>(count);
    int k = static_cast<int>(std::floor(u));
    // At t = 1 the floor equals count, one past the last segment. Stepping back makes f = 1 there,
    // so 3 segments end at 1 and 2 segments end at 0.
    if (k >= count) k = count - 1;
    float f = u - static_cast<float>(k);
    return (k % 2 == 0) ? f : 1.f - f;
}

struct NamedEase {
    const char* name;
    Ease ease;
};
// An ease without a row here is reported as "Linear" by EaseName and cannot be parsed.
constexpr NamedEase kNames[] = {
    {"Linear", Ease::Linear},         {"InSine", Ease::InSine},         {"OutSine", Ease::OutSine},
    {"InOutSine", Ease::InOutSine},   {"InQuad", Ease::InQuad},         {"OutQuad", Ease::OutQuad},
    {"InOutQuad", Ease::InOutQuad},   {"InCubic", Ease::InCubic},       {"OutCubic", Ease::OutCubic},
    {"InOutCubic", Ease::InOutCubic}, {"InQuart", Ease::InQuart},       {"OutQuart", Ease::OutQuart},
    {"InOutQuart", Ease::InOutQuart}, {"InQuint", Ease::InQuint},       {"OutQuint", Ease::OutQuint},
    {"InOutQuint", Ease::InOutQuint}, {"InExpo", Ease::InExpo},         {"OutExpo", Ease::OutExpo},
    {"InOutExpo", Ease::InOutExpo},   {"InCirc", Ease::InCirc},         {"OutCirc", Ease::OutCirc},
    {"InOutCirc", Ease::InOutCirc},   {"InBack", Ease::InBack},         {"OutBack", Ease::OutBack},
    {"InOutBack", Ease::InOutBack},   {"InElastic", Ease::InElastic},   {"OutElastic", Ease::OutElastic},
    {"InOutElastic", Ease::InOutElastic}, {"InBounce", Ease::InBounce}, {"OutBounce", Ease::OutBounce},
    {"InOutBounce", Ease::InOutBounce},   {"Flash", Ease::Flash},       {"InFlash", Ease::InFlash},
    {"OutFlash", Ease::OutFlash},     {"InOutFlash", Ease::InOutFlash},
};

}  // namespace

// A negative param selects the curve's default; 0 is a real value and is used as given. Back and
// elastic curves may leave the 0..1 range on the way.
float EvaluateEase(Ease ease, float t, float param) {
    // Besides fixing the end values, the clamp keeps the square roots of the circular curves from
    // getting negative arguments.
    t = math::Clamp01(t);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1.f - std::cos(t * kPi * 0.5f);
        case Ease::OutSine: return std::sin(t * kPi * 0.5f);
        case Ease::InOutSine: return -(std::cos(kPi * t) - 1.f) * 0.5f;
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return 1.f - (1.f - t) * (1.f - t);
        // The InOut power curves run the In form at double speed to 0.5, then its mirror image. At
        // t = 0.75 the second half gives 1 - 0.5^2 * 0.5 = 0.875.
        case Ease::InOutQuad: return t < 0.5f ? 2.f * t * t : 1.f - std::pow(-2.f * t + 2.f, 2.f) * 0.5f;
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: return 1.f - std::pow(1.f - t, 3.f);
        case Ease::InOutCubic: return t < 0.5f ? 4.f * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 3.f) * 0.5f;
        case Ease::InQuart: return t * t * t * t;
        case Ease::OutQuart: return 1.f - std::pow(1.f - t, 4.f);
        case Ease::InOutQuart: return t < 0.5f ? 8.f * t * t * t * t : 1.f - std::pow(-2.f * t + 2.f, 4.f) * 0.5f;
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: return 1.f - std::pow(1.f - t, 5.f);
        case Ease::InOutQuint: return t < 0.5f ? 16.f * std::pow(t, 5.f) : 1.f - std::pow(-2.f * t + 2.f, 5.f) * 0.5f;
        // 2^-10 is about 0.001, not 0, so the start is returned explicitly; OutExpo does the same
        // at its end.
        case Ease::InExpo: return t <= 0.f ? 0.f : std::pow(2.f, 10.f * t - 10.f);
        case Ease::OutExpo: return t >= 1.f ? 1.f : 1.f - std::pow(2.f, -10.f * t);
        case Ease::InOutExpo:
            if (t <= 0.f) return 0.f;
            if (t >= 1.f) return 1.f;
            return t < 0.5f ? std::pow(2.f, 20.f * t - 10.f) * 0.5f : (2.f - std::pow(2.f, -20.f * t + 10.f)) * 0.5f;
        case Ease::InCirc: return 1.f - std::sqrt(1.f - t * t);
        case Ease::OutCirc: return std::sqrt(1.f - (t - 1.f) * (t - 1.f));
        case Ease::InOutCirc:
            return t < 0.5f ? (1.f - std::sqrt(1.f - 4.f * t * t)) * 0.5f
                            : (std::sqrt(1.f - std::pow(-2.f * t + 2.f, 2.f)) + 1.f) * 0.5f;
        case Ease::InBack: {
            // s sets how far the curve dips below 0 first: with the default, t = 0.5 gives about
            // -0.088. With s = 0 it is a plain cubic.
            float s = param < 0.f ? 1.70158f : param;
            return (s + 1.f) * t * t * t - s * t * t;
        }
        case Ease::OutBack: {
            float s = param < 0.f ? 1.70158f : param;
            float u = t - 1.f;
            return 1.f + (s + 1.f) * u * u * u + s * u * u;
        }
        case Ease::InOutBack: {
            // Both halves give 0.5 at t = 0.5 whatever s is, so changing param cannot open a gap
            // in the middle.
            float s = (param < 0.f ? 1.70158f : param) * 1.525f;
            return t < 0.5f ? (std::pow(2.f * t, 2.f) * ((s + 1.f) * 2.f * t - s)) * 0.5f
                            : (std::pow(2.f * t - 2.f, 2.f) * ((s + 1.f) * (t * 2.f - 2.f) + s) + 2.f) * 0.5f;
        }
        case Ease::InElastic: {
            // Returns the ends exactly. The formula would give the amplitude a at t = 1 instead of
            // 1, and a small nonzero value at t = 0.
            if (t <= 0.f || t >= 1.f) return t;
            float a = param < 0.f ? 1.f : param;
            return -a * std::pow(2.f, 10.f * t - 10.f) * std::sin((t * 10.f - 10.75f) * (2.f * kPi / 3.f));
        }
        case Ease::OutElastic: {
            if (t <= 0.f || t >= 1.f) return t;
            float a = param < 0.f ? 1.f : param;
            return a * std::pow(2.f, -10.f * t) * std::sin((t * 10.f - 0.75f) * (2.f * kPi / 3.f)) + 1.f;
        }
        case Ease::InOutElastic: {
            if (t <= 0.f || t >= 1.f) return t;
            constexpr float c = 2.f * kPi / 4.5f;
            // The phase 11.125 puts the sine at -1 when t = 0.5, so both branches meet at 0.5.
            return t < 0.5f ? -(std::pow(2.f, 20.f * t - 10.f) * std::sin((20.f * t - 11.125f) * c)) * 0.5f
                            : (std::pow(2.f, -20.f * t + 10.f) * std::sin((20.f * t - 11.125f) * c)) * 0.5f + 1.f;
        }
        case Ease::InBounce: return 1.f - BounceOut(1.f - t);
        case Ease::OutBounce: return BounceOut(t);
        case Ease::InOutBounce:
            // Each half runs a whole bounce at double speed and half height; BounceOut(0) = 0
            // makes them meet at 0.5.
            return t < 0.5f ? (1.f - BounceOut(1.f - 2.f * t)) * 0.5f : (1.f + BounceOut(2.f * t - 1.f)) * 0.5f;
        case Ease::Flash:
        case Ease::InFlash:
        case Ease::OutFlash:
        case Ease::InOutFlash: {
            // Here param is a segment count, rounded to the nearest integer: 2.6 gives 3, and 0.4
            // rounds to 0 and is raised to 1. Triangle needs at least one segment.
            int n = param < 0.f ? 3 : static_cast<int>(std::lround(param));
            if (n < 1) n = 1;
            if (ease == Ease::Flash) return Triangle(t, n);
            if (ease == Ease::InFlash) return Triangle(t, n) * t;
            // The lower bound t rises as the flashes shrink, so this ends at 1 for odd and even n
            // alike, unlike the two above, which end at 0 when n is even.
            if (ease == Ease::OutFlash) return t + (1.f - t) * Triangle(t, n);
            if (t < 0.5f) return Triangle(2.f * t, n) * t;  // grows to 0.5
            float u = 2.f * t - 1.f;
            // The OutFlash formula on u, squeezed into 0.5..1.
            return 0.5f + 0.5f * (u + (1.f - u) * Triangle(u, n));
        }
    }
    // Reached only by a value without a case above, which is treated as linear.
    return t;
}

const char* EaseName(Ease ease) {
    for (const NamedEase& n : kNames)
        if (n.ease == ease) return n.name;
    return "Linear";
}

// The match is exact and case-sensitive. On failure out keeps its value, so a caller can preset a
// default.
bool ParseEase(const char* name, Ease& out) {
    if (!name) return false;
    for (const NamedEase& n : kNames)
        if (std::strcmp(n.name, name) == 0) {
            out = n.ease;
            return true;
        }
    return false;
}

}  // namespace engine
