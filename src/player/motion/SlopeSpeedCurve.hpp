#pragma once
// The slope speed multiplier: a curve over the slope angle in degrees,
// linear between its keys and flat beyond the first and last.

#include <vector>

struct SlopeSpeedCurve {
    struct Key {
        float angle;
        float value;
    };
    /// The default curve: -90 → 1.5, 0 → 1, 90 → 0.
    std::vector<Key> keys{{-90.f, 1.5f}, {0.f, 1.f}, {90.f, 0.f}};

    /// Keys must be in ascending angle order; an empty curve is 1 everywhere.
    float Evaluate(float angle) const {
        if (keys.empty()) return 1.f;
        if (angle <= keys.front().angle) return keys.front().value;
        for (size_t i = 1; i < keys.size(); ++i)
            if (angle <= keys[i].angle) {
                const Key& a = keys[i - 1];
                const Key& b = keys[i];
                float t = b.angle > a.angle ? (angle - a.angle) / (b.angle - a.angle) : 1.f;
                return a.value + (b.value - a.value) * t;
            }
        return keys.back().value;
    }
};
