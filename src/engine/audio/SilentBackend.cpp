#include "engine/audio/SilentBackend.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/Mixer.hpp"

namespace engine {

SilentBackend::SilentBackend() : buffer_(std::size_t(kAudioBufferFrames) * kAudioChannels) {}

bool SilentBackend::Start(Mixer& mixer, std::string&) {
    mixer_ = &mixer;
    mixer.SetOnCommandsFull(&SilentBackend::OnFull, this);
    return true;
}

bool SilentBackend::OnFull(void*, Mixer& m) {
    m.Render(nullptr, 0);  // applies the queued commands, mixes nothing
    return true;
}

void SilentBackend::Shutdown() { mixer_ = nullptr; }

int SilentBackend::BufferFrames() const { return kAudioBufferFrames; }

void SilentBackend::Pump(double realSeconds) {
    if (!mixer_ || realSeconds <= 0) return;
    // The time passed, rounded to the nearest frame in total: frame times
    // are floats (0.02 s is a hair under 0.02), and flooring each would drop
    // a frame every few dozen.
    elapsed_ += realSeconds;
    const auto due = std::uint64_t(std::llround(elapsed_ * kAudioSampleRate));
    if (due > pumped_) {
        const std::uint64_t n = due - pumped_;
        pumped_ = due;
        RenderFrames(n);
    }
}

void SilentBackend::RenderFrames(std::uint64_t frames) {
    if (!mixer_) return;
    if (frames == 0) {
        mixer_->Render(buffer_.data(), 0);
        return;
    }
    while (frames > 0) {
        const int n = int(std::min<std::uint64_t>(frames, kAudioBufferFrames));
        mixer_->Render(buffer_.data(), n);
        if (capture_) captured_.insert(captured_.end(), buffer_.begin(), buffer_.begin() + n * kAudioChannels);
        frames -= std::uint64_t(n);
    }
}

void SilentBackend::SetCapture(bool capture) { capture_ = capture; }

}  // namespace engine
