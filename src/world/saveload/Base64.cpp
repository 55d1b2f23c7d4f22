/*
 * Converts between bytes and Base64 text, with portable table-driven loops and AVX2 loops that
 * give the same result faster. Encoding sizes the output once, lets the vector loop take as many
 * 24-byte blocks as it can, and leaves the remaining groups and the padded tail to scalar code.
 * Decoding runs the same way in reverse, but the last four characters always go through their own
 * checks, because only they may hold padding. The vector decoder reports no errors: it stops at a
 * suspicious block and the scalar loop then finds the exact offset. The only shared state is
 * constant tables and a cached CPU check.
 */
#include "world/saveload/Base64.hpp"

#include <array>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Compiles the vector paths in; whether they run is still decided at run time by HasAvx2().
#define GV_BASE64_X86 1
#endif

namespace Hob::SaveLoadSystem {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Marks a byte outside the alphabet. Real values end at 63, so the top bit alone tells the two
// apart.
constexpr std::uint8_t kBad = 0xFF;

// Inverts kAlphabet at compile time: 'A' gives 0, '/' gives 63, and every other byte, '='
// included, stays kBad. All 256 entries exist, so any unsigned char can index it unchecked.
constexpr std::array<std::uint8_t, 256> MakeDecodeTable() {
    std::array<std::uint8_t, 256> t{};
    for (auto& v : t) v = kBad;
    for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
    return t;
}
constexpr auto kDecode = MakeDecodeTable();

/// Two output characters for every 12-bit group.
struct PairTable {
    // Indexed by two 6-bit values at once, so a 3-byte group needs two lookups instead of four.
    // Entry 1 holds 'A' then 'B'.
    std::array<std::uint16_t, 4096> v{};
    constexpr PairTable() {
        for (int i = 0; i < 4096; ++i) {
            auto a = static_cast<std::uint8_t>(kAlphabet[i >> 6]);
            auto b = static_cast<std::uint8_t>(kAlphabet[i & 63]);
            v[i] = static_cast<std::uint16_t>(a | (b << 8));  // little-endian memory order a, b
        }
    }
};
constexpr PairTable kPairs;

// Names a byte for an error message: 'A' gives 0x41 followed by the quoted character, while a
// space, control or non-ASCII byte gives the hex form alone, so the message stays printable.
std::string Describe(unsigned char c) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string s = "0x";
    s += hex[c >> 4];
    s += hex[c & 15];
    if (c >= 0x21 && c < 0x7F) {
        s += " '";
        s += static_cast<char>(c);
        s += '\'';
    }
    return s;
}

CodecError Fail(std::size_t offset, const std::string& message) {
    return {offset, "Base64: " + message + " (at offset " + std::to_string(offset) + ")"};
}

/// Encodes whole 3-byte groups of `in` (n a multiple of 3) to `out`.
void EncodeGroupsScalar(const std::uint8_t* in, std::size_t n, char* out) {
    for (std::size_t i = 0; i < n; i += 3) {
        // Joins three bytes into 24 bits, first byte highest, then splits them 12 and 12. The
        // bytes of "Man" give 0x4D616E, whose halves 0x4D6 and 0x16E look up "TW" and "Fu".
        std::uint32_t v = (std::uint32_t{in[i]} << 16) | (std::uint32_t{in[i + 1]} << 8) | in[i + 2];
        std::uint16_t hi = kPairs.v[v >> 12];
        std::uint16_t lo = kPairs.v[v & 0xFFF];
        std::memcpy(out, &hi, 2);
        std::memcpy(out + 2, &lo, 2);
        out += 4;
    }
}

// Writes the final padded group for one or two leftover bytes and nothing when rest is 0. Unused
// low bits are zero, as the decoder demands: "M" becomes "TQ==" and "Ma" becomes "TWE=".
void EncodeTail(const std::uint8_t* in, std::size_t rest, char* out) {
    if (rest == 1) {
        out[0] = kAlphabet[in[0] >> 2];
        out[1] = kAlphabet[(in[0] & 3) << 4];
        out[2] = '=';
        out[3] = '=';
    } else if (rest == 2) {
        out[0] = kAlphabet[in[0] >> 2];
        out[1] = kAlphabet[((in[0] & 3) << 4) | (in[1] >> 4)];
        out[2] = kAlphabet[(in[1] & 15) << 2];
        out[3] = '=';
    }
}

