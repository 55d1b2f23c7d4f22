/*
 * Checks how ClipStore finds, caches and refuses clips, and how the WAVE code under it decodes,
 * resamples, rejects and writes files. The store tests write real files into a temporary tree with
 * a content root and a generated root, then load them by a path without extension. The decoder
 * tests mostly build their files in memory from the byte helpers, so each header field can be set
 * wrong on purpose. Roots and cached clips are shared by the whole process, so the fixture sets
 * them before each test and puts them back afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioFormat.hpp"
#include "engine/audio/AudioSystem.hpp"
#include "engine/audio/ClipStore.hpp"
#include "engine/audio/WavFile.hpp"
#include "engine/log/Log.hpp"
#include "engine/scene/Resources.hpp"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Appends byte by byte, so zero bytes are kept, where a C string literal would end at the first
// one.
std::string Bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b) s.push_back(char(x));
    return s;
}
// Little-endian, as WAVE files need: 44100 is 0xAC44 and becomes 44 AC 00 00. The shift binds
// tighter than the mask, and the top byte needs no mask because v has 32 bits.
std::string U32(std::uint32_t v) { return Bytes({int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)}); }
std::string U16(std::uint16_t v) { return Bytes({v & 255, v >> 8}); }

/// A WAVE file with the given format and raw sample bytes.
std::string Wave(int tag, int channels, int rate, int bits, const std::string& data) {
    // Bytes in one frame over all channels: 24-bit mono gives 1 * 24 / 8 = 3.
    const int block = channels * bits / 8;
    std::string fmt = U16(std::uint16_t(tag)) + U16(std::uint16_t(channels)) + U32(std::uint32_t(rate)) +
                      U32(std::uint32_t(rate * block)) + U16(std::uint16_t(block)) + U16(std::uint16_t(bits));
    // The fmt chunk is 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes. A LIST chunk sits between it and the
    // data, so a reader has to skip chunks it does not use instead of expecting data at a fixed
    // place.
    std::string body = "WAVE" + std::string("fmt ") + U32(16) + fmt + "LIST" + U32(4) + "INFO" + "data" +
                       U32(std::uint32_t(data.size())) + data;
    // The RIFF size leaves out its own 8 header bytes: 4 + 24 + 12 + 8 = 48, plus the sample data.
    return "RIFF" + U32(std::uint32_t(body.size())) + body;
}

class ClipStoreTest : public ::testing::Test {
protected:
    // The process id keeps parallel runs apart, and removing the folder first clears what an
    // aborted run with the same id left. The cache is cleared last so that a clip loaded under
    // other roots cannot answer for a path here.
    void SetUp() override {
        root = fs::temp_directory_path() / ("gv-clips-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "content/Sounds/SFX");
        fs::create_directories(root / "generated/Sounds/Level");
        fs::create_directories(root / "generated/Sounds/SFX");
        oldRoot = Resources::Root();
        Resources::SetRoot((root / "content").string());
        ClipStore::SetExtraRoots({(root / "generated").string()});
        ClipStore::Clear();
    }
    void TearDown() override {
        Resources::SetRoot(oldRoot);
        ClipStore::SetExtraRoots({});
        ClipStore::Clear();
        fs::remove_all(root);
    }
    // Samples are interleaved left and right, so 200 of them are 100 frames. It returns void
    // because ASSERT_TRUE needs that in a helper.
    void Write(const fs::path& p, std::vector<std::int16_t> samples) {
        auto written = WriteWav(p.string(), samples);
        ASSERT_TRUE(written) << written.error().ToString();
    }
    fs::path root;
    std::string oldRoot;
};

TEST_F(ClipStoreTest, ClipsAreFoundByPathAndNamedByTheirBaseName) {
    Write(root / "generated/Sounds/Level/menuintro.wav", std::vector<std::int16_t>(44100 * 2, 5));
    auto clip = ClipStore::Load("Sounds/Level/menuintro");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "menuintro");
    EXPECT_DOUBLE_EQ(clip->length(), 1.0);
    EXPECT_TRUE(clip->loaded());
    // Compares pointers: the second load must give the very same clip object.
    EXPECT_EQ(ClipStore::Load("Sounds/Level/menuintro"), clip) << "cached";
}

TEST_F(ClipStoreTest, AFileInTheContentFolderTakesPrecedence) {
    // The two files differ in length and value, so the checks tell them apart: the content one has
    // 400 samples, 200 frames, all 2.
    Write(root / "generated/Sounds/SFX/door.wav", std::vector<std::int16_t>(200, 1));
    Write(root / "content/Sounds/SFX/door.wav", std::vector<std::int16_t>(400, 2));
    auto clip = ClipStore::Load("Sounds/SFX/door");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->frames(), 200u);
    EXPECT_EQ(clip->data()[0], 2);
}

TEST_F(ClipStoreTest, WithoutPreloadTheSamplesAreReadAtTheFirstPlay) {
    Write(root / "generated/Sounds/Level/level2loop.wav", std::vector<std::int16_t>(882 * 2, 7));
    auto clip = ClipStore::Load("Sounds/Level/level2loop", /*preload=*/false);
    ASSERT_TRUE(clip);
    EXPECT_FALSE(clip->preloadAudioData());
    EXPECT_FALSE(clip->loaded());
    EXPECT_EQ(clip->data(), nullptr);
    // 882 frames / 44100 = 0.02 s, known although no samples are in memory yet.
    EXPECT_DOUBLE_EQ(clip->length(), 0.02) << "the length comes from the header";
    AudioSystem audio{AudioOutput::Silent, 2};
    // Playing is what reads the samples: they must be there as soon as the call returns, with no
    // Update in between.
    audio.PlayOneShot(clip, 1.f);
    EXPECT_TRUE(clip->loaded());
    EXPECT_EQ(clip->data()[0], 7);
}

