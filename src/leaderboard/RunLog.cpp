/*
 * Converts a run to a sealed byte string and back. Encode writes the header, the claimed result
 * and the splits plainly, then the frames as compressed differences, and last a SHA-256 digest of
 * everything before it. Decode checks the digest first and then the fields in the order they were
 * written, bounding counts and sizes before memory is set aside for them. The fields carry no
 * tags, so the writing and reading sides must change together.
 */
#include "leaderboard/RunLog.hpp"

#include <zlib.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "leaderboard/Sha256.hpp"

namespace leaderboard {

namespace {

constexpr char kMagic[8] = {'G', 'V', 'R', 'U', 'N', 'L', 'O', 'G'};

class Writer {
public:
    std::string out;
    template <class T>
    void Raw(T v) {
        // Copying raw bytes is valid only for such types. Structs are still written field by
        // field, which keeps their padding out of the log.
        static_assert(std::is_trivially_copyable_v<T>);
        char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));  // the machines we run on are little-endian
        out.append(b, sizeof(T));
    }
    void Str(std::string_view s) {
        // The length is 16 bits wide, so the text is cut at 65535 bytes, and the append below cuts
        // at the same place.
        Raw(static_cast<uint16_t>(std::min<size_t>(s.size(), 0xffff)));
        out.append(s.substr(0, 0xffff));
    }
};

// Reads from a view without owning it, so the bytes must outlive the reader. A failed read returns
// false and leaves its reason in error, which lets callers chain reads with || and return that
// error once.
class Reader {
public:
    Reader(std::string_view d, std::string where) : _d(d), _where(std::move(where)) {}
    template <class T>
    bool Raw(T& v) {
        // _pos never exceeds the size, so the difference cannot wrap.
        if (_d.size() - _pos < sizeof(T)) return Short();
        std::memcpy(&v, _d.data() + _pos, sizeof(T));
        _pos += sizeof(T);
        return true;
    }
    bool Str(std::string& s, size_t max) {
        uint16_t n = 0;
        if (!Raw(n)) return false;
        // Checked before the text is copied, so the caller's limit also bounds the allocation.
        if (n > max) return Fail("a text of " + std::to_string(n) + " bytes, longer than " + std::to_string(max));
        if (_d.size() - _pos < n) return Short();
        s.assign(_d.data() + _pos, n);
        _pos += n;
        return true;
    }
    // Hands out a view into the same bytes, not a copy.
    bool Bytes(std::string_view& s, size_t n) {
        if (_d.size() - _pos < n) return Short();
        s = _d.substr(_pos, n);
        _pos += n;
        return true;
    }
    bool Fail(std::string message) {
        // The first failure is kept, being the cause of later ones. The position counts from the
        // start of this reader's view: for the log itself byte 0 lies just after the 8 bytes of
        // magic, and for frames it is a place in the unpacked data.
        if (error.message.empty()) error = engine::Error{_where + " byte " + std::to_string(_pos), std::move(message)};
        return false;
    }
    size_t Pos() const { return _pos; }
    size_t Left() const { return _d.size() - _pos; }
    engine::Error error;

private:
    bool Short() { return Fail("the log is cut short"); }
    std::string_view _d;
    std::string _where;
    size_t _pos = 0;
};

bool IsUnit(float v) { return v == 0.f || v == 1.f; }

