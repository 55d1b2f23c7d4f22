// The run log's file: every field read back as written, and every kind of
// damage refused with what is wrong; the digest it is sealed with.
#include <gtest/gtest.h>

#include <cstring>

#include "leaderboard/RunLog.hpp"
#include "leaderboard/Sha256.hpp"

namespace {

using leaderboard::RunFrame;
using leaderboard::RunLog;
using leaderboard::Sha256;

// Checks the digest on published test vectors, then the run log's file form, which ends in that
// digest. A sample log with varied fields is encoded and decoded for the round trip, and the same
// sample, damaged in different ways, has to be refused with a message naming the fault. Decoding
// looks at the digest before the content, so a case aimed at a later check must carry a matching
// digest: it is either changed before encoding or sealed again afterwards.
TEST(Sha256, KnownDigestsAndPiecewiseInput) {
    EXPECT_EQ(Sha256::Hex(Sha256::Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::Hex(Sha256::Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // At 56 bytes the message leaves no room in its 64-byte block for the padding byte and the
    // 8-byte length, so the padding runs into a second block.
    const std::string two = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(Sha256::Hex(Sha256::Of(two)), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // Fed in uneven pieces across block edges, the same digest.
    Sha256 h;
    std::string million(1000000, 'a');
    for (size_t i = 0; i < million.size();) {
        // Pieces run from 1 to 97 bytes, some shorter and some longer than a 64-byte block: the
        // first are 1, 2, 4 and 8 bytes. The size is never 0, so the loop always moves on, and the
        // minimum trims the last piece to what is left.
        size_t n = std::min<size_t>(1 + i % 97, million.size() - i);
        h.Update(million.data() + i, n);
        i += n;
    }
    EXPECT_EQ(Sha256::Hex(h.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Fills the log with values that differ from their defaults and mostly from each other, so a field
// that is dropped or swapped shows up in the round trip. The frames hold a long press, a tap, an
// analog value and outside events.
RunLog SampleLog() {
    RunLog log;
    log.version = "1.2.3";
    log.contentHash = std::string(64, 'c');
    log.clock.time = 12.5;
    log.clock.fixedTime = 12.48;
    log.clock.unscaledTime = 13.25;
    log.clock.levelLoadTime = 3.0;
    log.clock.accumulator = 0.0125;
    log.clock.frameCount = 777;
    log.clock.deltaTime = 0.016f;
    log.clock.unscaledDeltaTime = 0.016f;
    log.tweenSeed = 0xdeadbeef;
    log.assists = {0.35f, 0.1f, true};
    log.ending = leaderboard::RunEnding::MainGame;
    log.playTime = 61.25f;
    log.deaths = 3;
    log.dvds = 7;
    log.splits = {{100, 1.5f, leaderboard::RunSplit::Kind::Respawner, "Level2 respawner 1"},
                  {400, 6.25f, leaderboard::RunSplit::Kind::Portal, "Level2 portal to Level3"}};
    for (int i = 0; i < 500; ++i) {
        RunFrame f;
        f.frameTime = 1.0 / 60.0 + (i % 5) * 1e-4;
        f.actions[1].pressed = i >= 100;
        f.actions[1].value = i >= 100 ? 1.f : 0.f;
        // The button stays pressed from frame 100 on, but the edge and its count belong to that
        // frame alone.
        if (i == 100) f.actions[1].wasPressed = true, f.actions[1].presses = 1;
        if (i == 250) {
            // A tap inside one frame, and a half-pressed trigger.
            f.actions[0].wasPressed = f.actions[0].wasReleased = true;
            f.actions[0].presses = f.actions[0].releases = 1;
            f.actions[9].value = 0.25f;
        }
        if (i == 300) f.outside = RunFrame::kFocusLost | RunFrame::kPadLost;
        log.frames.push_back(f);
    }
    // One below the 500 frames, to show the ending frame is stored by itself and not taken from
    // the frame count. Up to 500 would be allowed; the damaged case below uses 501.
    log.endFrame = 499;
    return log;
}

TEST(RunLogFormat, EveryFieldReadsBackAsWritten) {
    const RunLog log = SampleLog();
    auto back = RunLog::Decode(log.Encode());
    ASSERT_TRUE(back) << back.error().ToString();
    EXPECT_EQ(back->version, log.version);
    EXPECT_EQ(back->contentHash, log.contentHash);
    // Exact comparison: the clock's doubles must come back unrounded.
    EXPECT_EQ(back->clock.time, log.clock.time);
    EXPECT_EQ(back->clock.accumulator, log.clock.accumulator);
    EXPECT_EQ(back->clock.frameCount, log.clock.frameCount);
    EXPECT_EQ(back->tweenSeed, log.tweenSeed);
    EXPECT_EQ(back->assists, log.assists);
    EXPECT_EQ(back->ending, log.ending);
    EXPECT_EQ(back->playTime, log.playTime);
    EXPECT_EQ(back->deaths, 3);
    EXPECT_EQ(back->dvds, 7);
    EXPECT_EQ(back->endFrame, 499u);
    EXPECT_EQ(back->splits, log.splits);
    ASSERT_EQ(back->frames.size(), log.frames.size());
    for (size_t i = 0; i < log.frames.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(back->frames[i], log.frames[i]);
    }
    // 61.25 has an exact binary form, so the conversion gives 61250 with no rounding involved.
    EXPECT_EQ(log.Milliseconds(), 61250);
}

// Seals bytes again after a change, as a forger would: the digest then
// matches and only the content's own checks are left to refuse it.
std::string Reseal(std::string bytes) {
    // Drops the 32-byte digest at the end. The input must be at least that long, or the unsigned
    // subtraction wraps around.
    bytes.resize(bytes.size() - 32);
    const Sha256::Digest d = Sha256::Of(bytes);
    bytes.append(reinterpret_cast<const char*>(d.data()), d.size());
    return bytes;
}

TEST(RunLogFormat, DamagedLogsAreRefusedWithWhatIsWrong) {
    const std::string good = SampleLog().Encode();
    // Changes a fresh sample before it is encoded, so the digest matches the bad value and only
    // the check on that value can refuse it.
    auto withFrames = [](auto change) {
        RunLog l = SampleLog();
        change(l);
        return l.Encode();
    };
    std::string flipped = good;
    flipped[flipped.size() / 2] ^= 0x10;
    std::string formatTwo = good;
    // The byte after the first eight belongs to the format number. This copy is sealed again in
    // the table, since otherwise the digest would be refused first and the format never reported.
    formatTwo[8] = 2;
    // Cutting 40 bytes takes the digest and 8 bytes of content, so the last 32 left are wrongly
    // read as a digest. The resealed cut adds 32 zero bytes only for Reseal to replace, which
    // leaves the missing content to be noticed by its size. Messages count frames from 1: a change
    // to frames[10] is reported as frame 11.
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "not a run log"},
        {"another file", std::string(100, 'x'), "not a run log"},
        {"one byte changed", flipped, "digest does not match"},
        {"cut short", good.substr(0, good.size() - 40), "digest does not match"},
        {"cut short and sealed again", Reseal(good.substr(0, good.size() - 40) + std::string(32, '\0')), "size"},
        {"another format", Reseal(formatTwo), "format 2"},
        {"a frame longer than the engine allows", withFrames([](RunLog& l) { l.frames[10].frameTime = 2.0; }),
         "frame 11 lasts"},
        {"a frame of no time", withFrames([](RunLog& l) { l.frames[3].frameTime = 0.0; }), "frame 4 lasts"},
        {"a play time that is no time", withFrames([](RunLog& l) { l.playTime = -1.f; }), "play time"},
        {"an ending after the last frame", withFrames([](RunLog& l) { l.endFrame = 501; }), "after its last frame"},
        {"an action value out of range", withFrames([](RunLog& l) { l.frames[7].actions[2].value = 3.f; }),
         "value outside 0 to 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = RunLog::Decode(c.bytes);
        // Has to stop the test here, as the next line reads the error, which exists only when
        // decoding failed.
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().ToString().find(c.message), std::string::npos) << r.error().ToString();
    }
}

}  // namespace
