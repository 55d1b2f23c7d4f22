/*
 * Turns the text or packed bytes of a tile layer into 32-bit gids in three steps that share no
 * state: DecodeBase64 yields bytes, Decompress unpacks them to a size the caller already knows,
 * and GidsFromBytes joins them in fours. The size check belongs to Decompress, so GidsFromBytes
 * can rely on whole gids only after it. Bad input comes back as an Error value from the first two
 * steps; the last cannot fail.
 */
#include "engine/scene/tiled/TiledDecode.hpp"

#include <zlib.h>
#include <zstd.h>

namespace engine::tiled {

namespace {
int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

// Collects six bits per character in `acc` and emits a byte whenever eight are waiting: "TWFu"
// gives 4D 61 6E. Old bits shift out of the top of `acc` harmlessly, since at most 12 are pending.
Result<std::vector<uint8_t>> DecodeBase64(std::string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int bits = 0;
    size_t padding = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        if (padding > 0) {
            return Error{"", "Base64 data continues after its padding (offset " + std::to_string(i) + ")"};
        }
        int v = Base64Value(c);
        if (v < 0) {
            return Error{"", "Base64 data holds an invalid character at offset " + std::to_string(i)};
        }
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits show how the last group ended: two characters leave 4, three leave 2, and both
    // are valid without padding. A lone character leaves 6, too few for a byte.
    if (padding > 2 || bits >= 6) return Error{"", "Base64 data is truncated"};
    return out;
}

namespace {
Result<std::vector<uint8_t>> Inflate(const std::vector<uint8_t>& in, bool gzip, size_t expectedSize) {
    std::vector<uint8_t> out(expectedSize + 1, 0);  // one spare byte tells "too long" from "exact"
    z_stream zs{};
    if (inflateInit2(&zs, gzip ? 15 + 16 : 15) != Z_OK) {
        return Error{"", "cannot start zlib"};
    }
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&zs, Z_FINISH);
    size_t produced = out.size() - zs.avail_out;
    // Frees zlib's state before the checks below, so no error return leaks it.
    inflateEnd(&zs);
    const char* what = gzip ? "gzip" : "zlib";
    // A full buffer means the spare byte was used up; Z_BUF_ERROR with room left means the input
    // ran out, which the next check reports.
    if (rc == Z_BUF_ERROR && zs.avail_out == 0) {
        return Error{"", std::string(what) + " data decompresses to more than the layer's " +
                std::to_string(expectedSize) + " bytes"};
    }
    if (rc != Z_STREAM_END) {
        return Error{"", std::string(what) + " data is corrupt or truncated" + (zs.msg ? std::string(" (") + zs.msg + ")" : "")};
    }
    if (produced != expectedSize) {
        return Error{"", std::string(what) + " data decompresses to " + std::to_string(produced) + " bytes, expected " +
                std::to_string(expectedSize)};
    }
    out.resize(produced);
    return out;
}
}  // namespace

Result<std::vector<uint8_t>> Decompress(const std::vector<uint8_t>& in, const std::string& compression,
                                        size_t expectedSize) {
    if (compression.empty()) {
        if (in.size() != expectedSize) {
            return Error{"", "data holds " + std::to_string(in.size()) + " bytes, expected " + std::to_string(expectedSize)};
        }
        return in;
    }
    if (compression == "zlib") return Inflate(in, false, expectedSize);
    if (compression == "gzip") return Inflate(in, true, expectedSize);
    if (compression == "zstd") {
        std::vector<uint8_t> out(expectedSize + 1, 0);
        // Output one byte too long still fits the buffer and fails the size comparison; anything
        // longer makes zstd itself return an error.
        size_t n = ZSTD_decompress(out.data(), out.size(), in.data(), in.size());
        if (ZSTD_isError(n)) {
            return Error{"", std::string("zstd data is corrupt or too long (") + ZSTD_getErrorName(n) + ")"};
        }
        if (n != expectedSize) {
            return Error{"", "zstd data decompresses to " + std::to_string(n) + " bytes, expected " +
                    std::to_string(expectedSize)};
        }
        out.resize(n);
        return out;
    }
    return Error{"", "unknown compression \"" + compression + "\" (expected zlib, gzip or zstd)"};
}

std::vector<uint32_t> GidsFromBytes(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> gids(bytes.size() / 4);
    for (size_t i = 0; i < gids.size(); ++i) {
        // Each byte is widened before shifting, so a high top byte cannot reach the sign bit of an
        // int: 01 00 00 80 becomes 0x80000001.
        gids[i] = static_cast<uint32_t>(bytes[4 * i]) | (static_cast<uint32_t>(bytes[4 * i + 1]) << 8) |
                  (static_cast<uint32_t>(bytes[4 * i + 2]) << 16) | (static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
    }
    return gids;
}

}  // namespace engine::tiled