#ifdef GV_BASE64_X86

bool HasAvx2() {
    // The static keeps the answer, so the CPU is queried once per process.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// The vector paths follow W. Mula and D. Lemire, "Faster Base64 encoding and
// decoding using AVX2 instructions" (2018).

__attribute__((target("avx2"))) inline __m256i EncReshuffle(__m256i input) {
    // Spreads each 3-byte group a, b, c over four bytes as b, a, c, b, so that every 6-bit field
    // lies whole inside one 16-bit word. The low lane skips its first 4 bytes and the high lane
    // its last 4, which is why the caller loads from 4 bytes before the block.
    const __m256i in =
        _mm256_shuffle_epi8(input, _mm256_set_epi8(10, 11, 9, 10, 7, 8, 6, 7, 4, 5, 3, 4, 1, 2, 0, 1,  //
                                                   14, 15, 13, 14, 11, 12, 10, 11, 8, 9, 7, 8, 5, 6, 4, 5));
    const __m256i t0 = _mm256_and_si256(in, _mm256_set1_epi32(0x0fc0fc00));
    // The multiplications stand in for a different shift in each 16-bit word: the high half of a
    // product with 0x0040 shifts right by 10, with 0x0400 by 6. This places the first and third
    // fields; the low-half product below shifts the second and fourth left into the odd bytes.
    const __m256i t1 = _mm256_mulhi_epu16(t0, _mm256_set1_epi32(0x04000040));
    const __m256i t2 = _mm256_and_si256(in, _mm256_set1_epi32(0x003f03f0));
    const __m256i t3 = _mm256_mullo_epi16(t2, _mm256_set1_epi32(0x01000010));
    return _mm256_or_si256(t1, t3);
}

// Turns 6-bit values into characters by adding an offset picked per range. The index becomes 0 for
// 0..25, 1 for 26..51, 2 to 11 for the digits, 12 for 62 and 13 for 63. So 26 + 71 gives 'a' (97),
// and 62 - 19 gives '+' (43).
__attribute__((target("avx2"))) inline __m256i EncTranslate(__m256i in) {
    const __m256i lut = _mm256_setr_epi8(65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0,  //
                                         65, 71, -4, -4, -4, -4, -4, -4, -4, -4, -4, -4, -19, -16, 0, 0);
    __m256i indices = _mm256_subs_epu8(in, _mm256_set1_epi8(51));
    const __m256i mask = _mm256_cmpgt_epi8(in, _mm256_set1_epi8(25));
    indices = _mm256_sub_epi8(indices, mask);
    return _mm256_add_epi8(in, _mm256_shuffle_epi8(lut, indices));
}

/// Encodes 24-byte blocks while 32 bytes can be read from in - 4; `in` must
/// have at least 4 readable bytes before it. Returns the bytes consumed.
__attribute__((target("avx2"))) std::size_t EncodeAvx2(const std::uint8_t* in, std::size_t n, char* out) {
    std::size_t done = 0;
    // Each load covers bytes done - 4 up to done + 28, so 28 must remain although only 24 are
    // consumed.
    while (done + 28 <= n) {
        __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + done - 4));
        v = EncTranslate(EncReshuffle(v));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), v);
        out += 32;
        done += 24;
    }
    return done;
}

__attribute__((target("avx2"))) inline __m256i DecReshuffle(__m256i in) {
    // Packs four 6-bit values in two steps: a * 64 + b makes 12-bit pairs, then pair * 4096 + pair
    // makes 24 bits. The shuffle puts the bytes in big-endian order, and the permute closes the
    // gap between lanes, leaving 24 result bytes followed by 8 zero bytes.
    const __m256i mergeAbBc = _mm256_maddubs_epi16(in, _mm256_set1_epi32(0x01400140));
    __m256i out = _mm256_madd_epi16(mergeAbBc, _mm256_set1_epi32(0x00011000));
    out = _mm256_shuffle_epi8(out, _mm256_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1,  //
                                                    2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1));
    return _mm256_permutevar8x32_epi32(out, _mm256_setr_epi32(0, 1, 2, 4, 5, 6, -1, -1));
}

