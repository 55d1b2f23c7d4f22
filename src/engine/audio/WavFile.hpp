#pragma once
// RIFF WAVE files: reading any PCM (8, 16, 24, 32-bit) or 32-bit float file,
// mono or stereo, at any rate, into the mixer's format (44.1 kHz stereo
// 16-bit, resampled linearly when the rate differs); writing the mixer's
// format. Errors name the file and what is wrong with it.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/Result.hpp"

namespace engine {

struct WavInfo {
    int sampleRate = 0;
    int channels = 0;
    int bitsPerSample = 0;
    bool isFloat = false;
    std::uint64_t frames = 0;    ///< frames in the file, at its own rate
    std::size_t dataOffset = 0;  ///< where the sample data starts in the file
    std::size_t dataBytes = 0;
    /// Length in frames once converted to 44.1 kHz.
    std::uint64_t MixerFrames() const;
};

/// Reads the header of `path` (the whole file is not read).
Result<WavInfo> ReadWavInfo(const std::string& path);
/// Reads `path` into interleaved stereo 16-bit samples at 44.1 kHz.
Result<std::vector<std::int16_t>> ReadWav(const std::string& path);
/// Decodes a WAVE file held in memory (`what` names it in errors).
Result<std::vector<std::int16_t>> DecodeWav(const std::string& bytes, const std::string& what,
                                            WavInfo* infoOut = nullptr);
/// Writes interleaved stereo 16-bit 44.1 kHz samples as a WAVE file.
Result<void> WriteWav(const std::string& path, const std::vector<std::int16_t>& samples);

}  // namespace engine
