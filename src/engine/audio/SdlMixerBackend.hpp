#pragma once
// The sound device through SDL2_mixer. SDL2_mixer opens the device in the
// mixer's format (44.1 kHz, stereo, 16-bit, 512-frame buffers; SDL converts
// when the device wants another) and our mixer fills each buffer from its
// music hook, on SDL's audio thread. The mixer does the mixing itself, so
// that seams, fades and the one-shot path are sample-exact and the audio
// thread never allocates.
//
// SDL's disk driver (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=path) writes
// what this backend outputs as raw S16LE stereo, which tests read back.

#include <cstdint>

#include "engine/audio/AudioBackend.hpp"

namespace engine {

class SdlMixerBackend : public AudioBackend {
public:
    SdlMixerBackend() = default;
    ~SdlMixerBackend() override;
    const char* Name() const override { return "SDL2_mixer"; }
    bool Start(Mixer& mixer, std::string& error) override;
    void Shutdown() override;
    void Pump(double) override {}
    int BufferFrames() const override { return bufferFrames_; }
    bool IsSilent() const override { return false; }

private:
    static void Callback(void* self, unsigned char* stream, int len);
    static bool OnFull(void* self, Mixer& m);
    Mixer* mixer_ = nullptr;
    int bufferFrames_ = 0;
    bool open_ = false;
    bool initedAudio_ = false;
    bool warnedFull_ = false;
    int fullWaits_ = 0;
    unsigned long long fullSeenAt_ = ~0ull;
};

}  // namespace engine