/// Decodes 32-character blocks (24 bytes each) while at least 45 characters
/// remain (the last, possibly padded, group is always left to the scalar code)
/// and 32 bytes may be stored. Stops at the first block with a character
/// outside the alphabet. Returns the characters consumed.
__attribute__((target("avx2"))) std::size_t DecodeAvx2(const char* src, std::size_t n, std::uint8_t* out,
                                                       std::size_t outRoom) {
    // lutLo and lutHi classify a character by its low and high nibble; it is in the alphabet
    // exactly when the two entries share no bit. For '=' (0x3D) they are 0x1B and 0x02, which
    // share one, so padding stops the loop too.
    const __m256i lutLo = _mm256_setr_epi8(0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x13, 0x1A, 0x1B,
                                           0x1B, 0x1B, 0x1A, 0x15, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11,
                                           0x13, 0x1A, 0x1B, 0x1B, 0x1B, 0x1A);
    const __m256i lutHi = _mm256_setr_epi8(0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10, 0x10, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x01, 0x02, 0x04, 0x08, 0x04, 0x08, 0x10, 0x10,
                                           0x10, 0x10, 0x10, 0x10, 0x10, 0x10);
    const __m256i lutRoll = _mm256_setr_epi8(0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                             0, 16, 19, 4, -65, -65, -71, -71, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m256i mask2F = _mm256_set1_epi8(0x2f);
    std::size_t done = 0;
    std::size_t written = 0;
    while (n - done >= 45 && outRoom - written >= 32) {
        __m256i str = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + done));
        __m256i hiNibbles = _mm256_srli_epi32(str, 4);
        const __m256i loNibbles = _mm256_and_si256(str, mask2F);
        const __m256i lo = _mm256_shuffle_epi8(lutLo, loNibbles);
        const __m256i eq2F = _mm256_cmpeq_epi8(str, mask2F);
        hiNibbles = _mm256_and_si256(hiNibbles, mask2F);
        const __m256i hi = _mm256_shuffle_epi8(lutHi, hiNibbles);
        if (!_mm256_testz_si256(lo, hi)) break;
        // Picks the offset from character to value by high nibble. '/' shares nibble 2 with '+',
        // so the compare result of -1 moves it to entry 1: 47 + 16 = 63, while '+' gives 43 + 19 =
        // 62.
        const __m256i roll = _mm256_shuffle_epi8(lutRoll, _mm256_add_epi8(eq2F, hiNibbles));
        str = DecReshuffle(_mm256_add_epi8(str, roll));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + written), str);
        done += 32;
        written += 24;
    }
    return done;
}

#endif  // GV_BASE64_X86

/// Decodes the unpadded groups text[from, end) to out (3 bytes per group);
/// on a bad character reports its exact offset.
CodecResult<void> DecodeGroupsScalar(std::string_view text, std::size_t from, std::size_t end, std::uint8_t* out) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    for (std::size_t i = from; i < end; i += 4) {
        std::uint32_t a = kDecode[s[i]], b = kDecode[s[i + 1]], c = kDecode[s[i + 2]], d = kDecode[s[i + 3]];
        // Valid values stay below 64, so a set top bit in the OR means at least one of the four is
        // bad; the inner loop then finds the first.
        if ((a | b | c | d) == kBad || ((a | b | c | d) & 0x80)) {
            for (std::size_t k = i; k < i + 4; ++k) {
                if (kDecode[s[k]] != kBad) continue;
                if (s[k] == '=') return Fail(k, "padding '=' before the end of the text");
                return Fail(k, "character " + Describe(s[k]) + " is not in the Base64 alphabet");
            }
        }
        std::uint32_t v = (a << 18) | (b << 12) | (c << 6) | d;
        out[0] = static_cast<std::uint8_t>(v >> 16);
        out[1] = static_cast<std::uint8_t>(v >> 8);
        out[2] = static_cast<std::uint8_t>(v);
        out += 3;
    }
    return {};
}

// Scalar forces the portable code; Best uses the vector loop when the CPU has it.
enum class Path { Scalar, Best };

