/*
 * Turns RIFF WAVE bytes into the mixer's interleaved samples and back. ParseHeader walks the
 * chunks and fills a WavInfo, and the decoding and frame counting afterwards rely on the limits it
 * enforces: one or two channels, whole-byte sample sizes, and a data range inside the bytes it was
 * given. The helpers report failure as false plus a short reason, and the public functions at the
 * end attach the path or label to make an Error. Writing is separate and produces a fixed 44-byte
 * header followed by the samples.
 */
#include "engine/audio/WavFile.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "engine/audio/AudioFormat.hpp"

namespace engine {
namespace {

// Assembles the value low byte first, whatever the host's byte order. Each char goes through
// uint8_t because a signed char of 0x80 or more would otherwise sign-extend and overwrite the
// higher bytes.
std::uint32_t U32(const char* p) {
    return std::uint32_t(std::uint8_t(p[0])) | std::uint32_t(std::uint8_t(p[1])) << 8 |
           std::uint32_t(std::uint8_t(p[2])) << 16 | std::uint32_t(std::uint8_t(p[3])) << 24;
}
std::uint16_t U16(const char* p) { return std::uint16_t(std::uint8_t(p[0]) | std::uint8_t(p[1]) << 8); }

// On failure info may already hold some fields, so callers use it only after true. The size stored
// in the RIFF header is not consulted; the bounds come from bytes.size().
bool ParseHeader(const std::string& bytes, const std::string& what, WavInfo& info, std::string& error) {
    (void)what;
    auto fail = [&](const std::string& why) {
        error = why;
        return false;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return fail("not a RIFF WAVE file");
    bool haveFmt = false;
    std::size_t pos = 12;
    // A chunk needs its full 8-byte header to be looked at, so a few stray bytes at the end just
    // stop the walk.
    while (pos + 8 <= bytes.size()) {
        const std::string id = bytes.substr(pos, 4);
        const std::size_t size = U32(bytes.data() + pos + 4);
        const std::size_t body = pos + 8;
        if (id == "fmt ") {
            // The fields read below reach up to byte 15 of the body, so 16 bytes must be present.
            if (size < 16 || body + size > bytes.size()) return fail("the fmt chunk is truncated");
            const char* f = bytes.data() + body;
            std::uint16_t tag = U16(f);
            info.channels = U16(f + 2);
            info.sampleRate = int(U32(f + 4));
            info.bitsPerSample = U16(f + 14);
            if (tag == 0xFFFE && size >= 26) tag = U16(f + 24);  // WAVE_FORMAT_EXTENSIBLE: the sub-format
            if (tag != 1 && tag != 3) return fail("format tag " + std::to_string(tag) + " is not PCM or float");
            info.isFloat = tag == 3;
            haveFmt = true;
        } else if (id == "data") {
            // The walk stops at the data chunk, so a fmt chunk placed after it would never be
            // seen.
            if (!haveFmt) return fail("the data chunk comes before the fmt chunk");
            info.dataOffset = body;
            info.dataBytes = std::min(size, bytes.size() - body);  // a cut file plays what it holds
            break;
        }
        // Chunks are padded to an even length, and the pad byte is not counted in size: a 5-byte
        // chunk with its body at 20 is followed by one at 26.
        pos = body + size + (size & 1);
    }
    if (!haveFmt) return fail("no fmt chunk");
    // With the 12-byte file header and a fmt chunk in front, sample data cannot start at 0, so the
    // field's default value marks a missing data chunk.
    if (info.dataOffset == 0) return fail("no data chunk");
    if (info.channels < 1 || info.channels > 2)
        return fail(std::to_string(info.channels) + " channels (only mono and stereo are played)");
    if (info.sampleRate < 1000 || info.sampleRate > 384000)
        return fail("sample rate " + std::to_string(info.sampleRate) + " Hz is out of range");
    const int b = info.bitsPerSample;
    if (info.isFloat ? b != 32 : (b != 8 && b != 16 && b != 24 && b != 32))
        return fail(std::to_string(b) + "-bit samples are not supported");
    // The checks above keep the divisor at 1 or more. A partial last frame is dropped: 10 bytes of
    // 16-bit stereo, at 4 bytes a frame, give 2 frames.
    info.frames = info.dataBytes / std::size_t(info.channels * (b / 8));
    return true;
}

// Scales one sample to a float, with integer formats landing in -1 to just under 1. The 8-bit
// format is unsigned around 128, so 0 gives -1 and 128 gives 0.
float SampleAt(const char* p, const WavInfo& info) {
    switch (info.bitsPerSample) {
        case 8: return (float(std::uint8_t(p[0])) - 128.f) / 128.f;
        case 16: return float(std::int16_t(U16(p))) / 32768.f;
        case 24: {
            // The three bytes fill the top of a 32-bit word, which puts their sign bit in the
            // right place and allows the 32-bit divisor: bytes 00 00 40 become 0x40000000, or 0.5.
            std::int32_t v =
                std::int32_t(std::uint32_t(std::uint8_t(p[0])) << 8 | std::uint32_t(std::uint8_t(p[1])) << 16 |
                             std::uint32_t(std::uint8_t(p[2])) << 24);
            return float(v) / 2147483648.f;
        }
        default:
            if (info.isFloat) {
                float f;
                std::uint32_t u = U32(p);
                std::memcpy(&f, &u, 4);
                return f;
            }
            return float(std::int32_t(U32(p))) / 2147483648.f;
    }
}

// Float files may exceed full scale, and even 1.0 scales to 32768, one too many for 16 bits, so
// the result is clamped. A 16-bit sample scaled by SampleAt comes back unchanged.
std::int16_t ToS16(float v) {
    float s = std::round(v * 32768.f);
    return std::int16_t(std::clamp(s, -32768.f, 32767.f));
}

bool ReadAll(const std::string& path, std::string& bytes, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    bytes = ss.str();
    return true;
}

}  // namespace

namespace {
bool ReadInfoInto(const std::string& path, WavInfo& info, std::string& error);
bool DecodeInto(const std::string& bytes, const std::string& what, std::vector<std::int16_t>& samples,
                std::string& error, WavInfo* infoOut);
}  // namespace

// Rounds down: 1000 frames at 48000 Hz become 918. DecodeInto sizes its output with this, so the
// reported and decoded lengths agree. A default WavInfo has no frames and returns before the
// division by its zero rate.
std::uint64_t WavInfo::MixerFrames() const {
    if (sampleRate == kAudioSampleRate || frames == 0) return frames;
    return std::uint64_t(double(frames) * kAudioSampleRate / sampleRate);
}

namespace {
bool ReadInfoInto(const std::string& path, WavInfo& info, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be opened";
        return false;
    }
    in.seekg(0, std::ios::end);
    const auto total = std::size_t(in.tellg());
    in.seekg(0);
    // The header and any chunks before the samples; long metadata chunks
    // make a second, whole read.
    std::string head(std::min<std::size_t>(total, 64 * 1024), '\0');
    in.read(head.data(), std::streamsize(head.size()));
    if (!ParseHeader(head, path, info, error)) {
        // If the head was the entire file, the failure is final. Otherwise the needed chunks may
        // lie beyond it, so all the bytes are parsed, and that attempt's error replaces the first
        // one.
        if (head.size() == total) return false;
        std::string bytes;
        if (!ReadAll(path, bytes, error)) return false;
        return ParseHeader(bytes, path, info, error);
    }
    // ParseHeader capped the data at what was read; the file holds more.
    const std::size_t declared = U32(head.data() + info.dataOffset - 4);
    // The declared size sits in the four bytes just before the data. It is limited to what the
    // file really holds, and the frame count has to be redone to match.
    info.dataBytes = std::min(declared, total - info.dataOffset);
    info.frames = info.dataBytes / std::size_t(info.channels * (info.bitsPerSample / 8));
    return true;
}

bool DecodeInto(const std::string& bytes, const std::string& what, std::vector<std::int16_t>& samples,
                std::string& error, WavInfo* infoOut) {
    WavInfo info;
    if (!ParseHeader(bytes, what, info, error)) return false;
    // Filled as soon as the header is accepted, and left untouched when it is not.
    if (infoOut) *infoOut = info;
    const std::size_t bytesPer = std::size_t(info.bitsPerSample / 8);
    const std::size_t frameBytes = bytesPer * std::size_t(info.channels);
    const char* data = bytes.data() + info.dataOffset;
    auto sample = [&](std::uint64_t frame, int ch) {
        // Mono has only channel 0, which feeds both output sides.
        const int c = info.channels == 1 ? 0 : ch;
        return SampleAt(data + frame * frameBytes + std::size_t(c) * bytesPer, info);
    };
    samples.clear();
    // Data already in the mixer's format is copied sample by sample, with no trip through float or
    // resampling.
    if (info.sampleRate == kAudioSampleRate && info.bitsPerSample == 16 && !info.isFloat && info.channels == 2) {
        samples.resize(std::size_t(info.frames) * 2);
        for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = std::int16_t(U16(data + i * 2));
        return true;
    }
    const std::uint64_t out = info.MixerFrames();
    samples.resize(std::size_t(out) * 2);
    // Source frames per output frame: 0.5 for a 22050 Hz file, so output frame 3 reads position
    // 1.5, halfway between source frames 1 and 2.
    const double step = double(info.sampleRate) / kAudioSampleRate;
    for (std::uint64_t i = 0; i < out; ++i) {
        const double src = double(i) * step;
        const auto i0 = std::uint64_t(src);
        // The last source frame has no successor and is blended with itself. The subtraction
        // cannot wrap, because a file without frames gives no output and never enters the loop.
        const std::uint64_t i1 = std::min(i0 + 1, info.frames - 1);
        const float t = float(src - double(i0));
        for (int ch = 0; ch < 2; ++ch) {
            const float v = sample(i0, ch) * (1.f - t) + sample(i1, ch) * t;
            samples[std::size_t(i) * 2 + std::size_t(ch)] = ToS16(v);
        }
    }
    return true;
}

bool ReadInto(const std::string& path, std::vector<std::int16_t>& samples, std::string& error) {
    std::string bytes;
    if (!ReadAll(path, bytes, error)) return false;
    return DecodeInto(bytes, path, samples, error, nullptr);
}

bool WriteFrom(const std::string& path, const std::vector<std::int16_t>& samples, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = "cannot be written";
        return false;
    }
    auto u32 = [&](std::uint32_t v) {
        char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
        out.write(b, 4);
    };
    auto u16 = [&](std::uint16_t v) {
        char b[2] = {char(v), char(v >> 8)};
        out.write(b, 2);
    };
    const auto dataBytes = std::uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of fmt chunk and 8 of data
    // header, then the samples.
    u32(36 + dataBytes);
    out.write("WAVEfmt ", 8);
    u32(16);
    // From here: the PCM tag, channels, frames per second, bytes per second, bytes per frame and
    // bits per sample.
    u16(1);
    u16(2);
    u32(kAudioSampleRate);
    u32(kAudioSampleRate * 4);
    u16(4);
    u16(16);
    out.write("data", 4);
    u32(dataBytes);
    for (std::int16_t s : samples) u16(std::uint16_t(s));
    // Writes may still sit in the stream's buffer; flushing first lets the check below see a
    // failure such as a full disk.
    out.flush();
    if (!out) {
        error = "the write failed";
        return false;
    }
    return true;
}

}  // namespace

Result<WavInfo> ReadWavInfo(const std::string& path) {
    WavInfo info;
    std::string error;
    if (!ReadInfoInto(path, info, error)) return Error{path, error};
    return info;
}

Result<std::vector<std::int16_t>> ReadWav(const std::string& path) {
    std::vector<std::int16_t> samples;
    std::string error;
    if (!ReadInto(path, samples, error)) return Error{path, error};
    return samples;
}

Result<std::vector<std::int16_t>> DecodeWav(const std::string& bytes, const std::string& what, WavInfo* infoOut) {
    std::vector<std::int16_t> samples;
    std::string error;
    if (!DecodeInto(bytes, what, samples, error, infoOut)) return Error{what, error};
    return samples;
}

Result<void> WriteWav(const std::string& path, const std::vector<std::int16_t>& samples) {
    std::string error;
    if (!WriteFrom(path, samples, error)) return Error{path, error};
    return {};
}

}  // namespace engine
