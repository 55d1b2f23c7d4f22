#pragma once
// The backend of headless runs, tests, and machines without a sound device.
// It renders the mixer on the main thread, in Pump, as many frames as the
// time passed, so everything the mixer does (intro-to-loop seams, fades,
// ends of clips) happens at the same audio times as on a device; the audio
// system records what played from the mixer's events. A test may also step
// it frame by frame (RenderFrames) and keep the samples (SetCapture).

#include <cstdint>
#include <vector>

#include "engine/audio/AudioBackend.hpp"

namespace engine {

class SilentBackend : public AudioBackend {
public:
    SilentBackend();
    const char* Name() const override { return "silent"; }
    bool Start(Mixer& mixer, std::string& error) override;
    void Shutdown() override;
    void Pump(double realSeconds) override;
    int BufferFrames() const override;
    bool IsSilent() const override { return true; }

    /// Renders exactly `frames` frames now.
    void RenderFrames(std::uint64_t frames);
    /// Keeps every rendered sample (interleaved stereo) from now on.
    void SetCapture(bool capture);
    const std::vector<std::int16_t>& Captured() const { return captured_; }
    void ClearCaptured() { captured_.clear(); }

private:
    static bool OnFull(void* self, Mixer& m);
    Mixer* mixer_ = nullptr;
    double elapsed_ = 0.0;      // seconds passed to Pump
    std::uint64_t pumped_ = 0;  // frames Pump rendered for them
    std::vector<std::int16_t> buffer_;
    std::vector<std::int16_t> captured_;
    bool capture_ = false;
};

}  // namespace engine