TEST_F(ClipStoreTest, AMissingOrUnsafeClipIsNoneAndWarnedOncePerName) {
    LogCapture log(true);
    const char* names[] = {"Sounds/Level/nosuchtheme", "../outside", "/etc/passwd", "Sounds/../../x", ""};
    // Asking three times shows that a name is remembered after its first warning. The count below
    // matches the name with its quotes, so one name cannot match inside another's message.
    for (int round = 0; round < 3; ++round) {
        for (const char* n : names) {
            SCOPED_TRACE(n);
            EXPECT_EQ(ClipStore::Load(n), nullptr);
        }
    }
    for (const char* n : names) {
        SCOPED_TRACE(n);
        EXPECT_EQ(log.Count(LogLevel::Warning, std::string("no clip \"") + n + "\""), 1) << log.Dump();
    }
    EXPECT_TRUE(log.Contains("nosuchtheme.wav")) << "says which file it looked for";
}

TEST_F(ClipStoreTest, AnUnreadableFileIsNoneWithWhatIsWrong) {
    // RIFF and WAVE stand where they belong, so the file passes as a WAVE file and fails later,
    // for lack of a fmt chunk.
    std::ofstream(root / "content/Sounds/SFX/broken.wav") << "RIFF....WAVEjunk";
    LogCapture log(true);
    EXPECT_EQ(ClipStore::Load("Sounds/SFX/broken"), nullptr);
    EXPECT_TRUE(log.Contains("broken.wav")) << log.Dump();
    EXPECT_TRUE(log.Contains("no fmt chunk")) << log.Dump();
}

// Decoding: every supported layout lands as the same stereo 16-bit frames.
TEST(WavFile, DecodesEverySupportedLayoutToStereo16Bit) {
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::int16_t> want;  // first frames, L R
    };
    // Expected values by hand: 0xFC18 is 65536 - 1000, so -1000 as a signed sample. 8-bit samples
    // are centred on 128, so 192 gives (192 - 128) * 256 = 16384. The 24-bit 0x400000 loses its
    // low byte and becomes 0x4000, also 16384. As a float, 0x3F000000 is 0.5, half of full scale.
    const Case cases[] = {
        {"stereo 16-bit",
         Wave(1, 2, 44100, 16, U16(1000) + U16(0xFC18) + U16(2000) + U16(0xF830)),
         {1000, -1000, 2000, -2000}},
        {"mono 16-bit doubles the channel", Wave(1, 1, 44100, 16, U16(1234) + U16(0xFB2E)), {1234, 1234, -1234, -1234}},
        {"8-bit unsigned", Wave(1, 1, 44100, 8, Bytes({128, 192})), {0, 0, 16384, 16384}},
        {"24-bit", Wave(1, 1, 44100, 24, Bytes({0, 0, 0x40, 0, 0, 0xC0})), {16384, 16384, -16384, -16384}},
        {"32-bit float", Wave(3, 1, 44100, 32, U32(0x3F000000) + U32(0xBF000000)), {16384, 16384, -16384, -16384}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto decoded = DecodeWav(c.file, "t.wav");
        ASSERT_TRUE(decoded) << decoded.error().ToString();
        const std::vector<std::int16_t>& got = *decoded;
        // Stops here if too little was decoded, as the loop below would read past the end.
        ASSERT_GE(got.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) EXPECT_EQ(got[i], c.want[i]) << "sample " << i;
    }
}

