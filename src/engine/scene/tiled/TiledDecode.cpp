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

bool DecodeBase64(std::string_view text, std::vector<uint8_t>& out, std::string& error) {
    out.clear();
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
            error = "Base64 data continues after its padding (offset " + std::to_string(i) + ")";
            return false;
        }
        int v = Base64Value(c);
        if (v < 0) {
            error = "Base64 data holds an invalid character at offset " + std::to_string(i);
            return false;
        }
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    if (padding > 2 || bits >= 6) {
        error = "Base64 data is truncated";
        return false;
    }
    return true;
}

namespace {
bool Inflate(const std::vector<uint8_t>& in, bool gzip, size_t expectedSize, std::vector<uint8_t>& out,
             std::string& error) {
    out.assign(expectedSize + 1, 0);  // one spare byte tells "too long" from "exact"
    z_stream zs{};
    if (inflateInit2(&zs, gzip ? 15 + 16 : 15) != Z_OK) {
        error = "cannot start zlib";
        return false;
    }
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&zs, Z_FINISH);
    size_t produced = out.size() - zs.avail_out;
    inflateEnd(&zs);
    const char* what = gzip ? "gzip" : "zlib";
    if (rc == Z_BUF_ERROR && zs.avail_out == 0) {
        error = std::string(what) + " data decompresses to more than the layer's " +
                std::to_string(expectedSize) + " bytes";
        return false;
    }
    if (rc != Z_STREAM_END) {
        error = std::string(what) + " data is corrupt or truncated" + (zs.msg ? std::string(" (") + zs.msg + ")" : "");
        return false;
    }
    if (produced != expectedSize) {
        error = std::string(what) + " data decompresses to " + std::to_string(produced) + " bytes, expected " +
                std::to_string(expectedSize);
        return false;
    }
    out.resize(produced);
    return true;
}
}  // namespace

bool Decompress(const std::vector<uint8_t>& in, const std::string& compression, size_t expectedSize,
                std::vector<uint8_t>& out, std::string& error) {
    if (compression.empty()) {
        if (in.size() != expectedSize) {
            error = "data holds " + std::to_string(in.size()) + " bytes, expected " + std::to_string(expectedSize);
            return false;
        }
        out = in;
        return true;
    }
    if (compression == "zlib") return Inflate(in, false, expectedSize, out, error);
    if (compression == "gzip") return Inflate(in, true, expectedSize, out, error);
    if (compression == "zstd") {
        out.assign(expectedSize + 1, 0);
        size_t n = ZSTD_decompress(out.data(), out.size(), in.data(), in.size());
        if (ZSTD_isError(n)) {
            error = std::string("zstd data is corrupt or too long (") + ZSTD_getErrorName(n) + ")";
            return false;
        }
        if (n != expectedSize) {
            error = "zstd data decompresses to " + std::to_string(n) + " bytes, expected " +
                    std::to_string(expectedSize);
            return false;
        }
        out.resize(n);
        return true;
    }
    error = "unknown compression \"" + compression + "\" (expected zlib, gzip or zstd)";
    return false;
}

std::vector<uint32_t> GidsFromBytes(const std::vector<uint8_t>& bytes) {
    std::vector<uint32_t> gids(bytes.size() / 4);
    for (size_t i = 0; i < gids.size(); ++i) {
        gids[i] = static_cast<uint32_t>(bytes[4 * i]) | (static_cast<uint32_t>(bytes[4 * i + 1]) << 8) |
                  (static_cast<uint32_t>(bytes[4 * i + 2]) << 16) | (static_cast<uint32_t>(bytes[4 * i + 3]) << 24);
    }
    return gids;
}

}  // namespace engine::tiled