// Each frame stores its time, its outside events and a mask of the actions that differ from the
// frame before; the first is compared with a default RunFrame. A frame without changes takes 11
// bytes, the minimum Decode relies on.
void WriteFrames(Writer& w, const std::vector<RunFrame>& frames) {
    RunFrame prev;
    for (const RunFrame& f : frames) {
        w.Raw(f.frameTime);
        w.Raw(f.outside);
        uint16_t mask = 0;
        for (size_t i = 0; i < f.actions.size(); ++i)
            if (!(f.actions[i] == prev.actions[i])) mask = static_cast<uint16_t>(mask | (1u << i));
        w.Raw(mask);
        for (size_t i = 0; i < f.actions.size(); ++i) {
            if (!(mask & (1u << i))) continue;
            const engine::InputAction::FrameState& a = f.actions[i];
            const bool counts = a.presses != 0 || a.releases != 0;
            // Bits: 1 held, 2 pressed in the frame, 4 released in it, 8 a value follows, 16 two
            // counts follow. A fresh press with value 1 and one press gives 1 + 2 + 16 = 19,
            // followed by the counts 1 and 0. At value 0.5 it gives 27, with the float before the
            // counts.
            uint8_t flags = static_cast<uint8_t>((a.pressed ? 1 : 0) | (a.wasPressed ? 2 : 0) |
                                                 (a.wasReleased ? 4 : 0) | (IsUnit(a.value) ? 0 : 8) |
                                                 (counts ? 16 : 0));
            // A value of 0 or 1 is the one the held flag says.
            if (IsUnit(a.value) && a.value != (a.pressed ? 1.f : 0.f)) flags |= 8;
            w.Raw(flags);
            if (flags & 8) w.Raw(a.value);
            if (counts) {
                // Counts are held at 255 to fit a byte; a plain cast would turn 256 into 0.
                w.Raw(static_cast<uint8_t>(std::min<uint32_t>(a.presses, 255)));
                w.Raw(static_cast<uint8_t>(std::min<uint32_t>(a.releases, 255)));
            }
        }
        prev = f;
    }
}

// The inverse of WriteFrames. The count must already be bounded by the caller, since memory is
// reserved for it at once.
bool ReadFrames(Reader& r, uint32_t count, std::vector<RunFrame>& frames) {
    frames.clear();
    frames.reserve(count);
    RunFrame prev;
    double total = 0.0;
    for (uint32_t n = 0; n < count; ++n) {
        // Starting from the previous frame keeps the actions whose mask bit is clear. Outside
        // events belong to one frame and are not carried over.
        RunFrame f = prev;
        f.outside = 0;
        if (!r.Raw(f.frameTime) || !r.Raw(f.outside)) return false;
        if (!std::isfinite(f.frameTime) || f.frameTime <= 0.0 || f.frameTime > engine::Clock::kMaxDeltaTime + 1e-6)
            return r.Fail("frame " + std::to_string(n + 1) + " lasts " + std::to_string(f.frameTime) +
                          " s, not more than 0 and at most the engine's longest frame");
        if (f.outside & ~unsigned(RunFrame::kAllOutside)) return r.Fail("frame " + std::to_string(n + 1) + " has unknown outside events");
        total += f.frameTime;
        uint16_t mask = 0;
        if (!r.Raw(mask)) return false;
        // A bit at or above the number of logged actions would have no slot in the array.
        if (mask >> kLoggedActions.size()) return r.Fail("frame " + std::to_string(n + 1) + " names unknown actions");
        for (size_t i = 0; i < kLoggedActions.size(); ++i) {
            if (!(mask & (1u << i))) continue;
            uint8_t flags = 0;
            if (!r.Raw(flags)) return false;
            // 31 is the sum of the five known flags, so a higher bit is refused.
            if (flags & ~31u) return r.Fail("frame " + std::to_string(n + 1) + " has unknown action flags");
            // Built afresh, not from the previous frame, so counts that were left out are not
            // inherited from it.
            engine::InputAction::FrameState a;
            a.pressed = flags & 1;
            a.wasPressed = flags & 2;
            a.wasReleased = flags & 4;
            // The value implied by the held flag, replaced below when flag 8 is set. WriteFrames
            // sets that flag even for 0 or 1 when the value disagrees with the held state.
            a.value = a.pressed ? 1.f : 0.f;
            if (flags & 8) {
                if (!r.Raw(a.value)) return false;
                if (!std::isfinite(a.value) || a.value < 0.f || a.value > 1.f)
                    return r.Fail("frame " + std::to_string(n + 1) + " has an action value outside 0 to 1");
            }
            if (flags & 16) {
                uint8_t p = 0, q = 0;
                if (!r.Raw(p) || !r.Raw(q)) return false;
                a.presses = p;
                a.releases = q;
            }
            f.actions[i] = a;
        }
        frames.push_back(f);
        prev = f;
    }
    if (total > kMaxPlaySeconds) return r.Fail("the frames add up to more than six hours");
    // Data must end exactly with the last frame; leftovers mean that the count and the content
    // disagree.
    if (r.Left() != 0) return r.Fail(std::to_string(r.Left()) + " bytes after the last frame");
    return true;
}

}  // namespace

const char* RunEndingName(RunEnding e) {
    switch (e) {
        case RunEnding::MainGame: return "main game";
        case RunEnding::None: break;
    }
    return "none";
}

