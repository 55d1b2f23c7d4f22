#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/audio/AudioSystem.hpp"
#include "engine/log/Log.hpp"

using namespace engine;

namespace {

// A machine without a sound device: SDL finds no driver that opens. The
// game starts anyway, silently, and says so once.
TEST(BackendChoice, NoSoundDeviceMeansTheSilentBackendAndOneLogLine) {
    const AudioOutput outputs[] = {AudioOutput::Auto, AudioOutput::Device};
    for (AudioOutput o : outputs) {
        SCOPED_TRACE(int(o));
        ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
        LogCapture log(true);
        AudioSystem audio{o, 4};
        EXPECT_TRUE(audio.silent());
        EXPECT_STREQ(audio.backend().Name(), "silent");
        EXPECT_EQ(log.Count("no sound device"), 1) << log.Dump();
        EXPECT_EQ(log.Lines().size(), 1u) << log.Dump();
        ::unsetenv("SDL_AUDIODRIVER");
    }
}

TEST(BackendChoice, AskingForSilenceOpensNoDeviceAndLogsNothing) {
    LogCapture log(true);
    AudioSystem audio{AudioOutput::Silent, 4};
    EXPECT_TRUE(audio.silent());
    EXPECT_TRUE(log.Lines().empty()) << log.Dump();
}

}  // namespace