TEST(WavFile, ResamplesOtherRatesToTheMixerRate) {
    std::string data;
    // Even frames are 3000 and odd ones 1000. At twice the rate, output frame 1 falls at source
    // position 0.5 and gives (3000 + 1000) / 2 = 2000, while frame 2 falls on source frame 1. The
    // indexes 0, 2 and 4 are the left samples of frames 0, 1 and 2.
    for (int i = 0; i < 22050; ++i) data += U16(std::uint16_t(i % 2 ? 1000 : 3000));
    auto decoded = DecodeWav(Wave(1, 1, 22050, 16, data), "half.wav");
    ASSERT_TRUE(decoded) << decoded.error().ToString();
    const std::vector<std::int16_t>& got = *decoded;
    EXPECT_EQ(got.size(), 44100u * 2) << "one second stays one second";
    EXPECT_EQ(got[0], 3000);
    EXPECT_EQ(got[2], 2000) << "half way between two source frames";
    EXPECT_EQ(got[4], 1000);
}

TEST(WavFile, BrokenFilesSayWhatIsWrong) {
    struct Case {
        std::string file;
        const char* error;
    };
    // Each file has one thing wrong, so the message can be tied to it. The last is cut at 30
    // bytes: 12 of RIFF header and 8 of chunk header leave 10 of the 16 fmt bytes.
    const Case cases[] = {
        {"", "not a RIFF WAVE file"},
        {"RIFF" + U32(4) + "AVI ", "not a RIFF WAVE file"},
        {"RIFF" + U32(12) + "WAVE" + "data" + U32(0), "the data chunk comes before the fmt chunk"},
        {Wave(2, 1, 44100, 16, "ab"), "format tag 2 is not PCM or float"},
        {Wave(1, 6, 44100, 16, "ab"), "6 channels"},
        {Wave(1, 1, 10, 16, "ab"), "sample rate 10 Hz"},
        {Wave(1, 1, 44100, 12, "ab"), "12-bit samples"},
        {Wave(1, 1, 44100, 16, "").substr(0, 30), "the fmt chunk is truncated"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        auto decoded = DecodeWav(c.file, "Sounds/x.wav");
        ASSERT_FALSE(decoded);
        const std::string error = decoded.error().ToString();
        // The name passed in must lead the message, so that a log line tells which file is broken.
        EXPECT_NE(error.find("Sounds/x.wav: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(WavFile, WhatIsWrittenReadsBackTheSame) {
    const fs::path p = fs::temp_directory_path() / ("gv-wav-" + std::to_string(::getpid()) + ".wav");
    std::vector<std::int16_t> samples;
    // Climbs from -30000 in steps of 13 and so covers both signs. From i = 4829 the value passes
    // 32767 and the cast wraps it, 32777 to -32759. The 5000 samples make 2500 stereo frames.
    for (int i = 0; i < 5000; ++i) samples.push_back(std::int16_t(i * 13 - 30000));
    ASSERT_TRUE(WriteWav(p.string(), samples));
    auto info = ReadWavInfo(p.string());
    ASSERT_TRUE(info) << info.error().ToString();
    EXPECT_EQ(info->frames, 2500u);
    EXPECT_EQ(info->sampleRate, kAudioSampleRate);
    auto back = ReadWav(p.string());
    ASSERT_TRUE(back) << back.error().ToString();
    EXPECT_EQ(*back, samples);
    EXPECT_EQ(ReadWav("/nonexistent/x.wav").error().ToString(), "/nonexistent/x.wav: cannot be opened");
    fs::remove(p);
}

}  // namespace
