#pragma once
// The one sample format the mixer works in: 44.1 kHz, stereo, signed 16-bit
// samples interleaved left, right. Clips are converted to it when loaded, so
// the audio thread never converts, resamples or allocates.

#include <cstdint>

namespace engine {

inline constexpr int kAudioSampleRate = 44100;  ///< frames per second
inline constexpr int kAudioChannels = 2;        ///< interleaved L, R
/// Frames per device buffer asked of the SDL backend: 512 frames is 11.6 ms,
/// which bounds the delay from a play call to its first output sample.
inline constexpr int kAudioBufferFrames = 512;

/// Seconds to frames, rounded to the nearest frame.
inline std::uint64_t SecondsToFrames(double seconds) {
    return seconds <= 0 ? 0 : static_cast<std::uint64_t>(seconds * kAudioSampleRate + 0.5);
}
inline double FramesToSeconds(std::uint64_t frames) { return static_cast<double>(frames) / kAudioSampleRate; }

}  // namespace engine
