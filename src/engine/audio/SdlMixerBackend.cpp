#include "engine/audio/SdlMixerBackend.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/Mixer.hpp"
#include "engine/log/Log.hpp"

namespace engine {

SdlMixerBackend::~SdlMixerBackend() { Shutdown(); }

bool SdlMixerBackend::Start(Mixer& mixer, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = std::string("SDL audio: ") + SDL_GetError();
        return false;
    }
    initedAudio_ = true;
    // No format changes allowed: SDL converts to whatever the device wants.
    if (Mix_OpenAudioDevice(kAudioSampleRate, AUDIO_S16SYS, kAudioChannels, kAudioBufferFrames, nullptr, 0) != 0) {
        error = std::string("SDL2_mixer: ") + Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initedAudio_ = false;
        return false;
    }
    open_ = true;
    bufferFrames_ = kAudioBufferFrames;
    mixer_ = &mixer;
    mixer.SetOnCommandsFull(&SdlMixerBackend::OnFull, this);
    Mix_HookMusic(&SdlMixerBackend::Callback, this);
    return true;
}

void SdlMixerBackend::Shutdown() {
    if (open_) {
        Mix_HookMusic(nullptr, nullptr);  // waits out a callback in progress (it locks the device)
        Mix_CloseAudio();
        open_ = false;
    }
    if (initedAudio_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        initedAudio_ = false;
    }
    mixer_ = nullptr;
}

void SdlMixerBackend::Callback(void* self, unsigned char* stream, int len) {
    auto* b = static_cast<SdlMixerBackend*>(self);
    b->mixer_->Render(reinterpret_cast<std::int16_t*>(stream), len / int(sizeof(std::int16_t) * kAudioChannels));
}

bool SdlMixerBackend::OnFull(void* self, Mixer& m) {
    // The device drains the queue every buffer; wait up to 100 ms for it.
    auto* b = static_cast<SdlMixerBackend*>(self);
    const std::uint64_t rendered = m.FramesRendered();
    if (rendered != b->fullSeenAt_) {  // the device moved on since the last wait: a new wait
        b->fullSeenAt_ = rendered;
        b->fullWaits_ = 0;
    }
    if (++b->fullWaits_ <= 100) {
        SDL_Delay(1);
        return true;
    }
    b->fullWaits_ = 0;
    if (!b->warnedFull_) {
        b->warnedFull_ = true;
        Log::Warning("Audio: the sound device takes no commands (is it stuck?); dropping some");
    }
    return false;
}

}  // namespace engine
