// Fuzzes the sound readers. The first byte of an input picks the reader
// (the effect definitions, a music score, a WAVE file), the rest is the
// file. Every input must give its value or an error naming the file; never a
// crash, a leak, undefined behaviour or an exception escaping the reader.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/audio/WavFile.hpp"
#include "engine/audio/synth/EffectSynth.hpp"
#include "engine/audio/synth/ScoreRenderer.hpp"

using namespace engine;

namespace {

template <class R>
void CheckError(const R& r, const std::string& file) {
    if (r) return;
    const std::string error = r.error().ToString();
    if (error.rfind(file, 0) != 0) {
        std::fprintf(stderr, "fuzz_sound: the error does not start with the file: %s\n", error.c_str());
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: CheckError(synth::ParseEffects(text, "effects.json"), "effects.json"); break;
        case 1: CheckError(synth::ParseScore(text, "music/theme.json"), "music/theme.json"); break;
        default: CheckError(DecodeWav(text, "clip.wav"), "clip.wav"); break;
    }
    return 0;
}