CodecResult<void> DecodeImpl(std::string_view text, std::vector<std::uint8_t>& out, Path path) {
    const std::size_t n = text.size();
    out.clear();
    if (n == 0) return {};
    if (n % 4 != 0) return Fail(n, "length " + std::to_string(n) + " is not a multiple of 4");
    std::size_t pad = 0;
    // n is at least 4 here, so looking back two characters stays inside the text. Eight characters
    // with one '=' give 8 / 4 * 3 - 1 = 5 bytes.
    if (text[n - 1] == '=') pad = (text[n - 2] == '=') ? 2 : 1;
    const std::size_t size = n / 4 * 3 - pad;
    // Room for the vector path's full 32-byte stores, trimmed at the end.
    out.resize(size + 32);
    std::uint8_t* dst = out.data();

    const std::size_t lastGroup = n - 4;
    std::size_t pos = 0;
#ifdef GV_BASE64_X86
    if (path == Path::Best && HasAvx2()) {
        pos = DecodeAvx2(text.data(), n, dst, out.size());
        // The vector loop consumes whole 32-character blocks, so the scalar loop resumes on a
        // group boundary.
        dst += pos / 4 * 3;
    }
#else
    (void)path;
#endif
    if (CodecResult<void> groups = DecodeGroupsScalar(text, pos, lastGroup, dst); !groups) return groups;
    dst += (lastGroup - pos) / 4 * 3;

    // The last group, which may carry padding.
    const auto* s = reinterpret_cast<const unsigned char*>(text.data()) + lastGroup;
    // Only the characters before the padding are decoded, so an '=' found among them is misplaced,
    // as in "A=AA".
    const std::size_t keep = 4 - pad;
    std::uint32_t v = 0;
    for (std::size_t k = 0; k < keep; ++k) {
        std::uint8_t d = kDecode[s[k]];
        if (d == kBad) {
            if (s[k] == '=') return Fail(lastGroup + k, "padding '=' before the end of the text");
            return Fail(lastGroup + k, "character " + Describe(s[k]) + " is not in the Base64 alphabet");
        }
        v |= std::uint32_t{d} << (18 - 6 * k);
    }
    // Two characters carry 12 bits but only 8 are used. "TQ==" leaves zeros and passes; "TR=="
    // leaves 0x1000 and is refused, since it would decode to the same byte. With one '=' the two
    // spare bits are checked below.
    if (pad == 2 && (v & 0xFFFF) != 0)
        return Fail(lastGroup + 1, "the bits left over before the padding are not zero");
    if (pad == 1 && (v & 0xFF) != 0)
        return Fail(lastGroup + 2, "the bits left over before the padding are not zero");
    dst[0] = static_cast<std::uint8_t>(v >> 16);
    if (pad < 2) dst[1] = static_cast<std::uint8_t>(v >> 8);
    if (pad < 1) dst[2] = static_cast<std::uint8_t>(v);
    out.resize(size);
    return {};
}

void EncodeImpl(std::span<const std::uint8_t> bytes, std::string& out, Path path) {
    const std::size_t n = bytes.size();
    out.resize((n + 2) / 3 * 4);
    char* dst = out.data();
    const std::uint8_t* in = bytes.data();
    const std::size_t whole = n / 3 * 3;
    std::size_t done = 0;
#ifdef GV_BASE64_X86
    // The vector loop reads 4 bytes before its block: start it after one scalar block.
    if (path == Path::Best && whole >= 24 + 28 && HasAvx2()) {
        EncodeGroupsScalar(in, 24, dst);
        done = 24 + EncodeAvx2(in + 24, n - 24, dst + 32);
    }
#else
    (void)path;
#endif
    // done is a multiple of 24, so done / 3 * 4 is exactly where the next character belongs.
    EncodeGroupsScalar(in + done, whole - done, dst + done / 3 * 4);
    EncodeTail(in + whole, n - whole, dst + whole / 3 * 4);
}

}  // namespace

void Base64Encode(std::span<const std::uint8_t> bytes, std::string& out) { EncodeImpl(bytes, out, Path::Best); }

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
    std::string out;
    EncodeImpl(bytes, out, Path::Best);
    return out;
}

void Base64EncodeScalar(std::span<const std::uint8_t> bytes, std::string& out) { EncodeImpl(bytes, out, Path::Scalar); }

CodecResult<void> Base64Decode(std::string_view text, std::vector<std::uint8_t>& out) {
    return DecodeImpl(text, out, Path::Best);
}

CodecResult<void> Base64DecodeScalar(std::string_view text, std::vector<std::uint8_t>& out) {
    return DecodeImpl(text, out, Path::Scalar);
}

}  // namespace Hob::SaveLoadSystem
