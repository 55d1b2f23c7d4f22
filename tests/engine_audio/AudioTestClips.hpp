#pragma once
// Clips for the audio tests: signals whose every sample is known and none
// is zero, so a gap, a wrong offset or a dropped frame shows in the output.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.hpp"

namespace audiotest {

/// `frames` frames; left = base + (i mod 97), right = -(base + (i mod 89)).
inline engine::AudioClipPtr Ramp(const std::string& name, std::uint64_t frames, int base) {
    std::vector<std::int16_t> s(std::size_t(frames) * 2);
    for (std::uint64_t i = 0; i < frames; ++i) {
        s[std::size_t(i) * 2] = std::int16_t(base + int(i % 97));
        s[std::size_t(i) * 2 + 1] = std::int16_t(-(base + int(i % 89)));
    }
    return engine::AudioClip::FromSamples(name, std::move(s));
}

inline std::int16_t RampLeft(std::uint64_t i, int base) { return std::int16_t(base + int(i % 97)); }
inline std::int16_t RampRight(std::uint64_t i, int base) { return std::int16_t(-(base + int(i % 89))); }

}  // namespace audiotest
