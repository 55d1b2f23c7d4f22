#pragma once
// Where the mixer's output goes. Two backends: the SDL2_mixer device
// (SdlMixerBackend.hpp) and the silent one (SilentBackend.hpp), which
// renders on the main thread and throws the samples away (or keeps them for
// a test). The audio system picks one at start-up and never fails to start:
// no sound device means the silent backend.

#include <string>

namespace engine {

class Mixer;

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual const char* Name() const = 0;
    /// Starts feeding `mixer`. False, with the reason, when there is no device.
    virtual bool Start(Mixer& mixer, std::string& error) = 0;
    /// Stops feeding the mixer; after it returns, Render is not called again.
    virtual void Shutdown() = 0;
    /// Once per frame on the main thread, with the real time that passed.
    virtual void Pump(double realSeconds) = 0;
    /// Frames per device buffer: the most a play waits for its first sample.
    virtual int BufferFrames() const = 0;
    /// True when nothing reaches a speaker.
    virtual bool IsSilent() const = 0;
};

}  // namespace engine