// Cuts toward zero and does not round: 1.9999 s gives 1999.
long long RunLog::Milliseconds() const { return static_cast<long long>(static_cast<double>(playTime) * 1000.0); }

std::string RunLog::Encode() const {
    Writer w;
    w.out.append(kMagic, sizeof(kMagic));
    w.Raw(kFormat);
    w.Str(version);
    w.Str(contentHash);
    // The comma operator runs these from left to right, and Decode reads the clock in the same
    // order.
    w.Raw(clock.time), w.Raw(clock.fixedTime), w.Raw(clock.unscaledTime), w.Raw(clock.levelLoadTime),
        w.Raw(clock.accumulator), w.Raw(clock.frameCount), w.Raw(clock.timeScale), w.Raw(clock.deltaTime),
        w.Raw(clock.unscaledDeltaTime);
    w.Raw(tweenSeed);
    w.Raw(assists.doubleTapWindow), w.Raw(assists.jetpackGrace), w.Raw(static_cast<uint8_t>(assists.jetpackToggle));
    w.Raw(static_cast<uint8_t>(ending)), w.Raw(playTime), w.Raw(deaths), w.Raw(dvds), w.Raw(endFrame);
    w.Raw(static_cast<uint32_t>(splits.size()));
    for (const RunSplit& s : splits) {
        w.Raw(s.frame), w.Raw(s.playTime), w.Raw(static_cast<uint8_t>(s.kind));
        w.Str(s.name);
    }
    // Frames go to a writer of their own because both their plain and their packed size have to
    // stand before the packed bytes.
    Writer body;
    WriteFrames(body, frames);
    // compressBound gives the worst case to allocate; compress2 then replaces packedSize with the
    // length used, to which the buffer is cut.
    uLongf packedSize = compressBound(static_cast<uLong>(body.out.size()));
    std::string packed(packedSize, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(body.out.data()),
              static_cast<uLong>(body.out.size()), 6);
    packed.resize(packedSize);
    w.Raw(static_cast<uint32_t>(frames.size()));
    w.Raw(static_cast<uint32_t>(body.out.size()));
    w.Raw(static_cast<uint32_t>(packed.size()));
    w.out += packed;
    // Must stay the last step: the digest covers everything written so far, the magic included,
    // and anything appended later would break Decode's comparison.
    const Sha256::Digest d = Sha256::Of(w.out);
    w.out.append(reinterpret_cast<const char*>(d.data()), d.size());
    // w.out is a member of a local and would be copied without the explicit move.
    return std::move(w.out);
}

engine::Result<RunLog> RunLog::Decode(std::string_view bytes) {
    // At least 40 bytes are needed, 8 of magic and 32 of digest; testing this first keeps the
    // comparison and the subtraction below within the input.
    if (bytes.size() < sizeof(kMagic) + 32 || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0)
        return engine::Error{"run log", "not a run log (it does not begin with GVRUNLOG)"};
    const std::string_view content = bytes.substr(0, bytes.size() - 32);
    const Sha256::Digest d = Sha256::Of(content);
    if (std::memcmp(d.data(), bytes.data() + content.size(), 32) != 0)
        return engine::Error{"run log", "its digest does not match its content: the log was changed or cut short"};
    Reader r(content.substr(sizeof(kMagic)), "run log");
    RunLog log;
    uint32_t format = 0;
    if (!r.Raw(format)) return r.error;
    // Tested before the other fields are read, because their layout depends on the format.
    if (format != kFormat)
        return engine::Error{"run log", "format " + std::to_string(format) + " is not the format this game reads (" +
                                            std::to_string(kFormat) + ")"};
    if (!r.Str(log.version, 200) || !r.Str(log.contentHash, 200)) return r.error;
    engine::Clock::State& c = log.clock;
    if (!r.Raw(c.time) || !r.Raw(c.fixedTime) || !r.Raw(c.unscaledTime) || !r.Raw(c.levelLoadTime) ||
        !r.Raw(c.accumulator) || !r.Raw(c.frameCount) || !r.Raw(c.timeScale) || !r.Raw(c.deltaTime) ||
        !r.Raw(c.unscaledDeltaTime) || !r.Raw(log.tweenSeed))
        return r.error;
    for (double v : {c.time, c.fixedTime, c.unscaledTime, c.levelLoadTime, c.accumulator})
        if (!std::isfinite(v) || v < 0.0 || v > 1e9) return engine::Error{"run log", "the starting clock is not a clock"};
    if (c.frameCount < 0 || c.frameCount > (int64_t{1} << 40) || !std::isfinite(c.timeScale) || c.timeScale < 0.f)
        return engine::Error{"run log", "the starting clock is not a clock"};
    uint8_t toggle = 0, ending = 0;
    if (!r.Raw(log.assists.doubleTapWindow) || !r.Raw(log.assists.jetpackGrace) || !r.Raw(toggle)) return r.error;
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // limit of 1 s is wider than the ranges the settings allow.
    if (!(log.assists.doubleTapWindow >= 0.f && log.assists.doubleTapWindow <= 1.f) ||
        !(log.assists.jetpackGrace >= 0.f && log.assists.jetpackGrace <= 1.f) || toggle > 1)
        return engine::Error{"run log", "its assists are out of range"};
    log.assists.jetpackToggle = toggle == 1;
    if (!r.Raw(ending) || !r.Raw(log.playTime) || !r.Raw(log.deaths) || !r.Raw(log.dvds) || !r.Raw(log.endFrame))
        return r.error;
    // The number is tested before the cast, so the enum cannot receive a value without a name.
    if (ending > 1) return engine::Error{"run log", "ending " + std::to_string(ending) + " is not an ending"};
    log.ending = static_cast<RunEnding>(ending);
    if (!std::isfinite(log.playTime) || log.playTime < 0.f || log.playTime > kMaxPlaySeconds)
        return engine::Error{"run log", "its play time is not a play time"};
    uint32_t splitCount = 0;
    if (!r.Raw(splitCount)) return r.error;
    if (splitCount > kMaxSplits) return engine::Error{"run log", "it has more than 4096 splits"};
    for (uint32_t i = 0; i < splitCount; ++i) {
        RunSplit s;
        uint8_t kind = 0;
        if (!r.Raw(s.frame) || !r.Raw(s.playTime) || !r.Raw(kind) || !r.Str(s.name, 200)) return r.error;
        if (kind > 1) return engine::Error{"run log", "split " + std::to_string(i + 1) + " is of no known kind"};
        s.kind = static_cast<RunSplit::Kind>(kind);
        log.splits.push_back(std::move(s));
    }
    uint32_t frameCount = 0, rawSize = 0, packedSize = 0;
    if (!r.Raw(frameCount) || !r.Raw(rawSize) || !r.Raw(packedSize)) return r.error;
    if (frameCount > kMaxFrames)
        return engine::Error{"run log", std::to_string(frameCount) + " frames, more than any real run (" +
                                            std::to_string(kMaxFrames) + ")"};
    // Each frame takes at least 11 bytes, so 1000 frames need 11000 or more. The upper limit
    // bounds the buffer allocated below.
    if (rawSize > kMaxRawBody || rawSize < frameCount * 11u)
        return engine::Error{"run log", "its frame data has an impossible size"};
    if (log.endFrame > frameCount) return engine::Error{"run log", "its ending comes after its last frame"};
    // The packed data must fill the rest exactly, which rules out both a short block and extra
    // bytes behind it.
    if (packedSize != r.Left()) return engine::Error{"run log", "its frame data is not the size it says"};
    std::string_view packed;
    if (!r.Bytes(packed, packedSize)) return r.error;
    std::string raw(rawSize, '\0');
    // On input this is the buffer's capacity, on return the length produced. A stream that unpacks
    // to less than rawSize is refused as well.
    uLongf rawLen = rawSize;
    if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawLen, reinterpret_cast<const Bytef*>(packed.data()),
                   packedSize) != Z_OK ||
        rawLen != rawSize)
        return engine::Error{"run log", "its frame data does not unpack"};
    // Reads from raw, which therefore has to stay alive until the frames are decoded.
    Reader body(raw, "run log frames");
    if (!ReadFrames(body, frameCount, log.frames)) return body.error;
    return log;
}

// Reads the whole file into memory before decoding, since the digest at its end has to be checked
// first; a decoding error gets the path added.
engine::Result<RunLog> RunLog::LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return engine::Error{path, "cannot open the run log"};
    std::ostringstream ss;
    ss << in.rdbuf();
    auto log = Decode(ss.str());
    if (!log) return std::move(log).error().Within(path);
    return log;
}

}  // namespace leaderboard
